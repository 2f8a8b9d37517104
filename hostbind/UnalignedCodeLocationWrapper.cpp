/*
 * Defines the UnalignedCodeLocation host class, a plain value with two read-write properties.
 */
#include "tavro/internal/clang/hostbind/UnalignedCodeLocationWrapper.hpp"

namespace tavro::internal::clang::hostif {

void UnalignedCodeLocationWrapper::defineClass(objsys::OBSClassBuilder* builder,
                                               objsys::OBSClient const*) {
    // The accessors are those of the value type itself, not of an Impl as in the handle classes,
    // and no superclass name is passed.
    define(
        builder,
        {
            field<&UnalignedCodeLocation::getLine, &UnalignedCodeLocation::setLine>("Line"),
            field<&UnalignedCodeLocation::getColumn, &UnalignedCodeLocation::setColumn>("Column"),
        });
}

} // namespace tavro::internal::clang::hostif

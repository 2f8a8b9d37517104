/*
 * Describes a value class through two read-write property rows, each joining a getter and a setter
 * of the native pair. Host code uses the row texts as property names.
 */
#include "tavro/internal/clang/hostbind/CodeLocationPairWrapper.hpp"

namespace tavro::internal::clang::hostif {

void CodeLocationPairWrapper::defineClass(objsys::OBSClassBuilder* builder,
                                          objsys::OBSClient const*) {
    define(
        builder,
        {
            field<&CodeLocationPair::getUnalignedLocation, &CodeLocationPair::setUnalignedLocation>(
                "UnalignedLocation"),
            field<&CodeLocationPair::getAlignedLocation, &CodeLocationPair::setAlignedLocation>(
                "AlignedLocation"),
        });
}

} // namespace tavro::internal::clang::hostif

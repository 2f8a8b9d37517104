/*
 * Describes UnalignedCodeLocation to the host as a value class with the writable properties Line
 * and Column.
 */
#include "tavro/internal/clang/hostbind/UnalignedCodeLocationWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void UnalignedCodeLocationWrapper::defineClass(objsys::OBSClassBuilder* builder,
                                               objsys::OBSClient const*) {
    // This is the define of ValueClass, which also adds the constructor and the comparisons, so
    // the table holds nothing but the properties.
    define(builder, {
                        field("Line", &getLine, &setLine),
                        field("Column", &getColumn, &setColumn),
                    });
}

void registerUnalignedCodeLocationWrapper(objsys::OBSPackage* package) {
    registerClassInfo<UnalignedCodeLocationWrapper>(package, "UnalignedCodeLocation",
                                                    "tavro.internal.clang.UnalignedCodeLocation");
}

} // namespace tavro::internal::clang::hostif

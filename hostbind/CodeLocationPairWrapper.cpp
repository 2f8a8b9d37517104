/*
 * Publishes a value class with two nested location values and registers it with the package.
 */
#include "tavro/internal/clang/hostbind/CodeLocationPairWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void CodeLocationPairWrapper::defineClass(objsys::OBSClassBuilder* builder,
                                          objsys::OBSClient const*) {
    // Reads give copies: changing StartLine on the object read from AlignedLocation leaves the
    // pair as it was until that object is written back to AlignedLocation.
    define(builder, {
                        field("UnalignedLocation", &getUnalignedLocation, &setUnalignedLocation),
                        field("AlignedLocation", &getAlignedLocation, &setAlignedLocation),
                    });
}

void registerCodeLocationPairWrapper(objsys::OBSPackage* package) {
    registerClassInfo<CodeLocationPairWrapper>(package, "CodeLocationPair",
                                               "tavro.internal.clang.CodeLocationPair");
}

} // namespace tavro::internal::clang::hostif

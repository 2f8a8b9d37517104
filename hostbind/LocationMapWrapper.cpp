/*
 * Describes LocationMap to the host as a concrete model element whose file text can be set and
 * whose map can only be read.
 */
#include "tavro/internal/clang/hostbind/LocationMapWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

// "LocationMap" here names a property of the class that bears the same name; without a setter its
// row is read-only.
void LocationMapWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    define(builder, "lattix.ModelElement", true,
           {
               field("File", &getFile, &setFile),
               field("LocationMap", &getLocationMap),
           });
}

void registerLocationMapWrapper(objsys::OBSPackage* package) {
    registerClassInfo<LocationMapWrapper>(package, "LocationMap",
                                          "tavro.internal.clang.LocationMap");
}

} // namespace tavro::internal::clang::hostif

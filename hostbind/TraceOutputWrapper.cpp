/*
 * Describes TraceOutput to the host as a model element with a writable text property and a
 * collection of location maps.
 */
#include "tavro/internal/clang/hostbind/TraceOutputWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

// LocationMapByFile is given a getter and no setter; createIntoLocationMapByFile adds a map to it
// through InsertLocationMap.
void TraceOutputWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // Diags first: single-valued properties come before collections.
    define(builder, "lattix.ModelElement", true,
           {
               field("Diags", &getDiags, &setDiags),
               field("LocationMapByFile", &getLocationMapByFile),
           },
           {
               createInto<LocationMap, InsertLocationMap>("createIntoLocationMapByFile"),
           });
}

void registerTraceOutputWrapper(objsys::OBSPackage* package) {
    registerClassInfo<TraceOutputWrapper>(package, "TraceOutput",
                                          "tavro.internal.clang.TraceOutput");
}

} // namespace tavro::internal::clang::hostif

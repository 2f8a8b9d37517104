/*
 * Describes TraceAnalysis to the host: its base name is read from the metaclass of Analysis, and
 * StoreOutput connects the create-into operation to the Output property.
 */
#include "tavro/internal/clang/hostbind/TraceAnalysisWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void TraceAnalysisWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // Any temporary string behind c_str lives until the whole define call has returned.
    define(builder, Analysis::metaClass()->getHostClassName().c_str(), true,
           {
               field("Output", &getOutput, &setOutput),
           },
           {
               createInto<TraceOutput, StoreOutput>("createIntoOutput"),
           });
}

void registerTraceAnalysisWrapper(objsys::OBSPackage* package) {
    registerClassInfo<TraceAnalysisWrapper>(package, "TraceAnalysis",
                                            "tavro.internal.clang.TraceAnalysis");
}

} // namespace tavro::internal::clang::hostif

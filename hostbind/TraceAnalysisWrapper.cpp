/*
 * Defines the TraceAnalysis host class with a settable Output and a method that creates one in
 * place.
 */
#include "tavro/internal/clang/hostbind/TraceAnalysisWrapper.hpp"

namespace tavro::internal::clang::hostif {

void TraceAnalysisWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // Takes the name from Analysis's metaclass, as LinksAnalysis does, but lists no Input.
    define(builder, Analysis::metaClass()->getHostClassName().c_str(), true,
           {
               field<&Impl::getOutput, &Impl::setOutput>("Output"),
           },
           {
               createInto<TraceOutput, StoreOutput>("createIntoOutput"),
           });
}

} // namespace tavro::internal::clang::hostif

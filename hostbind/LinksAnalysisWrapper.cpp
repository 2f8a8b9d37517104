/*
 * Defines the LinksAnalysis host class: two settable properties, Input and Output, and for each a
 * create-into method that stores through the matching functor declared in the header.
 */
#include "tavro/internal/clang/hostbind/LinksAnalysisWrapper.hpp"

namespace tavro::internal::clang::hostif {

void LinksAnalysisWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // The name comes from Analysis's own metaclass, so it is not spelled a second time here.
    define(builder, Analysis::metaClass()->getHostClassName().c_str(), true,
           {
               field<&Impl::getInput, &Impl::setInput>("Input"),
               field<&Impl::getOutput, &Impl::setOutput>("Output"),
           },
           {
               createInto<LinksInput, StoreInput>("createIntoInput"),
               createInto<LinksOutput, StoreOutput>("createIntoOutput"),
           });
}

} // namespace tavro::internal::clang::hostif

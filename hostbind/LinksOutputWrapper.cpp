/*
 * Defines the LinksOutput host class as four settable properties, with no collection and no
 * create-into method.
 */
#include "tavro/internal/clang/hostbind/LinksOutputWrapper.hpp"

namespace tavro::internal::clang::hostif {

void LinksOutputWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // NumLinks and NumDiags are bound to setters of their own, so this table does not tie them to
    // Links and Diags.
    define(builder, "lattix.ModelElement", true,
           {
               field<&Impl::getLinks, &Impl::setLinks>("Links"),
               field<&Impl::getDiags, &Impl::setDiags>("Diags"),
               field<&Impl::getNumLinks, &Impl::setNumLinks>("NumLinks"),
               field<&Impl::getNumDiags, &Impl::setNumDiags>("NumDiags"),
           });
}

} // namespace tavro::internal::clang::hostif

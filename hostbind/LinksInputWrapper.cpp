/*
 * Defines the LinksInput host class with one settable property and one collection.
 */
#include "tavro/internal/clang/hostbind/LinksInputWrapper.hpp"

namespace tavro::internal::clang::hostif {

void LinksInputWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // AllowedFiles is bound by its getter alone and stays after TraceLinkSupport, because
    // single-valued properties come before collections.
    define(builder, "lattix.ModelElement", true,
           {
               field<&Impl::getTraceLinkSupport, &Impl::setTraceLinkSupport>("TraceLinkSupport"),
               collection<&Impl::getAllowedFiles>("AllowedFiles"),
           });
}

} // namespace tavro::internal::clang::hostif

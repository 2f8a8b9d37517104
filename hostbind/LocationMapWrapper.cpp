/*
 * Defines the LocationMap host class: a settable File and a collection that carries the same name
 * as the class.
 */
#include "tavro/internal/clang/hostbind/LocationMapWrapper.hpp"

namespace tavro::internal::clang::hostif {

void LocationMapWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // File is more than a label: TraceOutput keys its maps by it.
    define(builder, "lattix.ModelElement", true,
           {
               field<&Impl::getFile, &Impl::setFile>("File"),
               collection<&Impl::getLocationMap>("LocationMap"),
           });
}

} // namespace tavro::internal::clang::hostif

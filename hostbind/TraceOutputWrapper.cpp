/*
 * Defines the TraceOutput host class: a settable Diags, a collection of location maps and a method
 * that creates a map inside that collection.
 */
#include "tavro/internal/clang/hostbind/TraceOutputWrapper.hpp"

namespace tavro::internal::clang::hostif {

// The collection has no setter in the table; createIntoLocationMapByFile adds to it through
// InsertLocationMap.
void TraceOutputWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // Diags first: single-valued properties come before collections.
    define(builder, "lattix.ModelElement", true,
           {
               field<&Impl::getDiags, &Impl::setDiags>("Diags"),
               collection<&Impl::getLocationMapByFile>("LocationMapByFile"),
           },
           {
               createInto<LocationMap, InsertLocationMap>("createIntoLocationMapByFile"),
           });
}

} // namespace tavro::internal::clang::hostif

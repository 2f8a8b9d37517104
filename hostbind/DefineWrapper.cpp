/*
 * Defines Key straight from the model's accessors, while Value goes through the wrapper's own
 * adapters because the model keeps it optional.
 */
#include "tavro/internal/clang/hostbind/DefineWrapper.hpp"

namespace tavro::internal::clang::hostif {

void DefineWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    define(builder, "lattix.ModelElement", true,
           {
               field<&Impl::getKey, &Impl::setKey>("Key"),
               field("Value", &getValue, &setValue),
           });
}

} // namespace tavro::internal::clang::hostif

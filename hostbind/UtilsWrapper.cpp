/*
 * Defines the Utils host class, which offers a single static method and no properties.
 */
#include "tavro/internal/clang/hostbind/UtilsWrapper.hpp"

namespace tavro::internal::clang::hostif {

void UtilsWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // The two empty lists stand where other classes give properties and create-into methods; they
    // keep the static method in the list after those.
    define(builder, "lattix.ModelElement", true, {}, {},
           {staticMethod<IsClangToolingAvailable>("isClangToolingAvailable", "logical scalar")});
}

} // namespace tavro::internal::clang::hostif

/*
 * Describes Utils to the host as a model element that offers one static query.
 */
#include "tavro/internal/clang/hostbind/UtilsWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void UtilsWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // The two empty lists stand for no properties and no create-into methods.
    define(builder, "lattix.ModelElement", true, {}, {},
           {staticMethod<IsClangToolingAvailable>("isClangToolingAvailable", "logical scalar")});
}

void registerUtilsWrapper(objsys::OBSPackage* package) {
    registerClassInfo<UtilsWrapper>(package, "Utils", "tavro.internal.clang.Utils");
}

} // namespace tavro::internal::clang::hostif

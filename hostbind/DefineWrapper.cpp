/*
 * Defines the host class for Define as a subclass of "lattix.ModelElement" with the text
 * properties Key and Value, each tied to a static getter and setter, and registers it with the
 * package.
 */
#include "tavro/internal/clang/hostbind/DefineWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void DefineWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    define(builder, "lattix.ModelElement", true,
           {
               field("Key", &getKey, &setKey),
               field("Value", &getValue, &setValue),
           });
}

void registerDefineWrapper(objsys::OBSPackage* package) {
    registerClassInfo<DefineWrapper>(package, "Define", "tavro.internal.clang.Define");
}

} // namespace tavro::internal::clang::hostif

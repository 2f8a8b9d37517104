/*
 * Defines a host class whose one listed method, the static runFormat, takes a text vector and has
 * result type void.
 */
#include "tavro/internal/clang/hostbind/CodeFormatWrapper.hpp"

namespace tavro::internal::clang::hostif {

void CodeFormatWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    define(builder, "lattix.ModelElement", true, {}, {},
           {staticMethod<RunFormat>("runFormat", "void", "ObjsysFactoryString vector")});
}

} // namespace tavro::internal::clang::hostif

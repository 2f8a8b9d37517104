/*
 * Describes a host class that can be constructed and has one static method taking a vector of
 * texts, and registers it under its short and full names.
 */
#include "tavro/internal/clang/hostbind/CodeFormatWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void CodeFormatWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    define(builder, "lattix.ModelElement", true, {}, {},
           {staticMethod<RunFormat>("runFormat", "void", "ObjsysFactoryString vector")});
}

void registerCodeFormatWrapper(objsys::OBSPackage* package) {
    registerClassInfo<CodeFormatWrapper>(package, "CodeFormat", "tavro.internal.clang.CodeFormat");
}

} // namespace tavro::internal::clang::hostif

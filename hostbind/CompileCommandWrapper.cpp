/*
 * Publishes a constructible element class with three writable fields, two read-only collections
 * and a method that creates children, and registers it with the package.
 */
#include "tavro/internal/clang/hostbind/CompileCommandWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void CompileCommandWrapper::defineClass(objsys::OBSClassBuilder* builder,
                                        objsys::OBSClient const*) {
    // IncludeDirs and Defines have no setter because CellKind cannot read a collection back from a
    // cell. The host adds a define through createIntoDefines instead.
    define(builder, "lattix.ModelElement", true,
           {
               field("SrcFile", &getSrcFile, &setSrcFile),
               field("WorkingDir", &getWorkingDir, &setWorkingDir),
               field("Language", &getLanguage, &setLanguage),
               field("IncludeDirs", &getIncludeDirs),
               field("Defines", &getDefines),
           },
           {createInto<Define, AppendDefine>("createIntoDefines")});
}

void registerCompileCommandWrapper(objsys::OBSPackage* package) {
    registerClassInfo<CompileCommandWrapper>(package, "CompileCommand",
                                             "tavro.internal.clang.CompileCommand");
}

} // namespace tavro::internal::clang::hostif

/*
 * Defines three read-write properties, two collections and one method. The collection rows name
 * only a getter, so host code cannot assign them; a new define enters through createIntoDefines,
 * which stores the child with AppendDefine.
 */
#include "tavro/internal/clang/hostbind/CompileCommandWrapper.hpp"

namespace tavro::internal::clang::hostif {

void CompileCommandWrapper::defineClass(objsys::OBSClassBuilder* builder,
                                        objsys::OBSClient const*) {
    define(builder, "lattix.ModelElement", true,
           {
               field<&Impl::getSrcFile, &Impl::setSrcFile>("SrcFile"),
               field<&Impl::getWorkingDir, &Impl::setWorkingDir>("WorkingDir"),
               field<&Impl::getLanguage, &Impl::setLanguage>("Language"),
               collection<&Impl::getIncludeDirs>("IncludeDirs"),
               collection<&Impl::getDefines>("Defines"),
           },
           {createInto<Define, AppendDefine>("createIntoDefines")});
}

} // namespace tavro::internal::clang::hostif

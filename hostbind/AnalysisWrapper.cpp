/*
 * Describes a class to the host over `lattix.ModelElement`, with one static method, `runAnalyses`,
 * which returns void; the class names in its signature are taken from the metaclasses of
 * CompileCommand and Analysis.
 */
#include "tavro/internal/clang/hostbind/AnalysisWrapper.hpp"

#include "tavro/internal/clang/CompileCommand.hpp"

namespace tavro::internal::clang::hostif {

void AnalysisWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    define(builder, "lattix.ModelElement", false, {}, {},
           {staticMethod<RunAnalyses>("runAnalyses", "void",
                                      CompileCommand::metaClass()->getHostClassName().c_str(),
                                      Analysis::metaClass()->getHostClassName().c_str())});
}

} // namespace tavro::internal::clang::hostif

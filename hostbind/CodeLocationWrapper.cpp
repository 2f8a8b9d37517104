/*
 * Publishes a value class made of six numeric fields, each readable and writable, and registers it
 * with the package.
 */
#include "tavro/internal/clang/hostbind/CodeLocationWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void CodeLocationWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // All six accessor pairs have the same types, so a getter or setter from the wrong row would
    // still compile; check name, getter and setter together when editing a row.
    define(builder, {
                        field("StartOffset", &getStartOffset, &setStartOffset),
                        field("EndOffset", &getEndOffset, &setEndOffset),
                        field("StartLine", &getStartLine, &setStartLine),
                        field("StartColumn", &getStartColumn, &setStartColumn),
                        field("EndLine", &getEndLine, &setEndLine),
                        field("EndColumn", &getEndColumn, &setEndColumn),
                    });
}

void registerCodeLocationWrapper(objsys::OBSPackage* package) {
    registerClassInfo<CodeLocationWrapper>(package, "CodeLocation",
                                           "tavro.internal.clang.CodeLocation");
}

} // namespace tavro::internal::clang::hostif

/*
 * Exposes the start and end of a code range, each as offset, line and column, through read-write
 * properties. Every row must join the getter and setter of the same member, or a read would not
 * return what was just written.
 */
#include "tavro/internal/clang/hostbind/CodeLocationWrapper.hpp"

namespace tavro::internal::clang::hostif {

void CodeLocationWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    define(builder,
           {
               field<&CodeLocation::getStartOffset, &CodeLocation::setStartOffset>("StartOffset"),
               field<&CodeLocation::getEndOffset, &CodeLocation::setEndOffset>("EndOffset"),
               field<&CodeLocation::getStartLine, &CodeLocation::setStartLine>("StartLine"),
               field<&CodeLocation::getStartColumn, &CodeLocation::setStartColumn>("StartColumn"),
               field<&CodeLocation::getEndLine, &CodeLocation::setEndLine>("EndLine"),
               field<&CodeLocation::getEndColumn, &CodeLocation::setEndColumn>("EndColumn"),
           });
}

} // namespace tavro::internal::clang::hostif

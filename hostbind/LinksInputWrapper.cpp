/*
 * Describes LinksInput to the host as a concrete model element with one writable property and one
 * that can only be read.
 */
#include "tavro/internal/clang/hostbind/LinksInputWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

// "AllowedFiles" is given no setter, so field falls back to its null default and the property is
// read-only.
void LinksInputWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    define(builder, "lattix.ModelElement", true,
           {
               field("TraceLinkSupport", &getTraceLinkSupport, &setTraceLinkSupport),
               field("AllowedFiles", &getAllowedFiles),
           });
}

void registerLinksInputWrapper(objsys::OBSPackage* package) {
    registerClassInfo<LinksInputWrapper>(package, "LinksInput", "tavro.internal.clang.LinksInput");
}

} // namespace tavro::internal::clang::hostif

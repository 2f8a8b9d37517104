/*
 * Describes LinksOutput to the host as a concrete model element with four read-write properties:
 * two texts and two counts. It has no createInto methods or static operations.
 */
#include "tavro/internal/clang/hostbind/LinksOutputWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void LinksOutputWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // The two lists left out default to empty, so define adds just the constructor and
    // "StaticMetaClass" as methods.
    define(builder, "lattix.ModelElement", true,
           {
               field("Links", &getLinks, &setLinks),
               field("Diags", &getDiags, &setDiags),
               field("NumLinks", &getNumLinks, &setNumLinks),
               field("NumDiags", &getNumDiags, &setNumDiags),
           });
}

void registerLinksOutputWrapper(objsys::OBSPackage* package) {
    registerClassInfo<LinksOutputWrapper>(package, "LinksOutput",
                                          "tavro.internal.clang.LinksOutput");
}

} // namespace tavro::internal::clang::hostif

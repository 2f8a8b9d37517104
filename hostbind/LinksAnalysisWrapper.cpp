/*
 * Describes LinksAnalysis to the host as a concrete class with two read-write properties and a
 * createInto method for each, built from the accessors and store functors in the header.
 */
#include "tavro/internal/clang/hostbind/LinksAnalysisWrapper.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

namespace tavro::internal::clang::hostif {

void LinksAnalysisWrapper::defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) {
    // The superclass name comes from the metaclass of Analysis, and the character pointer stays
    // valid until the define call ends.
    define(builder, Analysis::metaClass()->getHostClassName().c_str(), true,
           {
               field("Input", &getInput, &setInput),
               field("Output", &getOutput, &setOutput),
           },
           {
               createInto<LinksInput, StoreInput>("createIntoInput"),
               createInto<LinksOutput, StoreOutput>("createIntoOutput"),
           });
}

void registerLinksAnalysisWrapper(objsys::OBSPackage* package) {
    registerClassInfo<LinksAnalysisWrapper>(package, "LinksAnalysis",
                                            "tavro.internal.clang.LinksAnalysis");
}

} // namespace tavro::internal::clang::hostif

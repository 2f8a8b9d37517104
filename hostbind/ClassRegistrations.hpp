#pragma once

// The sixteen host classes in registration order: the eleven handle classes in
// alphabetical order, then the two enumerations (whose text conversions need their classes
// known by then), then the three value classes. X(Name) stands for the host class
// "tavro.internal.clang.<Name>", described by <Name>Wrapper and registered by
// register<Name>Wrapper, which builds its class description and hands it to the package.

namespace objsys {
class OBSPackage;
}

#define TAVRO_CLANG_HOST_CLASSES(X)                                                                \
    X(Analysis)                                                                                    \
    X(CodeFormat)                                                                                  \
    X(CompileCommand)                                                                              \
    X(Define)                                                                                      \
    X(LinksAnalysis)                                                                               \
    X(LinksInput)                                                                                  \
    X(LinksOutput)                                                                                 \
    X(LocationMap)                                                                                 \
    X(TraceAnalysis)                                                                               \
    X(TraceOutput)                                                                                 \
    X(Utils)                                                                                       \
    X(LanguageStandard)                                                                            \
    X(TraceLinkSupport)                                                                            \
    X(CodeLocation)                                                                                \
    X(CodeLocationPair)                                                                            \
    X(UnalignedCodeLocation)

namespace tavro::internal::clang::hostif {

#define TAVRO_CLANG_DECLARE_REGISTRATION(Name)                                                     \
    void register##Name##Wrapper(objsys::OBSPackage* package);
TAVRO_CLANG_HOST_CLASSES(TAVRO_CLANG_DECLARE_REGISTRATION)
#undef TAVRO_CLANG_DECLARE_REGISTRATION

/// Registers the sixteen host classes in their order.
void registerHostClasses(objsys::OBSPackage* package);

} // namespace tavro::internal::clang::hostif

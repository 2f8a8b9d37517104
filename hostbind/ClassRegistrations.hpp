/*
 * Declares one registration function per host class, so code that fills a package needs none of
 * the wrapper headers. The functions return nothing, so a failed registration can only show as an
 * exception.
 */
#pragma once

// The registration function of each host class: builds its class description and hands
// it to the package.

namespace objsys {
// A forward declaration is enough because only pointers to the package appear below.
class OBSPackage;
}

namespace tavro::internal::clang::hostif {

// Defined beside the wrapper's defineClass through registerClassInfo, which gives up ownership of
// the description once the package has accepted it.
void registerAnalysisWrapper(objsys::OBSPackage* package);
void registerCodeFormatWrapper(objsys::OBSPackage* package);
void registerCompileCommandWrapper(objsys::OBSPackage* package);
void registerDefineWrapper(objsys::OBSPackage* package);
void registerLinksAnalysisWrapper(objsys::OBSPackage* package);
void registerLinksInputWrapper(objsys::OBSPackage* package);
void registerLinksOutputWrapper(objsys::OBSPackage* package);
void registerLocationMapWrapper(objsys::OBSPackage* package);
void registerTraceAnalysisWrapper(objsys::OBSPackage* package);
void registerTraceOutputWrapper(objsys::OBSPackage* package);
void registerUtilsWrapper(objsys::OBSPackage* package);
void registerLanguageStandardWrapper(objsys::OBSPackage* package);
void registerTraceLinkSupportWrapper(objsys::OBSPackage* package);
void registerCodeLocationWrapper(objsys::OBSPackage* package);
void registerCodeLocationPairWrapper(objsys::OBSPackage* package);
void registerUnalignedCodeLocationWrapper(objsys::OBSPackage* package);

} // namespace tavro::internal::clang::hostif

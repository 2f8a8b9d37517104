#pragma once

// The registration function of each host class: builds its class description and hands
// it to the package.

namespace objsys {
class OBSPackage;
}

namespace tavro::internal::clang::hostif {

void registerLanguageStandardWrapper(objsys::OBSPackage* package);
void registerTraceLinkSupportWrapper(objsys::OBSPackage* package);
void registerCodeLocationWrapper(objsys::OBSPackage* package);
void registerCodeLocationPairWrapper(objsys::OBSPackage* package);
void registerUnalignedCodeLocationWrapper(objsys::OBSPackage* package);

} // namespace tavro::internal::clang::hostif

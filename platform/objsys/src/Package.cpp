#include "Detail.hpp"

namespace objsys {

OBSPackageInfo::~OBSPackageInfo() = default;

OBSPackageInfo* OBSPackageInfo::attemptToLoadSubPackage(char const*) {
    return nullptr;
}

void OBSPackageInfo::throwErrorForDefinitionOfExistingName(char const* name) const {
    fail("objsys:ExistingName",
         std::string("\"") + (name == nullptr ? "" : name) + "\" is defined already");
}

OBSClassInfo* OBSPackageInfo::attemptToLoadClass(char const*) {
    return nullptr;
}

void* OBSPackageInfo::attemptToLoadFunction(char const*) {
    return nullptr;
}

void* OBSPackageInfo::attemptToLoadType(char const*) {
    return nullptr;
}

OBSPackage::OBSPackage(OBSPackageInfo* info, std::string fullName, OBSPackage* parent)
    : m_info(info), m_fullName(std::move(fullName)), m_parent(parent) {}

OBSPackage::~OBSPackage() {
    delete m_info;
}

OBSPackage* OBSPackage::addPackage(OBSPackageInfo* info) {
    return Registry::get().addPackage(info, nullptr);
}

// Expects the full dotted name, since subpackages are registered under their parent's name plus
// their own.
OBSPackage* OBSPackage::getPackage(OBSInternedBase const& fullName) {
    auto& byName = Registry::get().packageByName;
    auto it = byName.find(fullName);
    return it == byName.end() ? nullptr : it->second;
}

OBSPackage* OBSPackage::addSubPackage(OBSPackageInfo* info) {
    return Registry::get().addPackage(info, this);
}

OBSClass* OBSPackage::addClass(OBSClassInfo* info, int flags) {
    return Registry::get().addClass(info, this, flags);
}

void OBSPackage::initialize() {
    m_info->initializePackage(this);
}

} // namespace objsys

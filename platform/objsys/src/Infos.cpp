// Host bodies of the description classes.

#include "Detail.hpp"

#include "objsys/EnumInfo.hpp"
#include "objsys/MethodInfo.hpp"
#include "objsys/PropInfo.hpp"

namespace objsys {

OBSClassInfo::~OBSClassInfo() = default;
bool OBSClassInfo::isPropertyNameReservedByThisClass(char const*) const {
    return false;
}
bool OBSClassInfo::canOtherClassContainThisClass(OBSClass const*) const {
    return false;
}
bool OBSClassInfo::canThisClassContainOtherClass(OBSClass const*) const {
    return false;
}
bool OBSClassInfo::isEnumeration() const {
    return false;
}
bool OBSClassInfo::isConstructedOnLoad() const {
    return true;
}
OBSPropInfo* OBSClassInfo::attemptToLoadProperty(char const*) {
    return nullptr;
}
OBSMethodInfo* OBSClassInfo::attemptToLoadMethod(char const*) {
    return nullptr;
}
OBSEventInfo* OBSClassInfo::attemptToLoadEvent(char const*) {
    return nullptr;
}
void OBSClassInfo::instanceLoaded(OBSInterface*) {}
void OBSClassInfo::customSave(OBSInterface*) {}
void OBSClassInfo::customLoad(OBSInterface*) {}
Enumeration<OBSInterface*> OBSClassInfo::getChildrenOfInstance(OBSInterface*) const {
    return {};
}

OBSMethodInfo::~OBSMethodInfo() = default;
OBSAccessRecord OBSMethodInfo::getExtendedAccess() const {
    return OBSAccessRecord{getMemberAccess()};
}
bool OBSMethodInfo::isFirstArgDispatch() const {
    return true;
}

OBSEnumInfo::~OBSEnumInfo() = default;

OBSPropInfo::~OBSPropInfo() = default;

} // namespace objsys

#pragma once

#include "objsys/Enumeration.hpp"
#include "objsys/Export.hpp"
#include "objsys/Fwd.hpp"

namespace objsys {

/// Description of one host class, written by the class's owner. The host owns a
/// registered description and destroys it with `delete`. Slots marked "host
/// body" have a body here; the others are the owner's.
class OBJSYS_API OBSClassInfo {
public:
    virtual ~OBSClassInfo();
    virtual char const* getName() const = 0;
    virtual char const* getFullName() const = 0;
    virtual char const* getDisplayName() const = 0;
    virtual int getAccess() const = 0;
    /// Declares superclasses, constructor, properties, methods and literals.
    virtual void defineClass(OBSClassBuilder* builder, OBSClient const* client) = 0;
    virtual void* createNativeObject() = 0;
    /// Called when the host object `self` goes; `native` is its native object.
    virtual void destroyNativeObject(OBSInterface* self, void* native) = 0;
    virtual void updateInstance(OBSInterface* self) = 0;
    virtual bool isFactoryClass() const = 0;
    virtual bool isHidden() const = 0;
    virtual bool isCompatibleInexactProperties() const = 0;
    virtual bool isFullNameDisplayed() const = 0;
    /// Host body: false.
    virtual bool isPropertyNameReservedByThisClass(char const* name) const;
    /// Host body: false.
    virtual bool canOtherClassContainThisClass(OBSClass const* other) const;
    /// Host body: false.
    virtual bool canThisClassContainOtherClass(OBSClass const* other) const;
    virtual bool isHandle() const = 0;
    virtual bool isHandleCompatible() const = 0;
    /// Host body: false.
    virtual bool isEnumeration() const;
    virtual int getConnectAccess() const = 0;
    virtual int getConnectivity() const = 0;
    virtual bool areChildrenSaved() const = 0;
    virtual bool isAbstract() const = 0;
    virtual bool useClassDefaultsOnLoad() const = 0;
    virtual bool isSealed() const = 0;
    virtual bool isPropertyTruncationAllowed() const = 0;
    /// Host body: true.
    virtual bool isConstructedOnLoad() const;
    virtual bool arePropertiesCaseInsensitive() const = 0;
    virtual bool isInstanceLeaf() const = 0;
    virtual bool isDestructible() const = 0;
    virtual bool isLocked() const = 0;
    /// Host body: null.
    virtual OBSPropInfo* attemptToLoadProperty(char const* name);
    /// Host body: null.
    virtual OBSMethodInfo* attemptToLoadMethod(char const* name);
    /// Host body: null.
    virtual OBSEventInfo* attemptToLoadEvent(char const* name);
    /// Host body: nothing.
    virtual void instanceLoaded(OBSInterface* self);
    /// Host body: nothing.
    virtual void customSave(OBSInterface* self);
    /// Host body: nothing.
    virtual void customLoad(OBSInterface* self);
    virtual void* getModule() const = 0;
    virtual bool areClassFunctionsAllowed() const = 0;
    virtual bool areExtensionMethodsAllowed() const = 0;
    virtual bool usesRootRecords() const = 0;
    virtual bool doEventsHaveSeparateNamespace() const = 0;
    virtual bool doesInexactPropertyNameIssueWarning() const = 0;
    virtual bool usesCustomChildrenList() const = 0;
    virtual int getArrayNature() const = 0;
    /// Host body: empty.
    virtual Enumeration<OBSInterface*> getChildrenOfInstance(OBSInterface* self) const;
    virtual void classIsAbstract() = 0;
    virtual bool allowInstanceUpdates() const = 0;
    virtual bool isIDConsistent() const = 0;
};

} // namespace objsys

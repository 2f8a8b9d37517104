#pragma once

// Base of every class description the binding hands to the host: the two names and
// the answers every class of the package gives alike.

#include "tavro/internal/clang/hostbind/Allocation.hpp"

#include <objsys/ClassInfo.hpp>
#include <objsys/factory/basic/BindingRegistry.hpp>

#include <string>

namespace objsys::factory {

class ObjsysFactoryClassInfo : public OBSClassInfo {
public:
    TAVRO_HOST_ALLOCATED

    ObjsysFactoryClassInfo(std::string shortName, std::string fullName)
        : shortName_(std::move(shortName)), fullName_(std::move(fullName)) {}
    ~ObjsysFactoryClassInfo() override;

    char const* getName() const override { return shortName_.c_str(); }
    char const* getFullName() const override { return fullName_.c_str(); }
    char const* getDisplayName() const override { return getFullName(); }
    int getAccess() const override { return 0; }
    void defineClass(OBSClassBuilder* builder, OBSClient const* client) override = 0;
    void updateInstance(OBSInterface*) override {}
    bool isFactoryClass() const override { return true; }
    bool isHidden() const override { return false; }
    bool isCompatibleInexactProperties() const override { return false; }
    bool isFullNameDisplayed() const override { return false; }
    bool isHandleCompatible() const override { return false; }
    int getConnectAccess() const override { return 0; }
    int getConnectivity() const override { return 0; }
    bool areChildrenSaved() const override { return true; }
    bool isAbstract() const override { return false; }
    bool useClassDefaultsOnLoad() const override { return false; }
    bool isSealed() const override { return false; }
    bool isPropertyTruncationAllowed() const override { return false; }
    bool arePropertiesCaseInsensitive() const override { return false; }
    /// True when the connectivity without its bit of value 2 is 0.
    bool isInstanceLeaf() const override { return (getConnectivity() & ~2) == 0; }
    bool isDestructible() const override { return true; }
    bool isLocked() const override { return true; }
    void* getModule() const override { return nullptr; }
    bool areClassFunctionsAllowed() const override { return false; }
    bool areExtensionMethodsAllowed() const override { return false; }
    bool usesRootRecords() const override { return false; }
    bool doEventsHaveSeparateNamespace() const override { return false; }
    bool doesInexactPropertyNameIssueWarning() const override { return false; }
    bool usesCustomChildrenList() const override { return false; }
    int getArrayNature() const override { return 0; }
    void classIsAbstract() override {}
    bool allowInstanceUpdates() const override { return false; }
    bool isIDConsistent() const override { return false; }

    std::string const& shortName() const { return shortName_; }
    std::string const& fullName() const { return fullName_; }

private:
    std::string shortName_;
    std::string fullName_;
};

/// A class whose host objects own one native value of `X`, made value-initialised and
/// deleted with the object. The binding uses it with the datatype as both arguments.
template <class X, class Y = X> class NonHandleClassInfo : public ObjsysFactoryClassInfo {
public:
    using ObjsysFactoryClassInfo::ObjsysFactoryClassInfo;

    void* createNativeObject() override { return new Y(); }
    void destroyNativeObject(OBSInterface*, void* native) override {
        delete static_cast<Y*>(native);
    }
    bool isHandle() const override { return false; }
};

/// A class whose host objects stand for natives the binding registry binds; its own
/// `destroyNativeObject` only drops the binding.
template <class X, bool Unused = false> class HandleClassInfo : public ObjsysFactoryClassInfo {
public:
    using ObjsysFactoryClassInfo::ObjsysFactoryClassInfo;

    void* createNativeObject() override { return nullptr; }
    void destroyNativeObject(OBSInterface*, void* native) override {
        basic::BindingRegistry::remove(native);
    }
    bool isHandle() const override { return true; }
};

} // namespace objsys::factory

#pragma once

#include "objsys/Export.hpp"
#include "objsys/Fwd.hpp"
#include "objsys/Interned.hpp"

#include <string>
#include <vector>

namespace objsys {

/// Description of one host package, written by the package's owner. The host
/// owns a registered description and destroys it with `delete`.
class OBJSYS_API OBSPackageInfo {
public:
    virtual ~OBSPackageInfo();
    virtual char const* getName() const = 0;
    virtual char const* getDescription() const = 0;
    virtual char const* getDetailedDescription() const = 0;
    /// Host body: null (nothing to load on demand).
    virtual OBSPackageInfo* attemptToLoadSubPackage(char const* name);
    /// Host body: throws hx::HostError "objsys:ExistingName".
    virtual void throwErrorForDefinitionOfExistingName(char const* name) const;
    /// Host body: null.
    virtual OBSClassInfo* attemptToLoadClass(char const* name);
    /// Host body: null.
    virtual void* attemptToLoadFunction(char const* name);
    /// Host body: null.
    virtual void* attemptToLoadType(char const* name);
    virtual char const* getMethodSelector() const = 0;
    /// Called when the host initializes the package, with its registry object.
    virtual void initializePackage(OBSPackage* package) = 0;
    virtual bool isDestructible() const = 0;
    virtual bool isLocked() const = 0;
    virtual char const* getH1Line() const = 0;
    virtual char const* getHelpText() const = 0;
};

/// The host's registry object of one registered package.
class OBJSYS_API OBSPackage {
public:
    /// Registers a top-level package; the host owns `info` once this returns.
    /// A name registered again makes the newer package answer later lookups
    /// (the older stays owned until reset).
    static OBSPackage* addPackage(OBSPackageInfo* info);
    /// The package of this full dotted name, or null.
    static OBSPackage* getPackage(OBSInternedBase const& fullName);

    virtual ~OBSPackage();
    /// Registers a child package; ownership as for `addPackage`.
    virtual OBSPackage* addSubPackage(OBSPackageInfo* info);
    /// Registers a class under "<package>.<getName()>"; `getClass` finds it at
    /// once. The host owns `info` once this returns.
    virtual OBSClass* addClass(OBSClassInfo* info, int flags);

    /// Readers.
    OBSPackageInfo* getInfo() const noexcept { return m_info; }
    std::string const& getFullName() const noexcept { return m_fullName; }
    OBSPackage* getParent() const noexcept { return m_parent; }
    std::vector<OBSPackage*> const& getSubPackages() const noexcept { return m_children; }
    std::vector<OBSClass*> const& getClasses() const noexcept { return m_classes; }
    /// Calls the description's `initializePackage` with this package.
    void initialize();

    OBSPackage(OBSPackage const&) = delete;
    OBSPackage& operator=(OBSPackage const&) = delete;

private:
    friend struct Registry;
    OBSPackage(OBSPackageInfo* info, std::string fullName, OBSPackage* parent);

    OBSPackageInfo* m_info;
    std::string m_fullName;
    OBSPackage* m_parent;
    std::vector<OBSPackage*> m_children;
    std::vector<OBSClass*> m_classes;
};

} // namespace objsys

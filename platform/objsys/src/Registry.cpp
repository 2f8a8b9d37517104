#include "Detail.hpp"

#include "objsys/Functions.hpp"
#include "objsys/Value.hpp"

#include <algorithm>

namespace objsys {

namespace {

// An unregistered class name gives false, even if it equals base.
bool isAHook(char const* className, char const* base) {
    OBSClass* cls = OBSClass::getClass(internal::makeInterned(className), nullptr);
    return cls != nullptr && cls->isA(internal::makeInterned(base));
}

// The one client that is passed to class definitions and superclass constructors.
OBSClient const theClient{};

/// Description of a package made by `test::addEmptyPackage`.
class StandInPackageInfo final : public OBSPackageInfo {
public:
    explicit StandInPackageInfo(std::string name) : m_name(std::move(name)) {}
    // The pointer stays valid as long as this description, because the name does not change after
    // construction.
    char const* getName() const override { return m_name.c_str(); }
    char const* getDescription() const override { return nullptr; }
    char const* getDetailedDescription() const override { return nullptr; }
    char const* getMethodSelector() const override { return nullptr; }
    void initializePackage(OBSPackage*) override {}
    bool isDestructible() const override { return true; }
    bool isLocked() const override { return true; }
    char const* getH1Line() const override { return nullptr; }
    char const* getHelpText() const override { return nullptr; }

private:
    std::string m_name;
};

} // namespace

Registry& Registry::get() {
    static Registry* registry = [] {
        auto* r = new Registry; // never deleted: usable during static initialization and at exit
        hx::ext::setIsAHook(&isAHook);
        // Called on r directly: going through get() here would enter the initialization of the
        // same static again.
        r->addBuiltins();
        return r;
    }();
    return *registry;
}

void Registry::record(std::string op, std::string name, std::string owner,
                      std::vector<long long> numbers) {
    log.push_back(
        test::LogEntry{std::move(op), std::move(name), std::move(owner), std::move(numbers)});
}

OBSPackage* Registry::addPackage(OBSPackageInfo* info, OBSPackage* parent) {
    if (info == nullptr) {
        fail("objsys:NullArgument", "no package description");
    }
    char const* shortName = info->getName();
    if (shortName == nullptr || *shortName == 0) {
        fail("objsys:BadName", "a package needs a name");
    }
    std::string fullName =
        parent == nullptr ? std::string(shortName) : parent->getFullName() + "." + shortName;
    OBSInternedBase const key = internal::makeInterned(fullName);
    // Room first, so nothing can throw once the package owns `info`.
    packages.reserve(packages.size() + 1);
    if (parent != nullptr) {
        parent->m_children.reserve(parent->m_children.size() + 1);
    }
    auto slot = packageByName.try_emplace(key, nullptr).first;
    record(parent == nullptr ? "AddPackage" : "AddSubPackage", fullName,
           parent == nullptr ? std::string() : parent->getFullName());
    std::unique_ptr<OBSPackage> package;
    try {
        package.reset(new OBSPackage(info, std::move(fullName), parent));
    } catch (...) {
        if (slot->second == nullptr) {
            packageByName.erase(slot);
        }
        throw;
    }
    OBSPackage* raw = package.get();
    packages.push_back(std::move(package));
    if (parent != nullptr) {
        parent->m_children.push_back(raw);
    }
    slot->second = raw;
    return raw;
}

OBSClass* Registry::addClass(OBSClassInfo* info, OBSPackage* package, int flags) {
    if (info == nullptr) {
        fail("objsys:NullArgument", "no class description");
    }
    char const* fullName = info->getFullName();
    char const* shortName = info->getName();
    if (fullName == nullptr || *fullName == 0 || shortName == nullptr || *shortName == 0) {
        fail("objsys:BadName", "a class needs a name and a full name");
    }
    OBSInternedBase const key = internal::makeInterned(fullName);
    classes.reserve(classes.size() + 1);
    if (package != nullptr) {
        package->m_classes.reserve(package->m_classes.size() + 1);
    }
    auto slot = classByName.try_emplace(key, nullptr).first;
    record("AddClass", fullName, package == nullptr ? std::string() : package->getFullName(),
           {flags});
    std::unique_ptr<OBSClass> cls;
    try {
        cls.reset(new OBSClass(info, key, shortName, package));
    } catch (...) {
        if (slot->second == nullptr) {
            classByName.erase(slot);
        }
        throw;
    }
    OBSClass* raw = cls.get();
    classes.push_back(std::move(cls));
    if (package != nullptr) {
        package->m_classes.push_back(raw);
    }
    slot->second = raw;
    return raw;
}

void Registry::reset() {
    // Natives first, through their class infos, while bindings still exist.
    Objects::orphanAll(*this);
    // Hooks run after the objects have lost their natives but while classes and packages still
    // exist.
    for (ext::ResetHook hook : resetHooks) {
        hook();
    }
    // Members first (they may hold arrays of objects of any class), then classes.
    for (auto& cls : classes) {
        cls->m_builder.clear();
    }
    // The name table goes before the classes, so a lookup during their destruction finds nothing
    // instead of a deleted class.
    classByName.clear();
    classes.clear();
    packageByName.clear();
    packages.clear();
    // The repository owns the conversions still registered; those handed out by removeConversion
    // are no longer in the map.
    for (auto& entry : conversions) {
        delete entry.second;
    }
    conversions.clear();
    typeNames.clear();
    log.clear();
    usingUSM = false;
    addBuiltins();
    // Registering the built-ins logs an entry, so a second clear is needed for the log to start
    // empty.
    log.clear();
}

// True for exactly these three type names. Plain "int32", without "scalar", is not among them.
bool travelsRaw(OBSInternedBase const& type) {
    static OBSInternedBase const uint64 = internal::makeInterned("uint64 scalar");
    static OBSInternedBase const int32 = internal::makeInterned("int32 scalar");
    static OBSInternedBase const logical = internal::makeInterned("logical scalar");
    return type == uint64 || type == int32 || type == logical;
}

// Type repository.

namespace {

std::pair<std::string, std::string> conversionKey(OBSInternedBase const& from,
                                                  OBSInternedBase const& to) {
    return {from.str(), to.str()};
}

} // namespace

OBSTypeConversion::~OBSTypeConversion() = default;

OBSTypeConversion* OBSTypeRepository::getConversion(OBSInternedBase const& from,
                                                    OBSInternedBase const& to) {
    Registry& r = Registry::get();
    r.record("GetConversion", to.str(), from.str());
    auto it = r.conversions.find(conversionKey(from, to));
    return it == r.conversions.end() ? nullptr : it->second;
}

OBSTypeConversion* OBSTypeRepository::removeConversion(OBSInternedBase const& from,
                                                       OBSInternedBase const& to) {
    Registry& r = Registry::get();
    r.record("RemoveConversion", to.str(), from.str());
    auto it = r.conversions.find(conversionKey(from, to));
    if (it == r.conversions.end()) {
        return nullptr;
    }
    OBSTypeConversion* detached = it->second;
    r.conversions.erase(it);
    return detached;
}

void OBSTypeRepository::addConversion(OBSInternedBase const& from, OBSInternedBase const& to,
                                      OBSTypeConversion* conversion) {
    Registry& r = Registry::get();
    if (conversion == nullptr) {
        fail("objsys:NullArgument", "no conversion");
    }
    auto key = conversionKey(from, to);
    if (r.conversions.count(key) != 0) {
        fail("objsys:ConversionExists",
             "a conversion from \"" + key.first + "\" to \"" + key.second + "\" exists");
    }
    r.record("AddConversion", to.str(), from.str());
    r.conversions.emplace(std::move(key), conversion);
}

// Hooks for the other stand-ins.

namespace ext {

void setObjectGoneHook(ObjectGoneHook hook) {
    Registry::get().goneHook = hook;
}

// A hook that is already present is not added again, so repeated registration still runs it once
// per reset.
void addResetHook(ResetHook hook) {
    auto& hooks = Registry::get().resetHooks;
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) {
        hooks.push_back(hook);
    }
}

void addTypeName(OBSInternedBase const& name) {
    if (name) {
        Registry::get().typeNames.insert(name);
    }
}

bool isKnownTypeName(OBSInternedBase const& name) {
    static char const* const builtins[] = {"any",          "char",          "void",
                                           "int32 scalar", "uint64 scalar", "logical scalar"};
    if (!name) {
        return false;
    }
    std::string const& text = name.str();
    for (char const* builtin : builtins) {
        if (text == builtin) {
            return true;
        }
    }
    if (Registry::get().typeNames.count(name) != 0) {
        return true;
    }
    // A dotted class name: non-empty components without blanks.
    if (text.find('.') == std::string::npos || text.find(' ') != std::string::npos ||
        text.front() == '.' || text.back() == '.' || text.find("..") != std::string::npos) {
        return false;
    }
    return true;
}

} // namespace ext

// Test hooks.

namespace test {

void reset() {
    Registry::get().reset();
}

Log const& log() {
    return Registry::get().log;
}

void clearLog() {
    Registry::get().log.clear();
}

std::size_t liveObjectCount() {
    return Registry::get().liveObjects.size();
}

std::size_t liveViewCount() {
    return Registry::get().liveViews.size();
}

OBSClient const* defaultClient() {
    return &theClient;
}

void setUsingUSM(bool on) {
    Registry::get().usingUSM = on;
}

OBSPackage* addEmptyPackage(std::string const& fullName) {
    if (fullName.empty()) {
        fail("objsys:BadName", "a package needs a name");
    }
    if (OBSPackage* existing = OBSPackage::getPackage(internal::makeInterned(fullName))) {
        return existing;
    }
    std::size_t const dot = fullName.rfind('.');
    OBSPackage* parent =
        dot == std::string::npos ? nullptr : addEmptyPackage(fullName.substr(0, dot));
    auto info = std::make_unique<StandInPackageInfo>(
        dot == std::string::npos ? fullName : fullName.substr(dot + 1));
    OBSPackage* package =
        parent == nullptr ? OBSPackage::addPackage(info.get()) : parent->addSubPackage(info.get());
    info.release();
    return package;
}

} // namespace test

} // namespace objsys

bool obGetObjsysUsingUSM() {
    return objsys::Registry::get().usingUSM;
}

#pragma once

// Insides of libobjsys shared by its units.

#include "hx/HostError.hpp"
#include "hx/ext/Payload.hpp"
#include "objsys/Class.hpp"
#include "objsys/ClassInfo.hpp"
#include "objsys/Interface.hpp"
#include "objsys/Package.hpp"
#include "objsys/TypeRepository.hpp"
#include "objsys/ext/Hooks.hpp"
#include "objsys/test/Hooks.hpp"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace objsys {

class OBSClient {
public:
    char const* name = "default";
};

[[noreturn]] inline void fail(char const* id, std::string const& text) {
    throw hx::HostError(id, text);
}

/// Every registry of the host. Never deleted (usable at exit); `test::reset`
/// empties it.
struct Registry {
    std::vector<std::unique_ptr<OBSPackage>> packages;
    std::unordered_map<OBSInternedBase, OBSPackage*> packageByName;
    std::vector<std::unique_ptr<OBSClass>> classes;
    std::unordered_map<OBSInternedBase, OBSClass*> classByName;
    std::map<std::pair<std::string, std::string>, OBSTypeConversion*> conversions;
    std::unordered_set<OBSInternedBase> typeNames;
    std::unordered_set<OBSInterface*> liveObjects;
    /// Element views of enumeration arrays.
    std::unordered_set<OBSInterface*> liveViews;
    test::Log log;
    bool usingUSM = false;
    std::vector<ext::ResetHook> resetHooks;
    ext::ObjectGoneHook goneHook = nullptr;

    static Registry& get();

    void record(std::string op, std::string name, std::string owner = {},
                std::vector<long long> numbers = {});
    OBSPackage* addPackage(OBSPackageInfo* info, OBSPackage* parent);
    OBSClass* addClass(OBSClassInfo* info, OBSPackage* package, int flags);
    /// The built-in classes ("int32"), registered at start and after each reset.
    void addBuiltins();
    void reset();
};

/// Makes and tracks interfaces.
struct Objects {
    static OBSInterface* newObject(OBSClass* cls);
    static OBSInterface* newEnumerationElement(OBSInternedBase cls, std::int32_t* slot,
                                               std::shared_ptr<void> keep);
    static OBSInterface* newMember(OBSMethodInfo* method, OBSPropInfo* property,
                                   OBSEnumInfo* literal);
    /// The one foreign interface; never destroyed, its count is not kept.
    static OBSInterface* foreign();
    /// Cuts every live object off its class (natives destroyed first).
    static void orphanAll(Registry& registry);
};

/// Payload of an array of objects (one reference each).
class ObjectPayload : public hx::ext::Payload {
public:
    explicit ObjectPayload(std::vector<OBSInterface*> objects) noexcept
        : m_objects(std::move(objects)) {}
    ~ObjectPayload() override;
    std::unique_ptr<hx::ext::Payload> clone() const override;
    std::vector<OBSInterface*> const& objects() const noexcept { return m_objects; }

private:
    std::vector<OBSInterface*> m_objects;
};

/// Payload of an enumeration array: an int32 array, element views made on demand.
class EnumerationPayload : public hx::ext::Payload {
public:
    /// Takes `int32s`.
    EnumerationPayload(OBSInternedBase cls, hxArray_tag* int32s);
    ~EnumerationPayload() override;
    std::unique_ptr<hx::ext::Payload> clone() const override;
    hxArray_tag* underlying() const noexcept;
    OBSInterface* element(std::size_t index);
    OBSInternedBase getClassName() const noexcept { return m_class; }

private:
    OBSInternedBase m_class;
    /// Owns the int32 array; element views share it so their slot stays valid.
    std::shared_ptr<hxArray_tag> m_int32s;
    std::vector<OBSInterface*> m_views;
};

/// The class of an array by its class name, or null.
OBSClass* classOf(hxArray_tag const* array);
/// The number an "int32" constructor reads from `value` ("objsys:InvalidInt32").
std::int32_t int32From(hxArray_tag const* value);

} // namespace objsys

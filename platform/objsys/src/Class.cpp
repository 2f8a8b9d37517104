#include "Detail.hpp"

#include "objsys/EnumInfo.hpp"
#include "objsys/MethodInfo.hpp"
#include "objsys/PropInfo.hpp"
#include "objsys/Value.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace objsys {

namespace {

/// Walks interfaces, holding one reference on each.
class VectorIterator final : public OBSIterator {
public:
    explicit VectorIterator(std::vector<OBSInterface*> items) noexcept
        : m_items(std::move(items)) {}
    ~VectorIterator() override {
        for (OBSInterface* item : m_items) {
            item->release();
        }
    }
    OBSInterface* nextElement() override {
        return m_next < m_items.size() ? m_items[m_next++] : nullptr;
    }

private:
    std::vector<OBSInterface*> m_items;
    std::size_t m_next = 0;
};

/// Member interfaces of these members (properties, methods, literals), in an iterator.
OBSIteratorPtr iterate(std::vector<OBSMethodInfo*> const& methods,
                       std::vector<OBSPropInfo*> const& properties,
                       std::vector<OBSEnumInfo*> const& literals) {
    std::vector<OBSInterface*> items;
    items.reserve(methods.size() + properties.size() + literals.size());
    try {
        for (OBSPropInfo* p : properties) {
            items.push_back(Objects::newMember(nullptr, p, nullptr));
        }
        for (OBSMethodInfo* m : methods) {
            items.push_back(Objects::newMember(m, nullptr, nullptr));
        }
        for (OBSEnumInfo* l : literals) {
            items.push_back(Objects::newMember(nullptr, nullptr, l));
        }
    } catch (...) {
        for (OBSInterface* item : items) {
            item->release();
        }
        throw;
    }
    return std::make_unique<VectorIterator>(std::move(items));
}

// A member whose name is null matches nothing, not even an empty wanted name.
bool named(char const* name, OBSInternedBase const& wanted) {
    return name != nullptr && wanted.str() == name;
}

} // namespace

OBSIterator::~OBSIterator() = default;

// Builder.

OBSClassBuilder::~OBSClassBuilder() {
    clear();
}

// Leaves empty lists behind, so it can run more than once on a builder: after a failed definition,
// on a registry reset and from the destructors.
void OBSClassBuilder::clear() noexcept {
    for (OBSPropInfo* p : m_properties) {
        delete p;
    }
    for (OBSMethodInfo* m : m_methods) {
        delete m;
    }
    for (OBSEnumInfo* l : m_literals) {
        delete l;
    }
    m_superclasses.clear();
    m_properties.clear();
    m_methods.clear();
    m_literals.clear();
}

void OBSClassBuilder::addSuperclass(OBSInternedBase const& name, int a, int b, int c) {
    Registry::get().record("AddSuperclass", name.str(), m_class->getInternedName().str(),
                           {a, b, c});
    m_superclasses.push_back(Superclass{name, a, b, c});
}

namespace {

/// Logs the add call and takes the member; the vector grows first, so a failure
/// leaves the member with the caller.
template <class Member>
void addMember(std::vector<Member*>& members, Member* member, char const* op, char const* what,
               std::string const& owner, std::vector<long long> numbers = {}) {
    if (member == nullptr) {
        fail("objsys:NullArgument", std::string("no ") + what);
    }
    std::string name = member->getName() == nullptr ? "" : member->getName();
    members.reserve(members.size() + 1);
    Registry::get().record(op, std::move(name), owner, std::move(numbers));
    members.push_back(member);
}

} // namespace

// The null test in the argument list is needed because the attributes are read before addMember
// gets the chance to reject a null property.
void OBSClassBuilder::addProperty(OBSPropInfo* property) {
    addMember(m_properties, property, "AddProperty", "property", m_class->getInternedName().str(),
              {property == nullptr ? 0 : static_cast<long long>(property->getAttributes())});
}

void OBSClassBuilder::addMethod(OBSMethodInfo* method) {
    addMember(m_methods, method, "AddMethod", "method", m_class->getInternedName().str());
}

void OBSClassBuilder::addEnumerationValue(OBSEnumInfo* literal) {
    addMember(m_literals, literal, "AddEnumerationValue", "enumeration value",
              m_class->getInternedName().str());
}

char const* OBSClassBuilder::getClassName() const {
    return m_class->getShortName().c_str();
}

OBSInternedBase OBSClassBuilder::getInternedName() const {
    return m_class->getInternedName();
}

void OBSClassBuilder::callSuperclassConstructor(OBSInterfacePtr self, int nSuper,
                                                OBSInternedBase const* superNames,
                                                OBSMethodInfo* superCtor, int nOut, OBSValue* out,
                                                int nIn, OBSValue const* in, int flags) {
    static OBSInternedBase const int32 = internal::makeInterned("int32");
    OBSInternedBase const first =
        nSuper > 0 && superNames != nullptr ? superNames[0] : OBSInternedBase();
    Registry::get().record("CallSuperclassConstructor", first.str(),
                           m_class->getInternedName().str(), {nSuper, nOut, nIn, flags});
    if (first == int32) {
        if (self == nullptr || self->int32Slot() == nullptr) {
            fail("objsys:NoInt32Content", "the object under construction has no int32 content");
        }
        if (nIn < 1 || in == nullptr) {
            fail("objsys:InvalidInt32", "no value for the int32 constructor");
        }
        *self->int32Slot() = int32From(in[0].asArray());
        return;
    }
    if (superCtor == nullptr) {
        fail("objsys:NoConstructor", "no superclass constructor");
    }
    superCtor->invoke(test::defaultClient(), nOut, out, nIn, in);
}

// Class.

OBSClass::OBSClass(OBSClassInfo* info, OBSInternedBase name, std::string shortName,
                   OBSPackage* package)
    : m_info(info), m_name(name), m_shortName(std::move(shortName)), m_package(package),
      m_builder(this) {}

OBSClass::~OBSClass() {
    // Members go before the description that created them. The builder's own destructor then finds
    // empty lists.
    m_builder.clear();
    delete m_info;
}

// Gives null for an unregistered name. A class that is found is not defined by the lookup.
OBSClass* OBSClass::getClass(OBSInternedBase const& fullName, OBSClient const*) {
    auto& byName = Registry::get().classByName;
    auto it = byName.find(fullName);
    return it == byName.end() ? nullptr : it->second;
}

void OBSClass::define() {
    if (m_defined || m_defining) {
        return;
    }
    Registry::get().record("DefineClass", m_name.str(),
                           m_package == nullptr ? std::string() : m_package->getFullName());
    m_defining = true;
    try {
        m_info->defineClass(&m_builder, test::defaultClient());
    } catch (...) {
        m_builder.clear();
        m_defining = false;
        throw;
    }
    m_defining = false;
    m_defined = true;
}

// Covers the members this class declares itself; inherited ones are not included.
OBSIteratorPtr OBSClass::getMemberIterator() {
    define();
    return iterate(m_builder.m_methods, m_builder.m_properties, m_builder.m_literals);
}

// Collects matches from this class outwards, nearer classes first. If D has the superclasses B and
// C, which both derive from A, the order is D, B, C, A. Methods of the same name in superclasses
// stay in the result after the nearer ones.
OBSIteratorPtr OBSClass::findMethods(OBSInternedBase const& name) {
    std::vector<OBSMethodInfo*> found;
    std::vector<OBSClass*> pending{this};
    std::unordered_set<OBSClass*> seen;
    while (!pending.empty()) {
        OBSClass* cls = pending.front();
        pending.erase(pending.begin());
        // A class reached by two paths counts once, and a cycle of superclass names cannot keep
        // the loop running.
        if (!seen.insert(cls).second) {
            continue;
        }
        cls->define();
        for (OBSMethodInfo* m : cls->m_builder.m_methods) {
            if (named(m->getName(), name)) {
                found.push_back(m);
            }
        }
        for (OBSClass* super : cls->getSuperclasses()) {
            pending.push_back(super);
        }
    }
    return iterate(found, {}, {});
}

// Keeps the order of declaration. A declared name without a registered class is left out silently,
// so the walks built on this do not see it.
std::vector<OBSClass*> OBSClass::getSuperclasses() {
    define();
    std::vector<OBSClass*> result;
    for (auto const& super : m_builder.m_superclasses) {
        if (OBSClass* cls = getClass(super.name, nullptr)) {
            result.push_back(cls);
        }
    }
    return result;
}

// The order of the walk cannot change a yes or no answer, so pending is used as a stack here, not
// as the queue of the member lookups. Only registered superclasses are reached: asking for a
// declared but unregistered one gives false.
bool OBSClass::isA(OBSInternedBase const& name) {
    if (!name) {
        return false;
    }
    if (name == m_name) {
        return true; // the common case, without a walk
    }
    std::vector<OBSClass*> pending{this};
    std::unordered_set<OBSClass*> seen;
    while (!pending.empty()) {
        OBSClass* cls = pending.back();
        pending.pop_back();
        if (!seen.insert(cls).second) {
            continue;
        }
        if (cls->m_name == name) {
            return true;
        }
        for (OBSClass* super : cls->getSuperclasses()) {
            pending.push_back(super);
        }
    }
    return false;
}

// The nearest match comes first in findMethods, so it hides inherited methods of the same name.
// The iterator and its member interface end with this call, but the method info belongs to a class
// builder and stays valid until that builder is cleared.
OBSMethodInfo* OBSClass::findMethod(OBSInternedBase const& name) {
    OBSIteratorPtr methods = findMethods(name);
    OBSInterface* first = methods->nextElement();
    return first == nullptr ? nullptr : first->getMethod();
}

// Walks in the same order as findMethods but stops at the first match, so a property of a nearer
// class hides an inherited one, and classes further along the queue are not visited.
OBSPropInfo* OBSClass::findProperty(OBSInternedBase const& name) {
    std::vector<OBSClass*> pending{this};
    std::unordered_set<OBSClass*> seen;
    while (!pending.empty()) {
        OBSClass* cls = pending.front();
        pending.erase(pending.begin());
        if (!seen.insert(cls).second) {
            continue;
        }
        cls->define();
        for (OBSPropInfo* p : cls->m_builder.m_properties) {
            if (named(p->getName(), name)) {
                return p;
            }
        }
        for (OBSClass* super : cls->getSuperclasses()) {
            pending.push_back(super);
        }
    }
    return nullptr;
}

// Searches this class alone; literals of superclasses are not found.
OBSEnumInfo* OBSClass::findEnumerationValue(OBSInternedBase const& name) {
    define();
    for (OBSEnumInfo* l : m_builder.m_literals) {
        if (named(l->getName(), name)) {
            return l;
        }
    }
    return nullptr;
}

OBSMethodInfo* obsiToMethod(OBSInterface* member) noexcept {
    return member == nullptr ? nullptr : member->getMethod();
}

} // namespace objsys

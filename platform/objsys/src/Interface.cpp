#include "Detail.hpp"

#include "objsys/MethodInfo.hpp"

namespace objsys {

OBSInterface::OBSInterface(Kind kind, OBSClass* cls) noexcept : m_kind(kind), m_class(cls) {}

OBSInterface::~OBSInterface() = default;

void OBSInterface::addRef() noexcept {
    if (m_kind != Kind::Foreign) {
        ++m_refs;
    }
}

void OBSInterface::release() noexcept {
    if (m_kind == Kind::Foreign || --m_refs > 0) {
        return;
    }
    Registry& r = Registry::get();
    if (m_kind == Kind::Object) {
        if (m_class != nullptr && m_native != nullptr) {
            void* native = m_native;
            r.record("DestroyNativeObject", m_class->getInternedName().str());
            m_class->getClassInfo()->destroyNativeObject(this, native);
            m_native = nullptr;
        }
        // The hook runs while the interface still exists, so it can use the pointer as a key.
        if (r.goneHook != nullptr) {
            r.goneHook(this);
        }
        r.liveObjects.erase(this);
    } else if (m_kind == Kind::EnumerationElement) {
        r.liveViews.erase(this);
    }
    delete this;
}

// Gives the native only if the object's class is the named class or derives from it. Orphaned
// objects have no class and give null.
void* OBSInterface::getNativeObject(OBSInternedBase const& cls) const {
    if (m_kind != Kind::Object || m_class == nullptr || m_native == nullptr) {
        return nullptr;
    }
    return m_class->isA(cls) ? m_native : nullptr;
}

OBSInterface* Objects::newObject(OBSClass* cls) {
    Registry& r = Registry::get();
    // A class whose definition throws leaves no object behind.
    cls->define();
    r.liveObjects.reserve(r.liveObjects.size() + 1);
    auto* object = new OBSInterface(OBSInterface::Kind::Object, cls);
    r.liveObjects.insert(object);
    return object;
}

OBSInterface* Objects::newEnumerationElement(OBSInternedBase cls, std::int32_t* slot,
                                             std::shared_ptr<void> keep) {
    Registry& r = Registry::get();
    r.liveViews.reserve(r.liveViews.size() + 1);
    auto* view =
        new OBSInterface(OBSInterface::Kind::EnumerationElement, OBSClass::getClass(cls, nullptr));
    view->m_slot = slot;
    view->m_keep = std::move(keep);
    r.liveViews.insert(view);
    return view;
}

OBSInterface* Objects::newMember(OBSMethodInfo* method, OBSPropInfo* property,
                                 OBSEnumInfo* literal) {
    auto* member = new OBSInterface(OBSInterface::Kind::Member, nullptr);
    member->m_method = method;
    member->m_property = property;
    member->m_literal = literal;
    return member;
}

OBSInterface* Objects::foreign() {
    static OBSInterface* const instance =
        new OBSInterface(OBSInterface::Kind::Foreign, nullptr); // never freed
    return instance;
}

void Objects::orphanAll(Registry& r) {
    // A snapshot with one reference each: destroying a native may release objects.
    std::vector<OBSInterface*> objects(r.liveObjects.begin(), r.liveObjects.end());
    for (OBSInterface* object : objects) {
        object->addRef();
    }
    for (OBSInterface* object : objects) {
        if (object->m_class != nullptr && object->m_native != nullptr) {
            void* native = object->m_native;
            // Cleared before the call, so code that runs during the destruction gets null from
            // getNativeObject.
            object->m_native = nullptr;
            r.record("DestroyNativeObject", object->m_class->getInternedName().str());
            object->m_class->getClassInfo()->destroyNativeObject(object, native);
        }
    }
    // A separate pass, because a native being destroyed may still reach other objects through
    // their classes.
    for (OBSInterface* object : objects) {
        object->m_class = nullptr;
    }
    for (OBSInterface* view : r.liveViews) {
        view->m_class = nullptr;
    }
    // With class and native gone, a last release here skips native destruction. Objects held
    // elsewhere live on without a class.
    for (OBSInterface* object : objects) {
        object->release();
    }
}

} // namespace objsys

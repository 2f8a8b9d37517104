#pragma once

#include "objsys/Export.hpp"
#include "objsys/Fwd.hpp"
#include "objsys/Interned.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace objsys {

/// A host object (counted), or one of the host's other interfaces: a view of
/// one element of an enumeration array, a "foreign" element of an array that
/// holds no objects, or a member handed out by an iterator.
class OBJSYS_API OBSInterface {
public:
    enum class Kind { Object, EnumerationElement, Foreign, Member };

    void addRef() noexcept;
    /// At the last release of an object: its class info's `destroyNativeObject`
    /// (when a native is set), then the object goes.
    void release() noexcept;
    int refCount() const noexcept { return m_refs; }

    Kind kind() const noexcept { return m_kind; }
    /// The object's class; null for foreign and member interfaces.
    OBSClass* getClass() const noexcept { return m_class; }
    /// The native object when `cls` is the object's class or one of its
    /// superclasses, else null (always null for foreign interfaces).
    void* getNativeObject(OBSInternedBase const& cls) const;
    /// The native object whatever the class is.
    void* getNative() const noexcept { return m_native; }
    void setNative(void* native) noexcept { m_native = native; }
    /// Enumeration views: the int32 content; null for other interfaces.
    std::int32_t* int32Slot() const noexcept { return m_slot; }
    /// Member interfaces: the member (one of the three is set).
    OBSMethodInfo* getMethod() const noexcept { return m_method; }
    OBSPropInfo* getProperty() const noexcept { return m_property; }
    OBSEnumInfo* getEnumerationValue() const noexcept { return m_literal; }

    OBSInterface(OBSInterface const&) = delete;
    OBSInterface& operator=(OBSInterface const&) = delete;

private:
    friend struct Objects;
    OBSInterface(Kind kind, OBSClass* cls) noexcept;
    ~OBSInterface();

    Kind m_kind;
    int m_refs = 1;
    OBSClass* m_class = nullptr;
    void* m_native = nullptr;
    std::int32_t* m_slot = nullptr;
    OBSMethodInfo* m_method = nullptr;
    OBSPropInfo* m_property = nullptr;
    OBSEnumInfo* m_literal = nullptr;
    /// Keeps the storage of an enumeration view's slot alive.
    std::shared_ptr<void> m_keep;
};

/// A counted reference to an interface; converts to the raw pointer.
class OBSInterfacePtr {
public:
    OBSInterfacePtr() noexcept = default;
    /// Takes over one reference the caller already holds.
    explicit OBSInterfacePtr(OBSInterface* adopted) noexcept : m_p(adopted) {}
    OBSInterfacePtr(OBSInterfacePtr const& other) noexcept : m_p(other.m_p) {
        if (m_p != nullptr) {
            m_p->addRef();
        }
    }
    OBSInterfacePtr(OBSInterfacePtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    OBSInterfacePtr& operator=(OBSInterfacePtr other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~OBSInterfacePtr() {
        if (m_p != nullptr) {
            m_p->release();
        }
    }

    /// A new reference on `p` (null gives an empty pointer).
    static OBSInterfacePtr share(OBSInterface* p) noexcept {
        if (p != nullptr) {
            p->addRef();
        }
        return OBSInterfacePtr(p);
    }

    OBSInterface* get() const noexcept { return m_p; }
    operator OBSInterface*() const noexcept { return m_p; }
    OBSInterface* operator->() const noexcept { return m_p; }
    /// Hands the reference to the caller.
    OBSInterface* release() noexcept { return std::exchange(m_p, nullptr); }

private:
    OBSInterface* m_p = nullptr;
};

} // namespace objsys

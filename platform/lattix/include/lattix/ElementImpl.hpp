#pragma once

// Identity, reference count and alive flag shared by every element implementation.

#include "lattix/Fwd.hpp"

#include <boost/uuid/uuid.hpp>

#include <atomic>
#include <cstdint>

namespace lattix {

class LATTIX_API ElementImpl {
public:
    /// Stored by a destructor so that references taken while deleting never reach zero again.
    static constexpr std::int32_t REFCOUNT_DELETING = -0x40000000;

    /// Called by library code with an element and one of its collections; null unless a test sets
    /// it.
    static void (*m_callback)(ElementImpl*, AbstractOwnedCollection*);

    explicit ElementImpl(boost::uuids::uuid const& id);
    ElementImpl(ElementImpl const&) = delete;
    ElementImpl& operator=(ElementImpl const&) = delete;
    virtual ~ElementImpl();

    boost::uuids::uuid const& getUuid() const { return m_uuid; }
    std::int32_t getRefCount() const { return m_refCount.load(); }
    bool isAlive() const { return m_alive != 0; }

    void addRef();
    /// Releases one reference; the last one deletes the object.
    virtual void removeRef();

    /// A new random identity, never nil.
    static boost::uuids::uuid generateNewUuid();

protected:
    void setAlive(bool alive) { m_alive = alive ? 1 : 0; }

    boost::uuids::uuid m_uuid;
    std::atomic<std::int32_t> m_refCount{0};
    std::uint8_t m_alive = 1;
};

} // namespace lattix

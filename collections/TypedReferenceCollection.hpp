#pragma once

// The typed base of every element collection: the container C of counted T handles,
// with the queries and raw operations that do not depend on the kind of container.

#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/values/CollectionUndo.hpp"

#include <lattix/ModelElement.hpp>
#include <lattix/ReferenceCollection.hpp>
#include <lattix/meta/Handles.hpp>

#include <type_traits>
#include <utility>

namespace lattix {

namespace detail {

/// A T handle to the element of `e`, one reference of its own. T is a handle class
/// derived from ModelElement that adds no data, so only its base part is assigned.
template <class T> T asHandle(ModelElement const& e) {
    static_assert(std::is_base_of_v<ModelElement, T> && sizeof(T) == sizeof(ModelElement),
                  "element handles are ModelElement handles of their own class");
    T handle;
    static_cast<ModelElement&>(handle) = e;
    return handle;
}

/// Whether two handles hold the same element implementation.
inline bool sameElement(ModelElement const& a, ModelElement const& b) {
    return a.getImpl() == b.getImpl();
}

} // namespace detail

template <class T, class C>
class TAVRO_CLANG_API TypedReferenceCollection : public ReferenceCollection {
public:
    using element_type = T;
    using container_type = C;

    meta::Type getCollectionType() const override { return T::metaClass(); }

    bool empty() const override { return m_values.empty(); }

    /// Announces the change, then releases every handle; no scope, no upkeep.
    void basicClear() override {
        modifying(undo::whole(m_values));
        C released;
        released.swap(m_values);
    }

    /// Replaces the container by a copy of that of `other`, a collection of the same
    /// class; no upkeep. A copy onto itself leaves the contents as they are.
    void basicCopyValues(ReferenceCollection const& other) override {
        Operation op(*this);
        modifying(undo::whole(m_values));
        if (&other != this) {
            C().swap(m_values);
            m_values = static_cast<TypedReferenceCollection const&>(other).m_values;
        }
        op.commit();
    }

    /// Exchanges the contents with those of `other`, a collection of the same class: no
    /// scope, no announcement, no upkeep, no allocation.
    void swapContents(TypedReferenceCollection& other) noexcept { m_values.swap(other.m_values); }

protected:
    TypedReferenceCollection(ModelElement::Impl* owner, meta::Property::Impl* property,
                             meta::Property::Impl* opposite)
        : ReferenceCollection(owner, property, opposite) {}

    C m_values;
};

} // namespace lattix

#pragma once

// The unordered collection of plain values: each value at most once, kept sorted by the
// value type's own order, without a generic view.

#include <cstdint>
#include <set>
#include <utility>

#include "tavro/internal/clang/values/PrimitiveCollection.hpp"

namespace lattix {

/// Every insert and erase announces a change, whether or not the contents change.
template <class V, class Container>
class TAVRO_CLANG_API PrimitiveSetBase : public PrimitiveCollection<V, Container> {
public:
    using iterator = typename Container::iterator;

    PrimitiveSetBase(ModelElement::Impl* owner, meta::Property::Impl* property)
        : PrimitiveCollection<V, Container>(owner, property) {}

    /// The bool is false when an equal value was already held (the iterator then
    /// designates it).
    std::pair<iterator, bool> insert(V const& v) {
        std::pair<iterator, bool> result;
        this->change([this, &v, &result] { result = this->m_values.insert(v); },
                     undo::added(this->m_values, v));
        return result;
    }

    void erase(V const& v) {
        this->change([this, &v] { this->m_values.erase(v); }, undo::removed(this->m_values, v));
    }

    /// Unboxing comes first, so a Value of the wrong type announces nothing.
    void genericAdd(Value const& v) override { insert(internal::unboxPrimitive<V>(v)); }
    void genericRemove(Value const& v) override { erase(internal::unboxPrimitive<V>(v)); }

    std::int32_t getKind() const override { return 0; }
};

template <class V> class TAVRO_CLANG_API PrimitiveSet : public PrimitiveSetBase<V, std::set<V>> {
public:
    PrimitiveSet(ModelElement::CollectionPrivateTag, ModelElement::Impl* owner,
                 meta::Property::Impl* property)
        : PrimitiveSetBase<V, std::set<V>>(owner, property) {}
};

// The library's instances (values/PrimitiveCollections.cpp).
#define TAVRO_PRIMITIVE_SET_INSTANCES(V)                                                           \
    extern template class PrimitiveSetBase<V, std::set<V>>;                                        \
    extern template class PrimitiveSet<V>;
TAVRO_PRIMITIVE_SET_INSTANCES(tavro::internal::clang::CodeLocation)
TAVRO_PRIMITIVE_SET_INSTANCES(tavro::internal::clang::UnalignedCodeLocation)
TAVRO_PRIMITIVE_SET_INSTANCES(tavro::internal::clang::CodeLocationPair)
TAVRO_PRIMITIVE_SET_INSTANCES(tavro::internal::clang::LanguageStandard)
TAVRO_PRIMITIVE_SET_INSTANCES(tavro::internal::clang::TraceLinkSupport)
#undef TAVRO_PRIMITIVE_SET_INSTANCES

} // namespace lattix

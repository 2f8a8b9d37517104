#pragma once

// Members common to every collection of plain values, whatever its container, and the
// one change protocol they all follow.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "lattix/AbstractOwnedCollection.hpp"
#include "lattix/ModelElement.hpp"
#include "lattix/Value.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/values/CollectionUndo.hpp"
#include "tavro/internal/clang/values/PrimitiveValues.hpp"

namespace lattix {

/// A collection of plain values V kept in Container (a vector, a set, or a map whose
/// mapped type is V). Owned by its element implementation, or detached (null owner).
template <class V, class Container>
class TAVRO_CLANG_API PrimitiveCollection : public AbstractPrimitiveCollection {
public:
    using value_type = V;
    using container_type = Container;

    PrimitiveCollection(ModelElement::Impl* owner, meta::Property::Impl* property)
        : AbstractPrimitiveCollection(owner, property) {}

    /// The meta type of the values (the mapped values of a map); empty when unregistered.
    meta::Type getCollectionType() const override { return internal::primitiveTypeOf<V>(); }

    bool empty() const override { return m_values.empty(); }
    std::uint64_t size() const override { return m_values.size(); }

    /// Announces the change also when the collection is already empty.
    void clear() override {
        change([this] { m_values.clear(); }, undo::whole(m_values));
    }

    /// Replaces the contents by a copy of other's; announced also when they are equal.
    /// Copying a collection onto itself leaves it as it is.
    void copyValues(PrimitiveCollection const& other) {
        change(
            [this, &other] {
                if (&other != this)
                    m_values = other.m_values;
            },
            undo::whole(m_values));
    }

    /// Only a collection of the very same class can be copied from.
    void copyContents(AbstractOwnedCollection const& other) override {
        if (typeid(other) != typeid(*this))
            tavro::internal::clang::values::raiseIncompatibleType(other.getCollectionType());
        copyValues(static_cast<PrimitiveCollection const&>(other));
    }

    /// One single Value per value in container order; empty when the value type is not
    /// registered. The Values share nothing with the container.
    std::vector<Value> getAllValues() const override {
        std::vector<Value> out;
        meta::Type const type = internal::primitiveTypeOf<V>();
        if (!type)
            return out;
        out.reserve(m_values.size());
        for (auto const& entry : m_values)
            out.push_back(internal::boxPrimitive<V>(mapped(entry), type));
        return out;
    }

    /// The container itself, for the owning element's code; changes bypass the protocol.
    Container const& values() const { return m_values; }

    /// Exchanges the contents of two collections of one class, bypassing the protocol; it
    /// allocates nothing, so a restore hands a saved copy back this way.
    friend void swapValues(PrimitiveCollection& a, PrimitiveCollection& b) noexcept {
        a.m_values.swap(b.m_values);
    }

protected:
    /// The change protocol: open the operation, announce with what undoes the change (a maker
    /// of values/CollectionUndo.hpp), change, commit. On a throw the operation ends without
    /// commit and the scope that saw it undoes it.
    template <class Change, class Undo> void change(Change&& apply, Undo&& undo) {
        AbstractOwnedCollection::Operation operation(*this);
        modifying(std::forward<Undo>(undo));
        apply();
        operation.commit();
    }

    Container m_values;

private:
    static V const& mapped(V const& v) { return v; }
    template <class K> static V const& mapped(std::pair<K const, V> const& entry) {
        return entry.second;
    }
};

// The library's instances (values/PrimitiveCollections.cpp).
extern template class PrimitiveCollection<std::u16string, std::vector<std::u16string>>;
#define TAVRO_PRIMITIVE_COLLECTION_INSTANCES(V)                                                    \
    extern template class PrimitiveCollection<V, std::vector<V>>;                                  \
    extern template class PrimitiveCollection<V, std::set<V>>;
TAVRO_PRIMITIVE_COLLECTION_INSTANCES(tavro::internal::clang::CodeLocation)
TAVRO_PRIMITIVE_COLLECTION_INSTANCES(tavro::internal::clang::UnalignedCodeLocation)
TAVRO_PRIMITIVE_COLLECTION_INSTANCES(tavro::internal::clang::CodeLocationPair)
TAVRO_PRIMITIVE_COLLECTION_INSTANCES(tavro::internal::clang::LanguageStandard)
TAVRO_PRIMITIVE_COLLECTION_INSTANCES(tavro::internal::clang::TraceLinkSupport)
#undef TAVRO_PRIMITIVE_COLLECTION_INSTANCES
extern template class PrimitiveCollection<tavro::internal::clang::CodeLocationPair,
                                          std::map<tavro::internal::clang::UnalignedCodeLocation,
                                                   tavro::internal::clang::CodeLocationPair>>;

} // namespace lattix

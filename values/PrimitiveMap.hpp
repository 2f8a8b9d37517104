#pragma once

// The keyed collection of plain values: each value is stored under the key that the
// key function computes from it, and an insert whose key is taken follows a collision rule.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "lattix/Fwd.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/values/PrimitiveCollection.hpp"

namespace lattix {

/// Adds the key function and the keyed type-erased view.
template <class K, class V, class Container>
class TAVRO_CLANG_API PrimitiveAssociativeContainer : public PrimitiveCollection<V, Container> {
public:
    using KeyFunction = std::function<K(V const&)>;

    /// Keyed reads by boxed key. Reading with an unregistered key or value type raises
    /// CannotCastIncompatibleTypes naming the missing type.
    class TAVRO_CLANG_API Associative : public GenericPrimitiveAssociativeInterface {
    public:
        explicit Associative(PrimitiveAssociativeContainer& map) : m_map(&map) {}

        std::vector<Value> getValuesForKey(Value const& key) override {
            meta::Type const type = m_map->getCollectionType();
            if (!type)
                internal::raiseIncompatible(internal::primitiveTypeName<V>());
            K const k = internal::unboxPrimitive<K>(key);
            std::vector<Value> out;
            auto const found = m_map->m_values.find(k);
            if (found != m_map->m_values.end())
                out.push_back(internal::boxPrimitive<V>(found->second, type));
            return out;
        }

        /// One Value per key, ascending.
        std::vector<Value> getKeys() override {
            meta::Type const type = getKeyType();
            if (!type)
                internal::raiseIncompatible(internal::primitiveTypeName<K>());
            std::vector<Value> out;
            out.reserve(m_map->m_values.size());
            for (auto const& entry : m_map->m_values)
                out.push_back(internal::boxPrimitive<K>(entry.first, type));
            return out;
        }

        meta::Type getKeyType() override { return internal::primitiveTypeOf<K>(); }

    private:
        PrimitiveAssociativeContainer* m_map;
    };

    PrimitiveAssociativeContainer(KeyFunction key, ModelElement::Impl* owner,
                                  meta::Property::Impl* property)
        : PrimitiveCollection<V, Container>(owner, property), m_key(std::move(key)),
          m_view(new Associative(*this)) {}

    /// Removes the entry under v's key when it holds a pair equal to v; otherwise nothing
    /// at all happens. An empty key function throws std::bad_function_call.
    void genericRemove(Value const& v) override {
        V const value = internal::unboxPrimitive<V>(v);
        auto const found = this->m_values.find(m_key(value));
        if (found == this->m_values.end() || !(found->second == value))
            return;
        this->change([this, &found] { this->m_values.erase(found); },
                     undo::removed(this->m_values, found->first));
    }

    GenericPrimitiveInterface* getGenericInterface() const override { return m_view.get(); }

protected:
    KeyFunction m_key;
    std::unique_ptr<Associative> m_view;
};

/// Adds keyed insertion under a collision rule.
template <class K, class V, class Container>
class TAVRO_CLANG_API PrimitiveMapBase : public PrimitiveAssociativeContainer<K, V, Container> {
    using Base = PrimitiveAssociativeContainer<K, V, Container>;

public:
    PrimitiveMapBase(ModelElement::CollectionPrivateTag, typename Base::KeyFunction key,
                     ModelElement::Impl* owner, meta::Property::Impl* property)
        : Base(std::move(key), owner, property) {}

    /// A stored pair equal to value changes nothing under any rule. When another pair
    /// holds the key: COLLISION_RAISE raises UniquenessConstraint, COLLISION_KEEP keeps
    /// it, COLLISION_REPLACE overwrites it in place. A free key gets a new entry.
    void insert(V const& value, CollisionResolution resolution) {
        K const key = this->m_key(value);
        // One search: the place of the key, which is also where a new entry goes. A key
        // past the last one (values inserted in key order) needs no search.
        auto const found = this->m_values.empty() || this->m_values.rbegin()->first < key
                               ? this->m_values.end()
                               : this->m_values.lower_bound(key);
        if (found != this->m_values.end() && !(key < found->first)) {
            if (found->second == value)
                return;
            switch (resolution) {
            case COLLISION_KEEP:
                return;
            case COLLISION_REPLACE:
                this->change([&found, &value] { found->second = value; },
                             undo::reassigned(this->m_values, key));
                return;
            case COLLISION_RAISE:
                reportException(messages::UniquenessConstraint());
            default:
                break; // any other rule tries the free-key path, which the map refuses
            }
        }
        bool const had = found != this->m_values.end() && !(key < found->first);
        this->change(
            [this, &found, &key, &value] { this->m_values.emplace_hint(found, key, value); },
            undo::added(this->m_values, key, had));
    }

    /// The first pair stored for a key wins.
    void genericAdd(Value const& v) override {
        insert(internal::unboxPrimitive<V>(v), COLLISION_KEEP);
    }

    std::int32_t getKind() const override { return 2; }
};

template <class K, class V>
class TAVRO_CLANG_API PrimitiveMap : public PrimitiveMapBase<K, V, std::map<K, V>> {
public:
    PrimitiveMap(ModelElement::CollectionPrivateTag tag, std::function<K(V const&)> key,
                 ModelElement::Impl* owner, meta::Property::Impl* property)
        : PrimitiveMapBase<K, V, std::map<K, V>>(tag, std::move(key), owner, property) {}
};

// The library's instance (values/PrimitiveCollections.cpp), keyed by
// CodeLocationPair::getUnalignedLocation.
extern template class PrimitiveAssociativeContainer<
    tavro::internal::clang::UnalignedCodeLocation, tavro::internal::clang::CodeLocationPair,
    std::map<tavro::internal::clang::UnalignedCodeLocation,
             tavro::internal::clang::CodeLocationPair>>;
extern template class PrimitiveMapBase<tavro::internal::clang::UnalignedCodeLocation,
                                       tavro::internal::clang::CodeLocationPair,
                                       std::map<tavro::internal::clang::UnalignedCodeLocation,
                                                tavro::internal::clang::CodeLocationPair>>;
extern template class PrimitiveMap<tavro::internal::clang::UnalignedCodeLocation,
                                   tavro::internal::clang::CodeLocationPair>;

} // namespace lattix

#pragma once

// The keyed element map: counted T handles in a std::map under the key that the key
// function computes from each element, at most one element per key, in key order.
// Unresolved proxies wait in the proxy table until they resolve. The map does not follow
// later changes of a stored element's key: whoever changes it takes the element out first.

#include "tavro/internal/clang/collections/ReferenceUpkeep.hpp"
#include "tavro/internal/clang/collections/TypedReferenceCollectionWithProxies.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/Fwd.hpp>
#include <lattix/meta/Impl.hpp>

#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace lattix {

/// The key function, the listing of the elements and the raw removal.
template <class K, class T, class C>
class TAVRO_CLANG_API ReferenceAssociativeContainer
    : public TypedReferenceCollectionWithProxies<T, C> {
    using Base = TypedReferenceCollectionWithProxies<T, C>;

public:
    using key_type = K;
    using KeyFunction = std::function<K(typename T::Impl*)>;

    /// Every stored element in key order; the proxy table is left out, nothing is resolved.
    std::vector<ModelElement> getAllValues() const override {
        std::vector<ModelElement> result;
        result.reserve(this->m_values.size());
        for (auto const& entry : this->m_values) {
            result.push_back(entry.second);
        }
        return result;
    }

    /// Removes the entry under `e`'s current key when it holds `e`; announced also when
    /// nothing is removed. No upkeep; the proxy table is not consulted.
    void basicRemove(ModelElement const& e) override {
        if (!e.getImpl()) {
            return;
        }
        typename Base::Operation op(*this);
        // An empty key function throws below, once the change is announced.
        this->modifying([this, &e] {
            return m_key ? undo::removed(this->m_values, keyOf(e))() : undo::Record();
        });
        auto const found = this->m_values.find(keyOf(e));
        if (found != this->m_values.end() && detail::sameElement(found->second, e)) {
            this->m_values.erase(found);
        }
        op.commit();
    }

    /// The key of the (set) element `e` now; an empty key function throws
    /// std::bad_function_call.
    K keyOf(ModelElement const& e) const {
        return m_key(static_cast<typename T::Impl*>(e.getImpl()));
    }

protected:
    ReferenceAssociativeContainer(KeyFunction key, ModelElement::Impl* owner,
                                  meta::Property::Impl* property, meta::Property::Impl* opposite)
        : Base(owner, property, opposite), m_key(std::move(key)) {}

    KeyFunction m_key;
};

/// Keyed insertion under a collision rule, the raw adds, lookup by key and the map view.
template <class K, class T, class C = std::map<K, T>>
class TAVRO_CLANG_API ElementMapBase : public ReferenceAssociativeContainer<K, T, C> {
    using Base = ReferenceAssociativeContainer<K, T, C>;

public:
    class MyGenericInterface;
    using iterator = typename C::iterator;
    using const_iterator = typename C::const_iterator;

    ElementMapBase(ModelElement::CollectionPrivateTag, typename Base::KeyFunction key,
                   ModelElement::Impl* owner, meta::Property::Impl* property,
                   meta::Property::Impl* opposite = nullptr)
        : Base(std::move(key), owner, property, opposite) {
        this->m_view = new MyGenericInterface(this);
    }

    ElementMapBase(ElementMapBase const&) = delete;
    ElementMapBase& operator=(ElementMapBase const&) = delete;

    // Queries.

    std::size_t size() const { return this->m_values.size(); }
    iterator begin() { return this->m_values.begin(); }
    iterator end() { return this->m_values.end(); }
    const_iterator begin() const { return this->m_values.begin(); }
    const_iterator end() const { return this->m_values.end(); }

    /// The element stored under `key`, an empty handle when there is none.
    T operator[](K const& key) const {
        auto const found = this->m_values.find(key);
        return found == this->m_values.end() ? T() : found->second;
    }

    /// One String Value per key, in key order; none when the String type is unknown.
    std::vector<Value> getAllKeys() const {
        std::vector<Value> result;
        result.reserve(this->m_values.size());
        meta::Type const type = tavro::internal::clang::values::standardStringType();
        if (!type.getImpl()) {
            return result;
        }
        for (auto const& entry : this->m_values) {
            result.push_back(tavro::internal::clang::values::makeSingle<K>(type, entry.first));
        }
        return result;
    }

    /// The entry that holds `e` under its current key, or end(); a proxy is never found.
    iterator findElement(T const& e) {
        if (!e.getImpl() || e.getImpl()->isProxy()) {
            return end();
        }
        auto const found = this->m_values.find(this->keyOf(e));
        return found != end() && detail::sameElement(found->second, e) ? found : end();
    }

    // Changes.

    /// The public add. An unusable element adds nothing; a proxy goes to the proxy table.
    /// The same element under its key changes nothing; another one under the key: raise
    /// "UniquenessConstraint", keep it, or replace it, as `resolution` says.
    void insert(T const& e, CollisionResolution resolution) {
        if (!e) {
            return;
        }
        this->checkCompatibleModel(e);
        if (e.getImpl()->isProxy()) {
            this->addProxy(e);
            return;
        }
        K const key = this->keyOf(e);
        auto const found = this->m_values.lower_bound(key);
        bool const taken = found != end() && !(key < found->first);
        if (taken && detail::sameElement(found->second, e)) {
            return;
        }
        if (heldUnderAnotherKey(e)) {
            return;
        }
        if (!taken) {
            typename Base::Operation op(*this);
            this->modifying(undo::added(this->m_values, key, false));
            this->m_values.emplace_hint(found, key, e);
            detail::attachJoined(*this, e);
            op.commit();
            return;
        }
        switch (resolution) {
        case COLLISION_RAISE:
            reportException(messages::UniquenessConstraint());
        case COLLISION_REPLACE: {
            typename Base::Operation op(*this);
            this->modifying(undo::reassigned(this->m_values, key));
            T const leaving = found->second;
            detail::detachLeaving(*this, leaving);
            found->second = e;
            detail::attachJoined(*this, e);
            op.commit();
            return;
        }
        case COLLISION_KEEP:
        default:
            return;
        }
    }

    /// Raw add: stores `e` under its key unless the key is taken. No liveness test and no
    /// upkeep; a proxy goes to the proxy table, an empty handle is skipped.
    void basicAdd(ModelElement const& e) override {
        if (this->basicAddSkipsOrDiverts(e)) {
            return;
        }
        K key = this->keyOf(e);
        typename Base::Operation op(*this);
        this->modifying(undo::added(this->m_values, key));
        this->m_values.emplace(std::move(key), detail::asHandle<T>(e));
        op.commit();
    }

    /// Stores `e` unless its key is taken: no scope, announcement or upkeep.
    bool resolveAdd(ModelElement const& e) override {
        if (!e.getImpl()) {
            return false;
        }
        return this->m_values.emplace(this->keyOf(e), detail::asHandle<T>(e)).second;
    }

    /// Removes one entry with upkeep; returns the position after it.
    iterator erase(iterator pos) {
        typename Base::Operation op(*this);
        this->modifying(undo::removed(this->m_values, pos->first));
        T const leaving = pos->second;
        detail::detachLeaving(*this, leaving);
        iterator const next = this->m_values.erase(pos);
        op.commit();
        return next;
    }

    /// Removes [first, last) with upkeep: every element is detached, in key order, before
    /// any entry goes; the whole map is dropped at once.
    void erase(iterator first, iterator last) {
        typename Base::Operation op(*this);
        this->modifying(this->undoWhole());
        if (detail::hasUpkeep(*this)) {
            for (iterator pos = first; pos != last; ++pos) {
                detail::detachLeaving(*this, pos->second);
            }
        }
        if (first == begin() && last == end()) {
            C().swap(this->m_values);
        } else {
            this->m_values.erase(first, last);
        }
        op.commit();
    }

private:
    /// A containment holds each element once: `e`, contained here but missing under its
    /// current key, is stored under the key it had when it came in.
    bool heldUnderAnotherKey(T const& e) const {
        if (!this->isComposite() || !this->getOwner()) {
            return false;
        }
        ModelElement::Impl const* impl = e.getImpl();
        if (impl->basicContainer().getImpl() != this->getOwner() ||
            !(impl->containmentFeature() == this->getCollectionProperty())) {
            return false;
        }
        for (auto const& entry : this->m_values) {
            if (detail::sameElement(entry.second, e)) {
                return true;
            }
        }
        return false;
    }
};

/// The map's view: type-erased access, lookup by boxed key and the key listing.
template <class K, class T, class C>
class TAVRO_CLANG_API ElementMapBase<K, T, C>::MyGenericInterface : public GenericMapInterface {
public:
    explicit MyGenericInterface(ElementMapBase* map) : m_map(map) {}

    std::size_t genericSize() const override { return m_map->size(); }

    void genericAdd(ModelElement const& e) override {
        if (detail::admitElement(e, T::metaClass())) {
            m_map->insert(detail::asHandle<T>(e), COLLISION_RAISE);
        }
    }

    /// A proxy leaves the proxy table; an element is removed with upkeep when stored.
    void genericRemove(ModelElement const& e) override {
        if (!detail::admitElement(e, T::metaClass())) {
            return;
        }
        T const element = detail::asHandle<T>(e);
        if (element.getImpl()->isProxy()) {
            m_map->removeProxy(element);
            return;
        }
        auto const found = m_map->findElement(element);
        if (found != m_map->end()) {
            m_map->erase(found);
        }
    }

    /// Every entry with detaching, then every proxy, the table kept and nothing announced.
    void genericClear() override {
        m_map->erase(m_map->begin(), m_map->end());
        if (m_map->m_proxies) {
            typename ElementMapBase::ProxyTable released;
            released.swap(*m_map->m_proxies);
        }
    }

    void genericBasicClear() override { genericClear(); }

    bool genericContains(ModelElement const& e) const override {
        return detail::checkElement(e, T::metaClass()) == detail::ElementCheck::Accepted &&
               m_map->findElement(detail::asHandle<T>(e)) != m_map->end();
    }

    /// The element under the key, a String Value; any other Value raises
    /// "CannotCastIncompatibleTypes". No proxy is consulted.
    ModelElement genericGet(Value const& key) const override { return (*m_map)[key.getValue<K>()]; }

    /// The type of the property's key property; the String type when there is none.
    meta::Type getQualifierType() const override {
        meta::Property const& property = m_map->getCollectionProperty();
        if (property) {
            meta::Property const qualifier = property.getImpl()->getQualifiedBy();
            if (qualifier.getImpl()) {
                return qualifier.getImpl()->getType();
            }
        }
        return tavro::internal::clang::values::standardStringType();
    }

    std::vector<Value> genericKeys() const override { return m_map->getAllKeys(); }

private:
    ElementMapBase* m_map;
};

/// The keyed element map that element classes create.
template <class K, class T>
class TAVRO_CLANG_API ElementMap : public ElementMapBase<K, T, std::map<K, T>> {
    using Base = ElementMapBase<K, T, std::map<K, T>>;

public:
    ElementMap(ModelElement::CollectionPrivateTag tag, typename Base::KeyFunction key,
               ModelElement::Impl* owner, meta::Property::Impl* property,
               meta::Property::Impl* opposite = nullptr)
        : Base(tag, std::move(key), owner, property, opposite) {}

    /// Releases the proxies and the entries; no upkeep.
    ~ElementMap() override = default;
};

} // namespace lattix

#pragma once

// The unordered element set: counted T handles in a hash set keyed by element identity,
// each element a member at most once. Unresolved proxies are never members: they wait in
// the proxy table until they resolve, and no count or listing of members includes them.

#include "tavro/internal/clang/collections/ReferenceUpkeep.hpp"
#include "tavro/internal/clang/collections/TypedReferenceCollectionWithProxies.hpp"

#include <lattix/ElementImpl.hpp>
#include <lattix/services/hashers/LattixHasher.hpp>

#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lattix {

namespace detail {

/// Hash of a member handle: its element's identity, 0 for an empty handle.
struct ElementIdentityHash {
    std::size_t operator()(ModelElement const& e) const noexcept {
        return e.getImpl()
                   ? services::hashers::LattixHasher<boost::uuids::uuid>{}(e.getImpl()->getUuid())
                   : 0;
    }
};

/// Members are equal when they hold the same element implementation.
struct SameElementImpl {
    bool operator()(ModelElement const& a, ModelElement const& b) const noexcept {
        return sameElement(a, b);
    }
};

} // namespace detail

template <class T>
using ElementHashSet = std::unordered_set<T, detail::ElementIdentityHash, detail::SameElementImpl>;

/// The type-erased view of a collection class.
template <class Collection> class WrapperInterface;

template <class T>
class TAVRO_CLANG_API UnorderedElementSet
    : public TypedReferenceCollectionWithProxies<T, ElementHashSet<T>> {
    using Base = TypedReferenceCollectionWithProxies<T, ElementHashSet<T>>;
    using Container = ElementHashSet<T>;

public:
    using const_iterator = typename Container::const_iterator;
    using iterator = const_iterator;

    UnorderedElementSet(ModelElement::Impl* owner, meta::Property::Impl* property,
                        meta::Property::Impl* opposite = nullptr)
        : Base(owner, property, opposite) {
        this->m_view = new WrapperInterface<UnorderedElementSet>(this);
    }

    UnorderedElementSet(UnorderedElementSet const&) = delete;
    UnorderedElementSet& operator=(UnorderedElementSet const&) = delete;

    /// Releases the proxies, then the members, before the view and the property go. No
    /// upkeep: members keep their containers and back references.
    ~UnorderedElementSet() override {
        this->m_proxies.reset();
        Container().swap(this->m_values);
    }

    // Queries.

    std::size_t size() const { return this->m_values.size(); }
    const_iterator begin() const { return this->m_values.begin(); }
    const_iterator end() const { return this->m_values.end(); }

    /// Every member, in the set's order; the proxy table is left out.
    std::vector<ModelElement> getAllValues() const override {
        std::vector<ModelElement> result;
        result.reserve(this->m_values.size());
        for (T const& member : this->m_values) {
            result.push_back(member);
        }
        return result;
    }

    // Typed changes.

    /// The public add. An unusable element gives (end, false); a proxy goes to the proxy
    /// table and gives (end, false); a member gives its position and false. A new member
    /// is attached to the owner once stored.
    std::pair<const_iterator, bool> insert(T const& e) {
        if (!e) {
            return {end(), false};
        }
        this->checkCompatibleModel(e);
        if (e.getImpl()->isProxy()) {
            this->addProxy(e);
            return {end(), false};
        }
        const_iterator const held = this->m_values.find(e);
        if (held != end()) {
            return {held, false};
        }
        typename Base::Operation op(*this);
        this->modifying(undo::added(this->m_values, e, false));
        this->m_values.insert(e);
        detail::attachJoined(*this, e);
        op.commit();
        // Found again: the upkeep may have changed the set.
        return {this->m_values.find(e), true};
    }

    /// Removes the member at `pos` with upkeep, detached while still stored; returns the
    /// position of the following member.
    const_iterator erase(const_iterator pos) {
        typename Base::Operation op(*this);
        this->modifying(undo::removed(this->m_values, *pos));
        if (detail::hasUpkeep(*this)) {
            T const leaving = *pos;
            detail::detachLeaving(*this, leaving);
        }
        const_iterator const next = this->m_values.erase(pos);
        op.commit();
        return next;
    }

    /// Removes [first, last) with upkeep: every member of the range is detached before the
    /// first of them is removed. Announced also when the range is empty.
    void erase(const_iterator first, const_iterator last) {
        typename Base::Operation op(*this);
        this->modifying(this->undoWhole());
        if (detail::hasUpkeep(*this)) {
            detachEach(first, last);
        }
        if (first == begin() && last == end()) {
            Container().swap(this->m_values);
        } else {
            this->m_values.erase(first, last);
        }
        op.commit();
    }

    // Raw changes: no upkeep.

    /// Stores `e` as a member (a member stays as it is); a proxy goes to the proxy table,
    /// an empty handle is skipped. No liveness or model test.
    void basicAdd(ModelElement const& e) override {
        if (this->basicAddSkipsOrDiverts(e)) {
            return;
        }
        typename Base::Operation op(*this);
        this->modifying(
            [this, &e] { return undo::added(this->m_values, detail::asHandle<T>(e))(); });
        this->m_values.insert(detail::asHandle<T>(e));
        op.commit();
    }

    /// Removes the member that is `e`; announced also when there is none. The proxy table
    /// is not consulted.
    void basicRemove(ModelElement const& e) override {
        if (!e.getImpl()) {
            return;
        }
        T const key = detail::asHandle<T>(e);
        typename Base::Operation op(*this);
        this->modifying(undo::removed(this->m_values, key));
        this->m_values.erase(key);
        op.commit();
    }

    /// The container step of the proxy table: stores a usable element of a conforming
    /// class without scope, announcement or upkeep; false when it was not stored.
    bool resolveAdd(ModelElement const& e) override {
        if (!e || e.getImpl()->isProxy() || !detail::conformsTo(e, T::metaClass())) {
            return false;
        }
        return this->m_values.insert(detail::asHandle<T>(e)).second;
    }

private:
    friend class WrapperInterface<UnorderedElementSet>;

    /// The removal upkeep of each member of [first, last), in the set's order; each is
    /// held by a handle of its own during its call.
    void detachEach(const_iterator first, const_iterator last) {
        for (const_iterator pos = first; pos != last; ++pos) {
            T const leaving = *pos;
            detail::detachLeaving(*this, leaving);
        }
    }

    /// Empties the proxy table and keeps it; not announced.
    void dropProxies() {
        if (this->m_proxies) {
            typename Base::ProxyTable released;
            released.swap(*this->m_proxies);
        }
    }
};

/// The set's view: type-erased access for reflection and the host.
template <class T>
class TAVRO_CLANG_API WrapperInterface<UnorderedElementSet<T>> : public GenericCollectionInterface {
public:
    explicit WrapperInterface(UnorderedElementSet<T>* set) : m_set(set) {}

    /// The members; proxies are not counted.
    std::size_t genericSize() const override { return m_set->size(); }

    /// Inserts `e`; a member already there and a proxy stored in the table add nothing.
    void genericAdd(ModelElement const& e) override {
        if (detail::admitElement(e, T::metaClass())) {
            m_set->insert(detail::asHandle<T>(e));
        }
    }

    /// A proxy leaves the proxy table; a member is erased with upkeep; anything else
    /// changes nothing.
    void genericRemove(ModelElement const& e) override {
        if (!detail::admitElement(e, T::metaClass())) {
            return;
        }
        T const element = detail::asHandle<T>(e);
        if (element.getImpl()->isProxy()) {
            m_set->removeProxy(element);
            return;
        }
        auto const found = m_set->m_values.find(element);
        if (found != m_set->end()) {
            m_set->erase(found);
        }
    }

    /// Erases every member with upkeep, then, after that has committed, empties the proxy
    /// table without announcing it.
    void genericClear() override {
        m_set->erase(m_set->begin(), m_set->end());
        m_set->dropProxies();
    }

    void genericBasicClear() override { m_set->basicClear(); }

    /// Whether `e` is a member; a foreign element is no error, a proxy never a member.
    bool genericContains(ModelElement const& e) const override {
        return detail::checkElement(e, T::metaClass()) == detail::ElementCheck::Accepted &&
               m_set->m_values.count(detail::asHandle<T>(e)) != 0;
    }

private:
    UnorderedElementSet<T>* m_set;
};

} // namespace lattix

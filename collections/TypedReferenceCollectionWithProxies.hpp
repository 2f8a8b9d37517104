#pragma once

// Element collections that keep their unresolved proxies apart from their container, in a
// table from proxy identity to proxy handle. The table is made on the first proxy; most
// collections never hold one and carry a null pointer. The container class supplies how
// a resolved element joins (resolveAdd).

#include "tavro/internal/clang/collections/ProxyIdHash.hpp"
#include "tavro/internal/clang/collections/ReferenceUpkeep.hpp"
#include "tavro/internal/clang/collections/TypedReferenceCollection.hpp"

#include <lattix/ProxyId.hpp>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace lattix {

template <class T, class C>
class TAVRO_CLANG_API TypedReferenceCollectionWithProxies : public TypedReferenceCollection<T, C> {
    using Base = TypedReferenceCollection<T, C>;

public:
    using ProxyTable = std::unordered_map<ProxyId, T>;

    /// The proxies are released before the container.
    ~TypedReferenceCollectionWithProxies() override { m_proxies.reset(); }

    /// The proxy table, null until the first proxy is stored.
    ProxyTable const* getProxyTable() const { return m_proxies.get(); }

    /// Stores a proxy under its identity; an identity already stored keeps its entry.
    void addProxy(T const& proxy) {
        boost::optional<ProxyId> const id = proxyIdOf(proxy);
        if (!id) {
            return;
        }
        if (this->getCollectionProperty().getImpl()->isCrossModelRestricted() && id->otherModel) {
            detail::raiseCrossModelAssociation();
        }
        typename Base::Operation op(*this);
        this->modifying(undo::added(m_proxies, *id));
        if (!m_proxies) {
            m_proxies = std::make_unique<ProxyTable>();
        }
        m_proxies->emplace(*id, proxy);
        op.commit();
    }

    /// Removes the entry of the proxy's identity; announced also when there is none.
    void removeProxy(T const& proxy) {
        if (!m_proxies) {
            return;
        }
        boost::optional<ProxyId> const id = proxyIdOf(proxy);
        if (!id) {
            return;
        }
        typename Base::Operation op(*this);
        this->modifying(undo::removed(m_proxies, *id));
        m_proxies->erase(*id);
        op.commit();
    }

    std::vector<ModelElement> getAllValuesAndProxies() const override {
        std::vector<ModelElement> result = this->getAllValues();
        if (m_proxies) {
            result.reserve(result.size() + m_proxies->size());
            for (auto const& entry : *m_proxies) {
                result.push_back(entry.second);
            }
        }
        return result;
    }

    /// Takes the resolved `e` in place of the proxy stored under its persistent identity,
    /// and attaches it. The index is not used; no scope, no announcement.
    void replaceProxy(ModelElement const& e, unsigned long) override {
        if (!m_proxies || !e.getImpl()) {
            return;
        }
        auto const entry = m_proxies->find(e.getImpl()->getPersistentProxyId(true));
        if (entry != m_proxies->end()) {
            settle(entry, e, [this, &e] { detail::attachJoined(*this, e); });
        }
    }

    /// Moves every proxy that resolves (and, with an opposite property, refers back to the
    /// owner) into the container; in a containment the owner becomes the element's
    /// container. An owner-less copy leaves its proxies alone.
    void resolveAll() override {
        if (!this->getOwner() || !m_proxies) {
            return;
        }
        resolveEntries(/*localOnly=*/false);
    }

    /// The same for the proxies that do not name another model, without the back test.
    void resolveLocal() override {
        if (!m_proxies) {
            return;
        }
        resolveEntries(/*localOnly=*/true);
    }

    void basicAddWithProxy(ModelElement const& e) override {
        if (detail::isProxy(e)) {
            addProxy(detail::asHandle<T>(e));
        } else {
            this->basicAdd(e);
        }
    }

    /// The container's copy, then the proxy table's: a copy of the other's, or none.
    void basicCopyValues(ReferenceCollection const& other) override {
        typename Base::Operation op(*this);
        this->modifying(undoWhole());
        if (&other != this) {
            auto const& source = static_cast<TypedReferenceCollectionWithProxies const&>(other);
            C().swap(this->m_values);
            this->m_values = source.m_values;
            m_proxies =
                source.m_proxies ? std::make_unique<ProxyTable>(*source.m_proxies) : nullptr;
        }
        op.commit();
    }

    /// The container's exchange, then the proxy table's.
    void swapContents(TypedReferenceCollectionWithProxies& other) noexcept {
        Base::swapContents(other);
        m_proxies.swap(other.m_proxies);
    }

    /// Whether a stored proxy stands for `e`; that entry's element then joins the container.
    bool basicContainsProxyTo(ModelElement const& e) override {
        if (!m_proxies || m_proxies->empty() || !e.getImpl()) {
            return false;
        }
        for (auto entry = m_proxies->begin(); entry != m_proxies->end(); ++entry) {
            ModelElement const result = detail::peekUsable(*this, entry->second, T::metaClass());
            if (result && detail::sameElement(result, e) && settle(entry, result, [] {})) {
                return true;
            }
        }
        return false;
    }

    /// Puts `e` into the container without scope, announcement, upkeep or test; false when
    /// the container refuses it.
    virtual bool resolveAdd(ModelElement const& e) = 0;

protected:
    using Base::Base;

    /// The first step of a raw add: an empty handle is skipped and a proxy goes to the proxy
    /// table, never into the container. True when `e` was dealt with here.
    bool basicAddSkipsOrDiverts(ModelElement const& e) {
        if (!e.getImpl()) {
            return true;
        }
        if (e.getImpl()->isProxy()) {
            addProxy(detail::asHandle<T>(e));
            return true;
        }
        return false;
    }

    /// The undo maker of a change of the container and the proxy table at once.
    auto undoWhole() {
        return [this] {
            // Copies with the room the originals have, so the undos before it find it again.
            return undo::by(
                [this, values = undo::withRoom(this->m_values),
                 proxies = m_proxies ? std::make_unique<ProxyTable>(undo::withRoom(*m_proxies))
                                     : nullptr]() mutable {
                    this->m_values.swap(values);
                    m_proxies = std::move(proxies);
                });
        };
    }

    std::unique_ptr<ProxyTable> m_proxies;

private:
    static boost::optional<ProxyId> proxyIdOf(T const& proxy) {
        if (!proxy.getImpl()) {
            return boost::none;
        }
        return proxy.getImpl()->getProxyId();
    }

    /// The handle of a container entry: the element itself, or the mapped element of a map.
    static T const& handleOf(T const& element) { return element; }
    template <class K> static T const& handleOf(std::pair<K const, T> const& entry) {
        return entry.second;
    }

    /// Takes `e` out of the container, without upkeep; a scan, for the rare undo.
    void takeOut(ModelElement const& e) {
        auto const found =
            std::find_if(this->m_values.begin(), this->m_values.end(),
                         [&e](auto const& held) { return detail::sameElement(handleOf(held), e); });
        if (found != this->m_values.end()) {
            this->m_values.erase(found);
        }
    }

    /// Puts the resolved `e` in place of the proxy of `entry`, then runs `upkeep`; false,
    /// and the entry stays, when the container refuses `e`. No scope and no announcement,
    /// but while the model records, a rollback takes `e` out and puts the proxy back under
    /// its identity. When `upkeep` fails the same is done at once and the error passes on.
    template <class Upkeep>
    bool settle(typename ProxyTable::iterator entry, ModelElement const& e, Upkeep&& upkeep) {
        if (!resolveAdd(e)) {
            return false;
        }
        typename ProxyTable::node_type taken = m_proxies->extract(entry);
        try {
            this->recordUndo([this, &taken, &e] {
                return undo::by([this,
                                 node = undo::nodeOf<ProxyTable>({taken.key(), taken.mapped()}),
                                 element = e]() mutable {
                    // Not resolved, or put back when its upkeep failed. Later changes are
                    // undone first, so the table this resolution left is there again.
                    if (!m_proxies || m_proxies->count(node.key()) != 0) {
                        return;
                    }
                    takeOut(element);
                    m_proxies->insert(std::move(node));
                });
            });
            upkeep();
        } catch (...) {
            // The upkeep does not reach this table: the node goes back without allocating.
            takeOut(e);
            m_proxies->insert(std::move(taken));
            throw;
        }
        return true;
    }

    void resolveEntries(bool localOnly) {
        // A containment holds what it resolves; other collections leave upkeep to the
        // framework.
        bool const contains = !this->getOpposite() && this->isComposite();
        for (auto entry = m_proxies->begin(); entry != m_proxies->end();) {
            auto const next = std::next(entry);
            T const& proxy = entry->second;
            boost::optional<ProxyId> const id = proxy.getImpl()->getProxyId();
            bool const foreign = id ? bool(id->otherModel) : bool(entry->first.otherModel);
            if (!(localOnly && foreign)) {
                ModelElement const result = detail::resolveUsable(*this, proxy, T::metaClass());
                if (result &&
                    (localOnly || !this->getOpposite() || detail::refersBack(*this, result))) {
                    settle(entry, result, [this, contains, &result] {
                        if (contains) {
                            detail::attachJoined(*this, result);
                        }
                    });
                }
            }
            entry = next;
        }
    }
};

} // namespace lattix

#pragma once

// The element implementation base: reflection slots, announcements,
// containment and inverse upkeep, raw collection entry points, destruction,
// change records and per-class query constrainables.

#include "lattix/ElementImpl.hpp"
#include "lattix/Model.hpp"
#include "lattix/ModelElementHandle.hpp"
#include "lattix/ProxyId.hpp"
#include "lattix/Value.hpp"
#include "lattix/meta/Handles.hpp"
#include "lattix/query/Query.hpp"

#include <boost/dynamic_bitset.hpp>
#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lattix {

class LATTIX_API ModelElement::Impl : public ElementImpl {
public:
    /// Selects how reflection reads; the static objects are compared by address.
    class LATTIX_API ReflectionPrivateTag {
    public:
        ReflectionPrivateTag() = default;
        ReflectionPrivateTag(ReflectionPrivateTag const&) = delete;
        ReflectionPrivateTag& operator=(ReflectionPrivateTag const&) = delete;
    };
    static ReflectionPrivateTag const IN_MEMORY_ONLY;
    static ReflectionPrivateTag const NO_PROXY_RESOLVE;
    static ReflectionPrivateTag const PUBLIC_ACCESS;

    static const unsigned long NO_INDEX = ~0UL;

    class Changes;
    class Storage;

    using P = meta::Property const&;
    using E = ModelElement const&;
    using V = Value const&;
    using Tag = ReflectionPrivateTag const&;

    /// Registers the element in model; a nil identity is replaced by a new one.
    Impl(Model const& model, boost::uuids::uuid const& id);
    /// The builder's model; records the element in the builder's active orchestrator.
    Impl(ModelElement::Builder& builder, boost::uuids::uuid const& id);

    // Virtual slots, in order.
    ~Impl() override;
    virtual Model getModel() const;
    virtual meta::Class const& getMetaClass() const;
    void removeRef() override;
    virtual void invalidate();
    virtual bool hasPropertyValue(P property, Tag tag) const;
    virtual Value getPropertyValue(P property, Tag tag) const;
    virtual void setPropertyValue(P property, V value, Tag tag);
    virtual boost::optional<Value> invoke(meta::Operation const& operation,
                                          std::vector<Value> const& arguments, Tag tag);
    virtual std::u16string identifier() const;
    virtual void doDestroy(bool a, bool b);
    virtual void inverseAdd(E element, P property);
    virtual void inverseRemove(E element, P property);
    virtual bool inverseContainsProxyTo(E element, P property) const;
    virtual void notifyDestroying();
    virtual void disassociateIncoming();
    virtual void convertReferencesToProxies(bool flag, boost::optional<ProxyId>& id);
    virtual void aboutToDestroy();
    virtual void didCreate();
    virtual void basicDisassociateAll();
    virtual void convertToProxy(P property, ProxyId const& id, E element);
    virtual Changes* createChanges() const;
    virtual Storage* createStorage() const;
    virtual void copyValue(Storage* storage, unsigned long index) const;
    virtual void copyStateFromStorage(Storage* storage);
    virtual meta::Property getPropertyByIndex(unsigned long index) const;

    // Announcements; Frozen in a frozen model.
    void notifyModifying(unsigned long index);
    void notifyCreated();

    // Proxies.
    bool isProxy() const { return m_isProxy; }
    boost::optional<ProxyId> getProxyId() const {
        return m_proxyId ? boost::optional<ProxyId>(*m_proxyId) : boost::none;
    }
    /// Of a real element: {{model name, identity text}, none}.
    ProxyId getPersistentProxyId(bool flag) const;

    /// An element of another model throws CrossModel; an empty one passes.
    void checkCompatibleModel(E element, P property) const;

    // Containment and inverse upkeep.
    void _setContainedByThis(E element, P property);
    void basicSetContainer(ModelElement::Impl* container, P property, unsigned long index);
    void _basicSetUncontained(E old);
    void _inverseAddThis(E target, P property, bool flag);
    void _inverseRemoveThis(E target, P property);
    bool _inverseContainsThis(E element, P opposite) const;
    meta::Property containmentFeature() const { return meta::Property(m_feature); }
    /// Whether the container link names container and feature; counts no handle.
    bool isContainedBy(ModelElement::Impl const* container,
                       meta::Property::Impl const* feature) const {
        return m_container == container && m_feature == feature;
    }
    /// The raw container.
    ModelElement basicContainer() const;
    /// The container, a proxy container resolved.
    ModelElement container() const;

    // Raw collection entry points.
    void _basicAdd(ReferenceCollection* collection, E element);
    void _basicRemove(ReferenceCollection* collection, E element);
    void _basicClear(ReferenceCollection* collection);
    /// A null source empties the target.
    void _basicCopyValues(ReferenceCollection* target, ReferenceCollection const* source);

    // Destruction.
    void destroyRecursively(bool a, bool detach, bool b);
    void destroy();

    /// Keep-or-drop word; the model's serial number unless a test sets one.
    std::uint64_t getKeepDropWord() const;

    /// Test-hook access, defined inside the framework only.
    struct Hooks;

private:
    friend class lattix::Model::Impl;
    friend class lattix::ReferenceCollection;
    friend class lattix::AbstractOwnedCollection;
    friend struct Hooks;

    /// Sets or clears the container link without journaling.
    void setContainerLink(ModelElement::Impl* container, P property, unsigned long index);
    /// Leaves the container's list of contained elements; no container afterwards.
    void unlinkFromContainer();
    void setFeature(meta::Property::Impl* feature);

    // The flags first: they fit in the padding at the end of the base.
    bool m_isProxy = false;
    bool m_registered = false;
    bool m_hasKeepDropWord = false;
    /// Whether m_feature is counted: only a property outside the registry's model, whose
    /// elements are never deleted.
    bool m_featureCounted = false;
    Model::Impl* m_model = nullptr;
    ModelElement::Impl* m_container = nullptr;
    meta::Property::Impl* m_feature = nullptr;
    unsigned long m_containerIndex = NO_INDEX;
    /// Set only on a proxy (most elements never are one).
    std::unique_ptr<ProxyId> m_proxyId;
    std::uint64_t m_keepDropWord = 0;
    /// Elements whose container link points here, linked through their sibling links.
    ModelElement::Impl* m_firstContained = nullptr;
    ModelElement::Impl* m_prevSibling = nullptr;
    ModelElement::Impl* m_nextSibling = nullptr;
    /// The next element of the model's index bucket.
    ModelElement::Impl* m_nextInIndex = nullptr;
    /// Where the model's change log holds this element's old-value store and its
    /// registration; checked against the entry, so a stale position is harmless.
    std::size_t m_logSaved = NO_INDEX;
    std::size_t m_logRegistered = NO_INDEX;
};

/// A change record of one element.
class LATTIX_API ModelElement::Impl::Changes {
public:
    Changes(boost::uuids::uuid const& id, Model const& model, meta::Class const& metaClass,
            unsigned long count);
    virtual ~Changes();

    boost::uuids::uuid const& getUuid() const { return m_uuid; }
    Model const& getModel() const { return m_model; }
    meta::Class const& getMetaClass() const;
    unsigned long getCount() const { return m_count; }

private:
    boost::uuids::uuid m_uuid;
    Model m_model;
    meta::Class m_metaClass;
    unsigned long m_count;
};

/// Saved old values of one element; one changed bit per property index.
class LATTIX_API ModelElement::Impl::Storage : public Changes {
public:
    Storage(boost::uuids::uuid const& id, Model const& model, meta::Class const& metaClass,
            unsigned long count);

    boost::dynamic_bitset<>& changedBits() { return m_changed; }

    // Virtual slots, in order.
    ~Storage() override;
    virtual void setOldContainer(E container, P property);
    virtual bool revertUnchanged(ModelElement::Impl* element);
    virtual Value getOldValue(P property, Tag tag) const;

    ModelElement const& getOldContainer() const { return m_oldContainer; }
    meta::Property const& getOldContainerFeature() const { return m_oldFeature; }

private:
    boost::dynamic_bitset<> m_changed;
    ModelElement m_oldContainer;
    meta::Property m_oldFeature;
};

/// Per-class query constrainables of one query.
class LATTIX_API ModelElement::Constrainables {
public:
    Constrainables(query::AbstractQuery& query, meta::Class const& metaClass,
                   query::SearchClassMatchMode mode);
    virtual ~Constrainables();

    query::AbstractQuery& getQuery() const { return *m_query; }
    meta::Class const& getMetaClass() const;
    query::SearchClassMatchMode getMatchMode() const { return m_mode; }

private:
    query::AbstractQuery* m_query;
    meta::Class m_metaClass;
    query::SearchClassMatchMode m_mode;
};

} // namespace lattix

#pragma once

// The base of element collections and their type-erased views.

#include "lattix/AbstractOwnedCollection.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lattix {

class LATTIX_API GenericCollectionInterface {
public:
    virtual ~GenericCollectionInterface();
    virtual std::size_t genericSize() const = 0;
    virtual void genericAdd(ModelElement const& element) = 0;
    /// Base: genericAdd, index ignored.
    virtual void genericEnsureAt(ModelElement const& element, unsigned long index);
    virtual void genericRemove(ModelElement const& element) = 0;
    virtual void genericClear() = 0;
    virtual void genericBasicClear() = 0;
    virtual bool genericContains(ModelElement const& element) const = 0;
    virtual bool isSequenceInterface() const;
    virtual bool isMapInterface() const;
    virtual bool isMultimapInterface() const;
};

class LATTIX_API GenericSequenceInterface : public GenericCollectionInterface {
public:
    bool isSequenceInterface() const override;
    virtual ModelElement genericAt(unsigned long index) = 0;
    virtual void genericInsert(ModelElement const& element, unsigned long index) = 0;
    virtual void genericReplace(ModelElement const& element, unsigned long index) = 0;
    virtual void genericRemoveAt(unsigned long index) = 0;
    virtual std::uint32_t genericIndexOf(ModelElement const& element) const = 0;
};

class LATTIX_API GenericMapInterface : public GenericCollectionInterface {
public:
    bool isMapInterface() const override;
    virtual ModelElement genericGet(Value const& key) const = 0;
    virtual meta::Type getQualifierType() const = 0;
    virtual std::vector<Value> genericKeys() const = 0;
};

class LATTIX_API ReferenceCollection : public AbstractOwnedCollection {
public:
    /// The opposite is not counted. The concrete class installs the view in m_view from
    /// its constructor, or keeps a view of its own behind the generic slots.
    ReferenceCollection(ModelElement::Impl* owner, meta::Property::Impl* property,
                        meta::Property::Impl* opposite);
    /// Deletes the view installed in m_view.
    ~ReferenceCollection() override;

    // Virtual slots after the base ones, in order.
    virtual void genericAdd(ModelElement const& element);
    virtual void genericRemove(ModelElement const& element);
    void copyContents(AbstractOwnedCollection const& other) override;
    virtual std::vector<ModelElement> getAllValues() const = 0;
    virtual std::vector<ModelElement> getAllValuesAndProxies() const;
    virtual GenericCollectionInterface* getGenericInterface() const;
    virtual void replaceProxy(ModelElement const& element, unsigned long position) = 0;
    virtual void resolveAll() = 0;
    virtual void resolveLocal() = 0;
    virtual void basicAdd(ModelElement const& element) = 0;
    virtual void basicAddWithProxy(ModelElement const& element);
    virtual void basicRemove(ModelElement const& element) = 0;
    virtual void basicClear() = 0;
    virtual void basicCopyValues(ReferenceCollection const& other) = 0;
    virtual bool basicContainsProxyTo(ModelElement const& element) = 0;

    /// Null owner or element pass; proxies of the owner's model pass; another model: CrossModel.
    void checkCompatibleModel(ModelElement::Impl const* element) const;
    void checkCompatibleModel(ModelElement const& element) const;
    /// The property's contained flag; false without property.
    bool isComposite() const;
    /// Resolves through the owner's model (null owner allowed).
    ModelElement resolveProxy(ModelElement const& proxy) const;
    /// Resolution without effect; the proxy itself when unresolvable.
    ModelElement peekResolveProxy(ModelElement const& proxy) const;

    meta::Property::Impl* getOpposite() const { return m_opposite; }
    GenericCollectionInterface* getView() const { return getGenericInterface(); }

protected:
    meta::Property::Impl* m_opposite;
    GenericCollectionInterface* m_view = nullptr;
};

} // namespace lattix

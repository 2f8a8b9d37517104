#pragma once

// The positions of one source file: its name and the map from each unaligned position to
// the pair of that position and its aligned code range.

#include "tavro/internal/clang/CodeLocationPair.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/UnalignedCodeLocation.hpp"
#include "tavro/internal/clang/collections/Constrainables.hpp"
#include "tavro/internal/clang/model/ElementSkeleton.hpp"
#include "tavro/internal/clang/model/LiveHandle.hpp"
#include "tavro/internal/clang/values/PrimitiveMap.hpp"

#include <lattix/Builder.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/query/Query.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavro::internal::clang {

/// A counted reference to a location map.
class TAVRO_CLANG_API LocationMap : public lattix::ModelElement {
public:
    class Impl;
    class Builder;
    class Constrainables;
    using BuilderWrapper = model::BuilderWrapper<LocationMap>;

    template <class V, bool O>
    using Attribute = lattix::query::ConstrainableWithAttachment<
        V, lattix::query::MetaclassAttachment<LocationMap>, O>;

    LocationMap() noexcept = default;
    /// Adds a reference to the element.
    explicit LocationMap(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit LocationMap(lattix::ModelElement const& element) : lattix::ModelElement(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// A new location map with its initial values in the model, in a change of its own;
    /// an empty or destroyed model raises "CannotCreateWithoutModel".
    static LocationMap create(lattix::Model const& model, boost::uuids::uuid const& id);

    // Query accessors: one constrainable per property, made on first use.
    static Attribute<std::u16string, false>& file();
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API LocationMap::Impl : public lattix::ModelElement::Impl {
public:
    class Storage;
    class BuilderImpl;
    template <class B> using BuilderBase = model::BuilderBase<LocationMap, B>;

    using LocationMapCollection = lattix::PrimitiveMap<UnalignedCodeLocation, CodeLocationPair>;

    static constexpr unsigned long PROPERTY_COUNT = 2;
    enum : unsigned long { FILE = 1, LOCATION_MAP = 2 };

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    LocationMap This() const;

    /// Also the key of this element in the map of its trace output.
    std::u16string const& getFile() const { return m_File; }
    /// Moves this element to the new key in the map of its trace output; a key held by
    /// another live element there is refused.
    void setFile(std::u16string const& file);

    /// From each token start (line, byte column) to its pair with the construct's range;
    /// `values()` is a std::map ordered by position.
    LocationMapCollection const& getLocationMap() const { return m_LocationMap; }
    LocationMapCollection& getLocationMapMutable() { return m_LocationMap; }
    bool hasLocationMap() const { return !m_LocationMap.empty(); }

    /// A location map contains no elements.
    void cascadeCreation(BuilderImpl& builder);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Impl() override;
    lattix::meta::Class const& getMetaClass() const override;
    void invalidate() override;
    bool hasPropertyValue(P property, Tag tag) const override;
    lattix::Value getPropertyValue(P property, Tag tag) const override;
    void setPropertyValue(P property, V value, Tag tag) override;
    void disassociateIncoming() override;
    void convertReferencesToProxies(bool flag, boost::optional<lattix::ProxyId>& id) override;
    void basicDisassociateAll() override;
    Changes* createChanges() const override;
    lattix::ModelElement::Impl::Storage* createStorage() const override;
    void copyValue(lattix::ModelElement::Impl::Storage* storage,
                   unsigned long index) const override;
    void copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) override;
    lattix::meta::Property getPropertyByIndex(unsigned long index) const override;

private:
    friend struct model::Properties<LocationMap>;

    std::u16string m_File;
    LocationMapCollection m_LocationMap;
};

/// The saved old values of one location map; a saved map has no owner.
class TAVRO_CLANG_API LocationMap::Impl::Storage : public lattix::ModelElement::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;

private:
    friend struct model::Properties<LocationMap>;

    /// Whether a value is saved for the property index (model::changed).
    bool changed(unsigned long index) const;

    std::u16string m_File;
    // Made by getOldValue when it is asked for a map nothing was saved of.
    mutable std::unique_ptr<LocationMapCollection> m_LocationMap;
};

/// The pending values of a location map builder; a value counts only when its bit is set.
class TAVRO_CLANG_API LocationMap::Impl::BuilderImpl {
public:
    explicit BuilderImpl(lattix::ModelElement::Builder& builder) : m_builder(builder) {}
    virtual ~BuilderImpl();

    lattix::ModelElement::Builder& builder() const { return m_builder; }
    /// Whether a value is set for the property index (model::isSet).
    bool isSet(unsigned long index) const;

    void doSetFile(std::u16string const& file) { m_File = file; }
    std::u16string getFile() const;

    /// Pairs are kept in the order added, repeats included.
    void doAddLocationMap(CodeLocationPair const& pair);
    void doAddLocationMap(std::initializer_list<CodeLocationPair> pairs);
    void doClearLocationMap() { m_LocationMap.clear(); }
    std::vector<CodeLocationPair> const& getLocationMap() const { return m_LocationMap; }

    /// The index of the property served, or NOT_SERVED.
    unsigned long doSetOrAdd(lattix::meta::Property const& property, lattix::Value const& value);
    unsigned long doSetOrAdd(lattix::meta::Property const& property,
                             std::unique_ptr<lattix::ModelElement::Builder>& child);

private:
    lattix::ModelElement::Builder& m_builder;
    std::u16string m_File;
    std::vector<CodeLocationPair> m_LocationMap;
};

class TAVRO_CLANG_API LocationMap::Builder
    : public LocationMap::Impl::BuilderBase<LocationMap::Builder> {
public:
    explicit Builder(lattix::Model const& model);
    /// The model is given later (setModel).
    Builder();

    lattix::meta::Class const& getMetaClass() const override;

    // Typed setters: the bit and the pending value.
    Builder& setFile(std::u16string const& file);
};

/// The constrainables of one query over location maps.
class TAVRO_CLANG_API LocationMap::Constrainables : public lattix::ModelElement::Constrainables {
public:
    template <class V, bool O>
    using Attribute =
        lattix::query::ConstrainableWithAttachment<V, lattix::query::InstanceAttachment, O>;

    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);

    Attribute<std::u16string, false> file;
};

inline LocationMap::Impl* LocationMap::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline LocationMap::Impl* LocationMap::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang

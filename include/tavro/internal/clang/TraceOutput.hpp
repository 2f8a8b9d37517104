#pragma once

// The result of a trace analysis: the service's diagnostics text and one contained location
// map per source file, keyed by the file name.

#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/collections/Constrainables.hpp"
#include "tavro/internal/clang/collections/ElementMap.hpp"
#include "tavro/internal/clang/model/ElementSkeleton.hpp"
#include "tavro/internal/clang/model/LiveHandle.hpp"

#include <lattix/Builder.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/query/Query.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavro::internal::clang {

/// A counted reference to a trace output.
class TAVRO_CLANG_API TraceOutput : public lattix::ModelElement {
public:
    class Impl;
    class Builder;
    class Constrainables;
    using BuilderWrapper = model::BuilderWrapper<TraceOutput>;

    template <class V, bool O>
    using Attribute = lattix::query::ConstrainableWithAttachment<
        V, lattix::query::MetaclassAttachment<TraceOutput>, O>;
    template <class T>
    using Relation = lattix::query::ConstrainableRelationWithAttachment<
        T, lattix::query::MetaclassAttachment<TraceOutput>>;

    TraceOutput() noexcept = default;
    /// Adds a reference to the element.
    explicit TraceOutput(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit TraceOutput(lattix::ModelElement const& element) : lattix::ModelElement(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// A new trace output with its initial values in the model, in a change of its own;
    /// an empty or destroyed model raises "CannotCreateWithoutModel".
    static TraceOutput create(lattix::Model const& model, boost::uuids::uuid const& id);

    // Query accessors: one constrainable per property, made on first use.
    static Attribute<std::u16string, false>& diags();
    static Relation<LocationMap>& locationMapByFile();
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API TraceOutput::Impl : public lattix::ModelElement::Impl {
public:
    class Storage;
    class BuilderImpl;
    template <class B> using BuilderBase = model::BuilderBase<TraceOutput, B>;

    using LocationMapByFileCollection = lattix::ElementMap<std::u16string, LocationMap>;

    static constexpr unsigned long PROPERTY_COUNT = 2;
    enum : unsigned long { LOCATION_MAP_BY_FILE = 1, DIAGS = 2 };

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    TraceOutput This() const;

    std::u16string const& getDiags() const { return m_Diags; }
    void setDiags(std::u16string const& diags);

    /// The location maps by source file name, as the commands give it; both raise
    /// "CannotModifyProxy" on an unresolved proxy and resolve the map's proxies unless the
    /// model defers proxy resolution.
    LocationMapByFileCollection const& getLocationMapByFile() const;
    LocationMapByFileCollection& getLocationMapByFileMutable();
    bool hasLocationMapByFile() const { return !m_LocationMapByFile.empty(); }
    /// A new location map made from the wrapper's builder, stored under its File; a File
    /// already taken raises "UniquenessConstraint".
    LocationMap createIntoLocationMapByFile(LocationMap::BuilderWrapper wrapper,
                                            boost::uuids::uuid const& id);

    /// Makes the location maps of the builder's child builders, once this element is
    /// announced.
    void cascadeCreation(BuilderImpl& builder);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Impl() override;
    lattix::meta::Class const& getMetaClass() const override;
    void invalidate() override;
    bool hasPropertyValue(P property, Tag tag) const override;
    lattix::Value getPropertyValue(P property, Tag tag) const override;
    void setPropertyValue(P property, V value, Tag tag) override;
    void doDestroy(bool a, bool b) override;
    void inverseAdd(E element, P property) override;
    void inverseRemove(E element, P property) override;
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
    friend struct model::Properties<TraceOutput>;

    std::u16string m_Diags;
    LocationMapByFileCollection m_LocationMapByFile;
};

/// The saved old values of one trace output; a saved map has no owner.
class TAVRO_CLANG_API TraceOutput::Impl::Storage : public lattix::ModelElement::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;

private:
    friend struct model::Properties<TraceOutput>;

    /// Whether a value is saved for the property index (model::changed).
    bool changed(unsigned long index) const;

    std::u16string m_Diags;
    // Made by getOldValue when it is asked for a map nothing was saved of.
    mutable std::unique_ptr<LocationMapByFileCollection> m_LocationMapByFile;
};

/// The pending values of a trace output builder; a value counts only when its bit is set.
/// The builder owns its location map builders until it is destroyed.
class TAVRO_CLANG_API TraceOutput::Impl::BuilderImpl {
public:
    explicit BuilderImpl(lattix::ModelElement::Builder& builder) : m_builder(builder) {}
    virtual ~BuilderImpl();

    lattix::ModelElement::Builder& builder() const { return m_builder; }
    /// Whether a value is set for the property index (model::isSet).
    bool isSet(unsigned long index) const;

    void doSetDiags(std::u16string const& diags) { m_Diags = diags; }
    std::u16string getDiags() const;

    void doAddLocationMapByFile(std::unique_ptr<lattix::ModelElement::Builder> locationMap);
    void doClearLocationMapByFile() { m_LocationMapByFile.clear(); }
    std::vector<std::unique_ptr<lattix::ModelElement::Builder>> const&
    getLocationMapByFile() const {
        return m_LocationMapByFile;
    }

    /// The index of the property served, or NOT_SERVED.
    unsigned long doSetOrAdd(lattix::meta::Property const& property, lattix::Value const& value);
    unsigned long doSetOrAdd(lattix::meta::Property const& property,
                             std::unique_ptr<lattix::ModelElement::Builder>& child);

private:
    lattix::ModelElement::Builder& m_builder;
    std::u16string m_Diags;
    std::vector<std::unique_ptr<lattix::ModelElement::Builder>> m_LocationMapByFile;
};

class TAVRO_CLANG_API TraceOutput::Builder
    : public TraceOutput::Impl::BuilderBase<TraceOutput::Builder> {
public:
    explicit Builder(lattix::Model const& model);
    /// The model is given later (setModel).
    Builder();

    lattix::meta::Class const& getMetaClass() const override;

    // Typed setters: the bit and the pending value.
    Builder& setDiags(std::u16string const& diags);
};

/// The constrainables of one query over trace outputs.
class TAVRO_CLANG_API TraceOutput::Constrainables : public lattix::ModelElement::Constrainables {
public:
    template <class V, bool O>
    using Attribute =
        lattix::query::ConstrainableWithAttachment<V, lattix::query::InstanceAttachment, O>;
    template <class T>
    using Relation =
        lattix::query::ConstrainableRelationWithAttachment<T, lattix::query::InstanceAttachment>;

    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);

    Attribute<std::u16string, false> diags;
    Relation<LocationMap> locationMapByFile;
};

inline TraceOutput::Impl* TraceOutput::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline TraceOutput::Impl* TraceOutput::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang

#pragma once

// The input of a links analysis: whether script trace links are wanted and the source files
// whose links are kept.

#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/TraceLinkSupport.hpp"
#include "tavro/internal/clang/collections/Constrainables.hpp"
#include "tavro/internal/clang/model/ElementSkeleton.hpp"
#include "tavro/internal/clang/model/LiveHandle.hpp"
#include "tavro/internal/clang/values/PrimitiveSequence.hpp"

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

/// A counted reference to the input of a links analysis.
class TAVRO_CLANG_API LinksInput : public lattix::ModelElement {
public:
    class Impl;
    class Builder;
    class Constrainables;
    using BuilderWrapper = model::BuilderWrapper<LinksInput>;

    template <class V, bool O>
    using Attribute = lattix::query::ConstrainableWithAttachment<
        V, lattix::query::MetaclassAttachment<LinksInput>, O>;

    LinksInput() noexcept = default;
    /// Adds a reference to the element.
    explicit LinksInput(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit LinksInput(lattix::ModelElement const& element) : lattix::ModelElement(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// A new links input with its initial values in the model, in a change of its own; an
    /// empty or destroyed model raises "CannotCreateWithoutModel".
    static LinksInput create(lattix::Model const& model, boost::uuids::uuid const& id);

    // Query accessors: one constrainable per property, made on first use.
    static Attribute<TraceLinkSupport, false>& traceLinkSupport();
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API LinksInput::Impl : public lattix::ModelElement::Impl {
public:
    class Storage;
    class BuilderImpl;
    template <class B> using BuilderBase = model::BuilderBase<LinksInput, B>;

    using AllowedFilesCollection = lattix::PrimitiveSequence<std::u16string>;

    static constexpr unsigned long PROPERTY_COUNT = 2;
    enum : unsigned long { TRACE_LINK_SUPPORT = 1, ALLOWED_FILES = 2 };

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    LinksInput This() const;

    /// Whether the links document lists trace links; INCLUDE_TRACE_LINKS by default.
    TraceLinkSupport getTraceLinkSupport() const { return m_TraceLinkSupport; }
    void setTraceLinkSupport(TraceLinkSupport const& traceLinkSupport);

    /// The files the links document covers, compared as exact text with the service's
    /// absolute, normal paths.
    AllowedFilesCollection const& getAllowedFiles() const { return m_AllowedFiles; }
    AllowedFilesCollection& getAllowedFilesMutable() { return m_AllowedFiles; }
    bool hasAllowedFiles() const { return !m_AllowedFiles.empty(); }

    /// A links input contains nothing.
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
    bool inverseContainsProxyTo(E element, P property) const override;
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
    friend struct model::Properties<LinksInput>;

    TraceLinkSupport m_TraceLinkSupport = TraceLinkSupport::INCLUDE_TRACE_LINKS;
    AllowedFilesCollection m_AllowedFiles;
};

/// The saved old values of one links input; a saved collection has no owner.
class TAVRO_CLANG_API LinksInput::Impl::Storage : public lattix::ModelElement::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;

private:
    friend struct model::Properties<LinksInput>;

    /// Whether a value is saved for the property index (model::changed).
    bool changed(unsigned long index) const;

    TraceLinkSupport m_TraceLinkSupport = TraceLinkSupport::INCLUDE_TRACE_LINKS;
    // Made by getOldValue when it is asked for a list nothing was saved of.
    mutable std::unique_ptr<AllowedFilesCollection> m_AllowedFiles;
};

/// The pending values of a links input builder; a value counts only when its bit is set.
class TAVRO_CLANG_API LinksInput::Impl::BuilderImpl {
public:
    explicit BuilderImpl(lattix::ModelElement::Builder& builder) : m_builder(builder) {}
    virtual ~BuilderImpl();

    lattix::ModelElement::Builder& builder() const { return m_builder; }
    /// Whether a value is set for the property index (model::isSet).
    bool isSet(unsigned long index) const;

    void doSetTraceLinkSupport(TraceLinkSupport const& traceLinkSupport) {
        m_TraceLinkSupport = traceLinkSupport;
    }
    TraceLinkSupport getTraceLinkSupport() const;

    void doAddAllowedFiles(std::u16string const& allowedFile);
    void doAddAllowedFiles(std::initializer_list<std::u16string> allowedFiles);
    void doClearAllowedFiles() { m_AllowedFiles.clear(); }
    std::vector<std::u16string> const& getAllowedFiles() const { return m_AllowedFiles; }

    /// The index of the property served, or NOT_SERVED.
    unsigned long doSetOrAdd(lattix::meta::Property const& property, lattix::Value const& value);
    unsigned long doSetOrAdd(lattix::meta::Property const& property,
                             std::unique_ptr<lattix::ModelElement::Builder>& child);

private:
    lattix::ModelElement::Builder& m_builder;
    TraceLinkSupport m_TraceLinkSupport = TraceLinkSupport::INCLUDE_TRACE_LINKS;
    std::vector<std::u16string> m_AllowedFiles;
};

class TAVRO_CLANG_API LinksInput::Builder
    : public LinksInput::Impl::BuilderBase<LinksInput::Builder> {
public:
    explicit Builder(lattix::Model const& model);
    /// The model is given later (setModel).
    Builder();

    lattix::meta::Class const& getMetaClass() const override;

    // Typed setters: the bit and the pending value.
    Builder& setTraceLinkSupport(TraceLinkSupport const& traceLinkSupport);
};

/// The constrainables of one query over links inputs.
class TAVRO_CLANG_API LinksInput::Constrainables : public lattix::ModelElement::Constrainables {
public:
    template <class V, bool O>
    using Attribute =
        lattix::query::ConstrainableWithAttachment<V, lattix::query::InstanceAttachment, O>;

    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);

    Attribute<TraceLinkSupport, false> traceLinkSupport;
};

inline LinksInput::Impl* LinksInput::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline LinksInput::Impl* LinksInput::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang

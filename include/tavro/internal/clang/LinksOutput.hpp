#pragma once

// The result of a links analysis: the links document, the diagnostics text and the numbers
// of links and diagnostics.

#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/collections/Constrainables.hpp"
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

namespace tavro::internal::clang {

/// A counted reference to the result of a links analysis.
class TAVRO_CLANG_API LinksOutput : public lattix::ModelElement {
public:
    class Impl;
    class Builder;
    class Constrainables;
    using BuilderWrapper = model::BuilderWrapper<LinksOutput>;

    template <class V, bool O>
    using Attribute = lattix::query::ConstrainableWithAttachment<
        V, lattix::query::MetaclassAttachment<LinksOutput>, O>;

    LinksOutput() noexcept = default;
    /// Adds a reference to the element.
    explicit LinksOutput(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit LinksOutput(lattix::ModelElement const& element) : lattix::ModelElement(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// A new links output with its initial values in the model, in a change of its own;
    /// an empty or destroyed model raises "CannotCreateWithoutModel".
    static LinksOutput create(lattix::Model const& model, boost::uuids::uuid const& id);

    // Query accessors: one constrainable per property, made on first use.
    static Attribute<std::u16string, false>& links();
    static Attribute<std::u16string, false>& diags();
    static Attribute<unsigned long, false>& numLinks();
    static Attribute<unsigned long, false>& numDiags();
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API LinksOutput::Impl : public lattix::ModelElement::Impl {
public:
    class Storage;
    class BuilderImpl;
    template <class B> using BuilderBase = model::BuilderBase<LinksOutput, B>;

    static constexpr unsigned long PROPERTY_COUNT = 4;
    enum : unsigned long { LINKS = 1, DIAGS = 2, NUM_LINKS = 3, NUM_DIAGS = 4 };

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    LinksOutput This() const;

    /// The links document (JSON: Anchors, References, Traces by file).
    std::u16string const& getLinks() const { return m_Links; }
    void setLinks(std::u16string const& links);
    std::u16string const& getDiags() const { return m_Diags; }
    void setDiags(std::u16string const& diags);
    /// The references in the document.
    unsigned long getNumLinks() const { return m_NumLinks; }
    void setNumLinks(unsigned long numLinks);
    /// The diagnostics but the notes.
    unsigned long getNumDiags() const { return m_NumDiags; }
    void setNumDiags(unsigned long numDiags);

    /// A links output contains nothing.
    void cascadeCreation(BuilderImpl& builder);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Impl() override;
    lattix::meta::Class const& getMetaClass() const override;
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
    friend struct model::Properties<LinksOutput>;

    std::u16string m_Links;
    std::u16string m_Diags;
    unsigned long m_NumLinks = 0;
    unsigned long m_NumDiags = 0;
};

/// The saved old values of one links output.
class TAVRO_CLANG_API LinksOutput::Impl::Storage : public lattix::ModelElement::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;

private:
    friend struct model::Properties<LinksOutput>;

    /// Whether a value is saved for the property index (model::changed).
    bool changed(unsigned long index) const;

    std::u16string m_Links;
    std::u16string m_Diags;
    unsigned long m_NumLinks = 0;
    unsigned long m_NumDiags = 0;
};

/// The pending values of a links output builder; a value counts only when its bit is set.
class TAVRO_CLANG_API LinksOutput::Impl::BuilderImpl {
public:
    explicit BuilderImpl(lattix::ModelElement::Builder& builder) : m_builder(builder) {}
    virtual ~BuilderImpl();

    lattix::ModelElement::Builder& builder() const { return m_builder; }
    /// Whether a value is set for the property index (model::isSet).
    bool isSet(unsigned long index) const;

    void doSetLinks(std::u16string const& links) { m_Links = links; }
    void doSetLinks(std::u16string&& links) { m_Links = std::move(links); }
    std::u16string getLinks() const;
    /// The next creation moves the pending document out instead of copying it.
    void doHandOverLinks() { m_handOverLinks = true; }
    /// What a creation takes: getLinks(), moved out once after doHandOverLinks().
    std::u16string takeLinks();
    void doSetDiags(std::u16string const& diags) { m_Diags = diags; }
    std::u16string getDiags() const;
    void doSetNumLinks(unsigned long numLinks) { m_NumLinks = numLinks; }
    unsigned long getNumLinks() const;
    void doSetNumDiags(unsigned long numDiags) { m_NumDiags = numDiags; }
    unsigned long getNumDiags() const;

    /// The index of the property served, or NOT_SERVED.
    unsigned long doSetOrAdd(lattix::meta::Property const& property, lattix::Value const& value);
    unsigned long doSetOrAdd(lattix::meta::Property const& property,
                             std::unique_ptr<lattix::ModelElement::Builder>& child);

private:
    lattix::ModelElement::Builder& m_builder;
    std::u16string m_Links;
    std::u16string m_Diags;
    unsigned long m_NumLinks = 0;
    unsigned long m_NumDiags = 0;
    bool m_handOverLinks = false;
};

class TAVRO_CLANG_API LinksOutput::Builder
    : public LinksOutput::Impl::BuilderBase<LinksOutput::Builder> {
public:
    explicit Builder(lattix::Model const& model);
    /// The model is given later (setModel).
    Builder();

    lattix::meta::Class const& getMetaClass() const override;

    // Typed setters: the bit and the pending value.
    Builder& setLinks(std::u16string const& links);
    /// The document is taken over, not copied.
    Builder& setLinks(std::u16string&& links);
    /// The next creation takes the pending document over instead of copying it, and
    /// leaves the builder with an empty one: for a builder that makes one element.
    Builder& handOverLinks();
    Builder& setDiags(std::u16string const& diags);
    Builder& setNumLinks(unsigned long numLinks);
    Builder& setNumDiags(unsigned long numDiags);
};

/// The constrainables of one query over links outputs.
class TAVRO_CLANG_API LinksOutput::Constrainables : public lattix::ModelElement::Constrainables {
public:
    template <class V, bool O>
    using Attribute =
        lattix::query::ConstrainableWithAttachment<V, lattix::query::InstanceAttachment, O>;

    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);

    Attribute<std::u16string, false> links;
    Attribute<std::u16string, false> diags;
    Attribute<unsigned long, false> numLinks;
    Attribute<unsigned long, false> numDiags;
};

inline LinksOutput::Impl* LinksOutput::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline LinksOutput::Impl* LinksOutput::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang

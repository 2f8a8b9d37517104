#pragma once

// The links analysis: it owns its input and, once the service has answered, its output.

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/collections/Constrainables.hpp"
#include "tavro/internal/clang/model/ElementSkeleton.hpp"
#include "tavro/internal/clang/model/LiveHandle.hpp"

#include <lattix/Builder.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/query/Query.hpp>

#include <tavro/tooling/Records.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include <memory>
#include <utility>

namespace tavro::internal::clang {

/// A counted reference to a links analysis.
class TAVRO_CLANG_API LinksAnalysis : public Analysis {
public:
    class Impl;
    class Builder;
    class Constrainables;
    using BuilderWrapper = model::BuilderWrapper<LinksAnalysis>;

    template <class T>
    using Relation = lattix::query::ConstrainableRelationWithAttachment<
        T, lattix::query::MetaclassAttachment<LinksAnalysis>>;

    LinksAnalysis() noexcept = default;
    /// Adds a reference to the element.
    explicit LinksAnalysis(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit LinksAnalysis(lattix::ModelElement const& element) : Analysis(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// A new links analysis without input or output in the model, in a change of its own;
    /// an empty or destroyed model raises "CannotCreateWithoutModel".
    static LinksAnalysis create(lattix::Model const& model, boost::uuids::uuid const& id);

    // Query accessors: one constrainable per property, made on first use.
    static Relation<LinksInput>& input();
    static Relation<LinksOutput>& output();
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API LinksAnalysis::Impl : public Analysis::Impl {
public:
    class Storage;
    class BuilderImpl;
    template <class B> using BuilderBase = model::BuilderBase<LinksAnalysis, B>;

    static constexpr unsigned long PROPERTY_COUNT = 2;
    enum : unsigned long { INPUT = 1, OUTPUT = 2 };

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    LinksAnalysis This() const;

    /// The input; an empty handle when unset (a stored proxy is resolved once).
    LinksInput getInput() const;
    /// Set and alive; no resolution.
    bool hasInput() const { return static_cast<bool>(m_Input); }
    /// Contains the input; the previous one is uncontained, not destroyed. An input of
    /// another model raises "CannotCreateCrossModelAssociation".
    void setInput(LinksInput const& input);
    /// Stores the handle only: no announcement, no containment upkeep.
    void basicSetInput(LinksInput const& input) { m_Input = input; }
    /// A new input in this element's model, made from the wrapper's builder, then set.
    LinksInput createIntoInput(LinksInput::BuilderWrapper wrapper, boost::uuids::uuid const& id);

    /// The output of the last runAnalyses; an empty handle before the first.
    LinksOutput getOutput() const;
    bool hasOutput() const { return static_cast<bool>(m_Output); }
    void setOutput(LinksOutput const& output);
    void basicSetOutput(LinksOutput const& output) { m_Output = output; }
    LinksOutput createIntoOutput(LinksOutput::BuilderWrapper wrapper, boost::uuids::uuid const& id);

    /// Makes the children of the builder's child builders, Input first.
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
    ::tavro::tooling::VariantAnalysisInput toVariantInput() const override;
    void fromVariantOutput(::tavro::tooling::VariantAnalysisOutput const& output) override;

private:
    friend class Storage;

    // The getters may resolve or drop the stored child.
    mutable LinksInput m_Input;
    mutable LinksOutput m_Output;
};

/// The saved children of one links analysis.
class TAVRO_CLANG_API LinksAnalysis::Impl::Storage : public Analysis::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;

private:
    friend class LinksAnalysis::Impl;

    bool changed(unsigned long index) const;

    LinksInput m_Input;
    LinksOutput m_Output;
};

/// The child builders of a links analysis builder, after the analysis part; a child
/// builder counts only when its bit is set.
class TAVRO_CLANG_API LinksAnalysis::Impl::BuilderImpl : public Analysis::Impl::BuilderImpl {
public:
    explicit BuilderImpl(lattix::ModelElement::Builder& builder)
        : Analysis::Impl::BuilderImpl(builder) {}
    ~BuilderImpl() override;

    bool isSet(unsigned long index) const;

    /// Takes over the child builder; one held before is deleted.
    void doSetInput(std::unique_ptr<lattix::ModelElement::Builder> input) {
        m_Input = std::move(input);
    }
    /// The element the child builder makes; empty without one.
    LinksInput getInput() const;
    void doSetOutput(std::unique_ptr<lattix::ModelElement::Builder> output) {
        m_Output = std::move(output);
    }
    LinksOutput getOutput() const;

    /// The index of the property served, or NOT_SERVED.
    unsigned long doSetOrAdd(lattix::meta::Property const& property, lattix::Value const& value);
    unsigned long doSetOrAdd(lattix::meta::Property const& property,
                             std::unique_ptr<lattix::ModelElement::Builder>& child);

private:
    std::unique_ptr<lattix::ModelElement::Builder> m_Input;
    std::unique_ptr<lattix::ModelElement::Builder> m_Output;
};

class TAVRO_CLANG_API LinksAnalysis::Builder
    : public LinksAnalysis::Impl::BuilderBase<LinksAnalysis::Builder> {
public:
    explicit Builder(lattix::Model const& model);
    /// The model is given later (setModel).
    Builder();

    lattix::meta::Class const& getMetaClass() const override;
};

/// The constrainables of one query over links analyses.
class TAVRO_CLANG_API LinksAnalysis::Constrainables : public Analysis::Constrainables {
public:
    template <class T>
    using Relation =
        lattix::query::ConstrainableRelationWithAttachment<T, lattix::query::InstanceAttachment>;

    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);

    Relation<LinksInput> input;
    Relation<LinksOutput> output;
};

inline LinksAnalysis::Impl* LinksAnalysis::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline LinksAnalysis::Impl* LinksAnalysis::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang

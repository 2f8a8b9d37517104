#pragma once

// The trace analysis: it owns its input and, once the service has answered, its output.

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/TraceOutput.hpp"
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

/// A counted reference to a trace analysis.
class TAVRO_CLANG_API TraceAnalysis : public Analysis {
public:
    class Impl;
    class Builder;
    class Constrainables;
    using BuilderWrapper = model::BuilderWrapper<TraceAnalysis>;

    template <class T>
    using Relation = lattix::query::ConstrainableRelationWithAttachment<
        T, lattix::query::MetaclassAttachment<TraceAnalysis>>;

    TraceAnalysis() noexcept = default;
    /// Adds a reference to the element.
    explicit TraceAnalysis(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit TraceAnalysis(lattix::ModelElement const& element) : Analysis(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// A new trace analysis without input or output in the model, in a change of its own;
    /// an empty or destroyed model raises "CannotCreateWithoutModel".
    static TraceAnalysis create(lattix::Model const& model, boost::uuids::uuid const& id);

    // Query accessors: one constrainable per property, made on first use.
    static Relation<TraceOutput>& output();
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API TraceAnalysis::Impl : public Analysis::Impl {
public:
    class Storage;
    class BuilderImpl;
    template <class B> using BuilderBase = model::BuilderBase<TraceAnalysis, B>;

    static constexpr unsigned long PROPERTY_COUNT = 1;
    enum : unsigned long { OUTPUT = 1 };

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    TraceAnalysis This() const;

    /// The output of the last runAnalyses; an empty handle before the first (a stored proxy
    /// is resolved once).
    TraceOutput getOutput() const;
    /// Set and alive; no resolution.
    bool hasOutput() const { return static_cast<bool>(m_Output); }
    void setOutput(TraceOutput const& output);
    /// Stores the handle only: no announcement, no containment upkeep.
    void basicSetOutput(TraceOutput const& output) { m_Output = output; }
    /// A new output made from the wrapper's builder, then set.
    TraceOutput createIntoOutput(TraceOutput::BuilderWrapper wrapper, boost::uuids::uuid const& id);

    /// Makes the output of the builder's child builder.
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
    mutable TraceOutput m_Output;
};

/// The saved children of one trace analysis.
class TAVRO_CLANG_API TraceAnalysis::Impl::Storage : public Analysis::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;

private:
    friend class TraceAnalysis::Impl;

    bool changed(unsigned long index) const;

    TraceOutput m_Output;
};

/// The child builder of a trace analysis builder, after the analysis part; the child
/// builder counts only when its bit is set.
class TAVRO_CLANG_API TraceAnalysis::Impl::BuilderImpl : public Analysis::Impl::BuilderImpl {
public:
    explicit BuilderImpl(lattix::ModelElement::Builder& builder)
        : Analysis::Impl::BuilderImpl(builder) {}
    ~BuilderImpl() override;

    bool isSet(unsigned long index) const;

    /// Takes over the child builder; one held before is deleted.
    void doSetOutput(std::unique_ptr<lattix::ModelElement::Builder> output) {
        m_Output = std::move(output);
    }
    /// The element the child builder makes; empty without one.
    TraceOutput getOutput() const;

    /// The index of the property served, or NOT_SERVED.
    unsigned long doSetOrAdd(lattix::meta::Property const& property, lattix::Value const& value);
    unsigned long doSetOrAdd(lattix::meta::Property const& property,
                             std::unique_ptr<lattix::ModelElement::Builder>& child);

private:
    std::unique_ptr<lattix::ModelElement::Builder> m_Output;
};

class TAVRO_CLANG_API TraceAnalysis::Builder
    : public TraceAnalysis::Impl::BuilderBase<TraceAnalysis::Builder> {
public:
    explicit Builder(lattix::Model const& model);
    /// The model is given later (setModel).
    Builder();

    lattix::meta::Class const& getMetaClass() const override;
};

/// The constrainables of one query over trace analyses.
class TAVRO_CLANG_API TraceAnalysis::Constrainables : public Analysis::Constrainables {
public:
    template <class T>
    using Relation =
        lattix::query::ConstrainableRelationWithAttachment<T, lattix::query::InstanceAttachment>;

    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);

    Relation<TraceOutput> output;
};

inline TraceAnalysis::Impl* TraceAnalysis::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline TraceAnalysis::Impl* TraceAnalysis::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang

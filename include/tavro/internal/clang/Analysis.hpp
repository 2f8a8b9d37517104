#pragma once

// The abstract base of the analyses: it names one analysis that the clang service runs and
// adds the two operations that turn it into the service's input and take the service's
// output back.

#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/collections/Constrainables.hpp"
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
#include <vector>

namespace tavro::internal::clang {

class CompileCommand;

/// A counted reference to an analysis; made only from an element of a subclass.
class TAVRO_CLANG_API Analysis : public lattix::ModelElement {
public:
    class Impl;
    class Constrainables;

    Analysis() noexcept = default;
    /// Adds a reference to the element.
    explicit Analysis(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit Analysis(lattix::ModelElement const& element) : lattix::ModelElement(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// Runs the analyses over the commands in one call of the clang service and stores in
    /// each analysis a new output (the previous one stays in the model, uncontained). Raises
    /// "InvalidValue" for an empty or dead handle or a links analysis without input, before
    /// anything happens; "ClangUnavailable" without a service; "LLVMException" when the
    /// service fails. A failing analysis and the later ones keep their previous outputs.
    static void runAnalyses(std::vector<CompileCommand> const& aCommands,
                            std::vector<Analysis> const& aAnalyses);
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API Analysis::Impl : public lattix::ModelElement::Impl {
public:
    class Storage;
    class BuilderImpl;

    static constexpr unsigned long PROPERTY_COUNT = 0;

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    Analysis This() const;

    /// Nothing to contain at this level.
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
    /// The service's input for this analysis.
    virtual ::tavro::tooling::VariantAnalysisInput toVariantInput() const = 0;
    /// Stores the service's output for this analysis.
    virtual void fromVariantOutput(::tavro::tooling::VariantAnalysisOutput const& output) = 0;
};

/// The old-value store; nothing of its own, the base of the subclasses' stores.
class TAVRO_CLANG_API Analysis::Impl::Storage : public lattix::ModelElement::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;
};

/// The analysis part of a subclass's builder: the back reference only.
class TAVRO_CLANG_API Analysis::Impl::BuilderImpl {
public:
    explicit BuilderImpl(lattix::ModelElement::Builder& builder) : m_builder(builder) {}
    virtual ~BuilderImpl();

    lattix::ModelElement::Builder& builder() const { return m_builder; }

    /// Always NOT_SERVED.
    unsigned long doSetOrAdd(lattix::meta::Property const& property, lattix::Value const& value);
    unsigned long doSetOrAdd(lattix::meta::Property const& property,
                             std::unique_ptr<lattix::ModelElement::Builder>& child);

private:
    lattix::ModelElement::Builder& m_builder;
};

/// The constrainables of one query over analyses: the base alone.
class TAVRO_CLANG_API Analysis::Constrainables : public lattix::ModelElement::Constrainables {
public:
    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);
};

inline Analysis::Impl* Analysis::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline Analysis::Impl* Analysis::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang

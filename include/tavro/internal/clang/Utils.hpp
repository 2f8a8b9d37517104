#pragma once

// The class that names the tooling helpers; its elements hold nothing.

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
#include <utility>

namespace tavro::internal::clang {

/// A counted reference to a utils element.
class TAVRO_CLANG_API Utils : public lattix::ModelElement {
public:
    class Impl;
    class Builder;
    class Constrainables;
    using BuilderWrapper = model::BuilderWrapper<Utils>;

    Utils() noexcept = default;
    /// Adds a reference to the element.
    explicit Utils(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit Utils(lattix::ModelElement const& element) : lattix::ModelElement(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// A new element in the model, in a change of its own; an empty or
    /// destroyed model raises "CannotCreateWithoutModel".
    static Utils create(lattix::Model const& model, boost::uuids::uuid const& id);
    /// Whether the clang service can be obtained, i.e. whether runAnalyses and runFormat can
    /// work; raises nothing.
    static bool isClangToolingAvailable();
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API Utils::Impl : public lattix::ModelElement::Impl {
public:
    class Storage;
    class BuilderImpl;
    template <class B> using BuilderBase = model::BuilderBase<Utils, B>;

    static constexpr unsigned long PROPERTY_COUNT = 0;

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    Utils This() const;

    /// Nothing to contain.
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
};

/// The old-value store; nothing of its own.
class TAVRO_CLANG_API Utils::Impl::Storage : public lattix::ModelElement::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;
};

/// The builder's own part: the back reference only.
class TAVRO_CLANG_API Utils::Impl::BuilderImpl {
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

class TAVRO_CLANG_API Utils::Builder : public Utils::Impl::BuilderBase<Utils::Builder> {
public:
    explicit Builder(lattix::Model const& model);
    /// The model is given later (setModel).
    Builder();

    lattix::meta::Class const& getMetaClass() const override;
};

/// The constrainables of one query over utils elements: the base alone.
class TAVRO_CLANG_API Utils::Constrainables : public lattix::ModelElement::Constrainables {
public:
    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);
};

inline Utils::Impl* Utils::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline Utils::Impl* Utils::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang

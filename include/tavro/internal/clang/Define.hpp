#pragma once

// One define of a compile command: a key with an optional value.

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

/// A counted reference to a define.
class TAVRO_CLANG_API Define : public lattix::ModelElement {
public:
    class Impl;
    class Builder;
    class Constrainables;
    using BuilderWrapper = model::BuilderWrapper<Define>;

    template <class V, bool O>
    using Attribute =
        lattix::query::ConstrainableWithAttachment<V, lattix::query::MetaclassAttachment<Define>,
                                                   O>;

    Define() noexcept = default;
    /// Adds a reference to the element.
    explicit Define(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit Define(lattix::ModelElement const& element) : lattix::ModelElement(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// A new define with its initial values in the model, in a change of its own; an
    /// empty or destroyed model raises "CannotCreateWithoutModel".
    static Define create(lattix::Model const& model, boost::uuids::uuid const& id);

    // Query accessors: one constrainable per property, made on first use.
    static Attribute<std::u16string, false>& key();
    static Attribute<std::u16string, true>& value();
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API Define::Impl : public lattix::ModelElement::Impl {
public:
    class Storage;
    class BuilderImpl;
    template <class B> using BuilderBase = model::BuilderBase<Define, B>;

    static constexpr unsigned long PROPERTY_COUNT = 2;
    enum : unsigned long { KEY = 1, VALUE = 2 };

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    Define This() const;

    std::u16string const& getKey() const { return m_Key; }
    void setKey(std::u16string const& key);
    boost::optional<std::u16string> const& getValue() const { return m_Value; }
    /// An unset optional clears the value.
    void setValue(boost::optional<std::u16string> const& value);

    /// A define contains nothing.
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
    std::u16string m_Key;
    boost::optional<std::u16string> m_Value;
};

/// The saved old values of one define.
class TAVRO_CLANG_API Define::Impl::Storage : public lattix::ModelElement::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;

private:
    friend class Define::Impl;

    bool changed(unsigned long index) const;

    std::u16string m_Key;
    boost::optional<std::u16string> m_Value;
};

/// The pending values of a define builder; a value counts only when its bit is set.
class TAVRO_CLANG_API Define::Impl::BuilderImpl {
public:
    explicit BuilderImpl(lattix::ModelElement::Builder& builder) : m_builder(builder) {}
    virtual ~BuilderImpl();

    lattix::ModelElement::Builder& builder() const { return m_builder; }
    bool isSet(unsigned long index) const;

    void doSetKey(std::u16string const& key) { m_Key = key; }
    std::u16string getKey() const;
    void doSetValue(boost::optional<std::u16string> const& value) { m_Value = value; }
    boost::optional<std::u16string> getValue() const;

    /// The index of the property served, or NOT_SERVED.
    unsigned long doSetOrAdd(lattix::meta::Property const& property, lattix::Value const& value);
    unsigned long doSetOrAdd(lattix::meta::Property const& property,
                             std::unique_ptr<lattix::ModelElement::Builder>& child);

private:
    lattix::ModelElement::Builder& m_builder;
    std::u16string m_Key;
    boost::optional<std::u16string> m_Value;
};

class TAVRO_CLANG_API Define::Builder : public Define::Impl::BuilderBase<Define::Builder> {
public:
    explicit Builder(lattix::Model const& model);
    /// The model is given later (setModel).
    Builder();

    lattix::meta::Class const& getMetaClass() const override;

    // Typed setters: the bit and the pending value.
    Builder& setKey(std::u16string const& key);
    Builder& setValue(boost::optional<std::u16string> const& value);
};

/// The constrainables of one query over defines.
class TAVRO_CLANG_API Define::Constrainables : public lattix::ModelElement::Constrainables {
public:
    template <class V, bool O>
    using Attribute =
        lattix::query::ConstrainableWithAttachment<V, lattix::query::InstanceAttachment, O>;

    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);

    Attribute<std::u16string, false> key;
    Attribute<std::u16string, true> value;
};

inline Define::Impl* Define::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline Define::Impl* Define::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang

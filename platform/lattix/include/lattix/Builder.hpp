#pragma once

// Element builders and the orchestrator that creates a tree of them.

#include "lattix/ModelElement.hpp"

#include <boost/dynamic_bitset.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <memory>

namespace lattix {

/// Collects initial values of one element and creates it.
class LATTIX_API ModelElement::Builder {
public:
    class Orchestrator;

    Builder(Model const& model, std::size_t bits);
    explicit Builder(std::size_t bits);
    Builder(Builder const&) = delete;
    Builder& operator=(Builder const&) = delete;

    // Virtual slots, in order.
    virtual ~Builder();
    virtual meta::Class const& getMetaClass() const = 0;
    /// Base: throws NoSuchProperty.
    virtual void setOrAdd(meta::Property const& property, Value const& value);
    /// Base: throws NoSuchProperty and leaves the builder with the caller.
    virtual void setOrAdd(meta::Property const& property, std::unique_ptr<Builder>& child);
    virtual ModelElement doCreate(bool flag, boost::uuids::uuid const& id) = 0;

    void setModel(Model const& model) { m_model = model; }
    Model const& getModel() const { return m_model; }
    /// One bit per property index that has been set.
    boost::dynamic_bitset<>& setBits() { return m_bits; }
    Orchestrator* activeOrchestrator() const { return m_orchestrator; }

    /// doCreate(false, id), the result recorded in the active orchestrator.
    ModelElement create(boost::uuids::uuid const& id);

private:
    friend class Orchestrator;

    Model m_model;
    boost::dynamic_bitset<> m_bits;
    Orchestrator* m_orchestrator = nullptr;
};

/// Creates a builder tree in one transaction of the root builder's model.
class LATTIX_API ModelElement::Builder::Orchestrator {
public:
    /// Becomes root's active orchestrator and opens a transaction; no model: NoModel.
    explicit Orchestrator(Builder& root);
    Orchestrator(Orchestrator const&) = delete;
    Orchestrator& operator=(Orchestrator const&) = delete;
    /// Restores every touched builder's active orchestrator; aborts unless committed.
    ~Orchestrator();

    /// The child gets this orchestrator and, lacking one, the root's model.
    void addBuilder(Builder& builder);
    void addBuilder(Builder* builder);

    /// The element made for builder in this orchestration, else empty.
    ModelElement getCreatedElement(Builder const& builder) const;
    void recordCreated(Builder const& builder, ModelElement const& element);
    /// Drops the record of a deleted element.
    void forget(ModelElement::Impl const* element);

    void commit();

private:
    struct State;
    State* m_state;
};

} // namespace lattix

#pragma once

// The parts every element class shares, whatever its properties: the builder base that
// joins the framework's builder to the class's pending state and runs a creation, and the
// wrapper that hands a builder to a createInto operation. An element class X supplies
// X::Impl (with PROPERTY_COUNT, the constructor from its BuilderImpl and cascadeCreation)
// and X::Impl::BuilderImpl (with the two doSetOrAdd); everything here is the same for all.
//
// Every element unit model/X.cpp has the same sections in the same order: the table of own
// properties (PROPERTIES, in index order, with indexOf and propertyAt); the handle (metaClass,
// Uuid, create, query accessors); Impl construction; typed accessors and createInto; the
// virtual slots in slot order; Storage; the builders; Constrainables. Each switch over a
// property has one case per own property, in index order, and a default that goes to the
// base. The public header declares the virtual slots in the same order.
//
// Each destructor first stores REFCOUNT_DELETING into the reference count and issues a
// full fence: the owned collections are torn down after the body, and a reference taken
// and dropped on the element meanwhile (by inverse or containment upkeep) must not bring
// the count to zero a second time. The base destructor stores the marker too, but only
// once the members are gone; the fence orders the store before the teardown for whatever
// else reaches the element.

#include "tavro/internal/clang/Export.hpp"

#include <lattix/Builder.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/Handles.hpp>

#include <boost/uuid/uuid.hpp>

#include <memory>

namespace tavro::internal::clang::model {

/// Returned by doSetOrAdd for a property the class does not serve.
constexpr unsigned long NOT_SERVED = ~0UL;

/// The argument of a createInto operation that makes an X child: the builder to use, owned
/// by the caller for the call.
template <class X> class BuilderWrapper {
public:
    explicit BuilderWrapper(lattix::ModelElement::Builder& builder) : m_builder(&builder) {}

    lattix::ModelElement::Builder& builder() const { return *m_builder; }

private:
    lattix::ModelElement::Builder* m_builder;
};

/// The builder of the concrete class X, B being X::Builder: the framework's builder first,
/// then the class's pending state.
template <class X, class B>
class TAVRO_CLANG_API BuilderBase : public lattix::ModelElement::Builder,
                                    protected X::Impl::BuilderImpl {
public:
    using Pending = typename X::Impl::BuilderImpl;
    /// One set bit per property index; bit 0 is never used.
    static constexpr std::size_t BITS = X::Impl::PROPERTY_COUNT + 1;

    explicit BuilderBase(lattix::Model const& model)
        : lattix::ModelElement::Builder(model, BITS),
          Pending(static_cast<lattix::ModelElement::Builder&>(*this)) {}
    BuilderBase()
        : lattix::ModelElement::Builder(BITS),
          Pending(static_cast<lattix::ModelElement::Builder&>(*this)) {}

    // Virtual slots, in order.
    ~BuilderBase() override = default;

    /// The class's part first; what it does not serve goes to the framework's base.
    void setOrAdd(lattix::meta::Property const& property, lattix::Value const& value) override {
        unsigned long const index = Pending::doSetOrAdd(property, value);
        if (index == NOT_SERVED) {
            lattix::ModelElement::Builder::setOrAdd(property, value);
            return;
        }
        setBits().set(index);
    }

    void setOrAdd(lattix::meta::Property const& property,
                  std::unique_ptr<lattix::ModelElement::Builder>& child) override {
        unsigned long const index = Pending::doSetOrAdd(property, child);
        if (index == NOT_SERVED) {
            lattix::ModelElement::Builder::setOrAdd(property, child);
            return;
        }
        setBits().set(index);
    }

    /// Within a creation under way a builder yields one element; otherwise the creation is
    /// its own, under an orchestrator of this builder. A set flag makes the element without
    /// announcing it and without its children.
    lattix::ModelElement doCreate(bool flag, boost::uuids::uuid const& id) override {
        if (Orchestrator* const active = activeOrchestrator()) {
            lattix::ModelElement made = active->getCreatedElement(*this);
            if (made)
                return made;
            return make(flag, id);
        }
        Orchestrator orchestrator(*this);
        lattix::ModelElement made = make(flag, id);
        orchestrator.commit();
        return made;
    }

protected:
    /// The typed setters of X::Builder: the bit, then the pending value.
    void markSet(unsigned long index) { setBits().set(index); }

private:
    lattix::ModelElement make(bool flag, boost::uuids::uuid const& id) {
        X made(new typename X::Impl(static_cast<Pending&>(*this), id));
        if (!flag) {
            made->notifyCreated();
            made->cascadeCreation(static_cast<Pending&>(*this));
        }
        return made;
    }
};

} // namespace tavro::internal::clang::model

#pragma once

// A small element class for the collection tests, built the way the framework expects
// generated classes: a handle over a ModelElement::Impl subclass that owns its collections,
// answers reflection for its own properties and routes inverse upkeep to them.
//
//   test.Base      Node:  Children (containment, ordered), Refs (ordered, opposite Back),
//                         Plain (ordered, no upkeep), Back (single reference)
//   test.Derived   a subclass of test.Base (same implementation class)
//   test.Unrelated a class that does not conform to test.Base

#include "tavro/internal/clang/collections/ElementSequence.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/ReferenceCollection.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/meta/Impl.hpp>
#include <lattix/test/Hooks.hpp>

#include <boost/uuid/uuid.hpp>

#include <string>

namespace fixture {

struct Meta {
    lattix::meta::Class base;
    lattix::meta::Class derived;
    lattix::meta::Class unrelated;
    lattix::meta::Property children;
    lattix::meta::Property refs;
    lattix::meta::Property plain;
    lattix::meta::Property back;
    lattix::meta::Property uniqueRefs;
    lattix::meta::Property restricted; ///< refuses proxies into other models
};

inline Meta const& meta() {
    static Meta const m = [] {
        using lattix::test::makeClass;
        using lattix::test::makeProperty;
        using lattix::test::PropertyOptions;
        Meta r;
        r.base = makeClass("test.Base", lattix::ModelElement::metaClass());
        r.derived = makeClass("test.Derived", r.base);
        r.unrelated = makeClass("test.Unrelated", lattix::ModelElement::metaClass());
        PropertyOptions many;
        many.ordered = true;
        PropertyOptions contained = many;
        contained.composite = true;
        PropertyOptions single;
        single.upper = 1;
        PropertyOptions unique = many;
        unique.unique = true;
        r.children = makeProperty(r.base, u"Children", r.base, contained);
        r.refs = makeProperty(r.base, u"Refs", r.base, many);
        r.plain = makeProperty(r.base, u"Plain", r.base, many);
        r.back = makeProperty(r.base, u"Back", r.base, single);
        r.uniqueRefs = makeProperty(r.base, u"UniqueRefs", r.base, unique);
        PropertyOptions restricted;
        restricted.crossModel = true;
        r.restricted = makeProperty(r.base, u"Restricted", r.base, restricted);
        return r;
    }();
    return m;
}

class Node : public lattix::ModelElement {
public:
    class Impl;

    Node() = default;
    explicit Node(lattix::ModelElement::Impl* impl) : lattix::ModelElement(impl) {}

    static lattix::meta::Class const& metaClass() { return meta().base; }

    /// A new element of `cls` (test.Base by default) in `model`.
    static Node create(lattix::Model const& model, lattix::meta::Class const& cls = meta().base);

    Impl* impl() const;
};

class Node::Impl : public lattix::ModelElement::Impl {
public:
    Impl(lattix::Model const& model, lattix::meta::Class const& cls)
        : lattix::ModelElement::Impl(model, boost::uuids::uuid()), m_class(cls) {}

    lattix::meta::Class const& getMetaClass() const override { return m_class; }

    lattix::Value getPropertyValue(P property, Tag tag) const override {
        if (property == meta().back) {
            return tavro::internal::clang::values::makeSingle<Node>(meta().base, back);
        }
        if (lattix::ReferenceCollection const* c = collectionFor(property)) {
            lattix::Value v{lattix::ValueMeta(property)};
            v.payload = static_cast<lattix::AbstractOwnedCollection*>(
                const_cast<lattix::ReferenceCollection*>(c));
            return v;
        }
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    }

    /// The other end of Refs is Back; the collections change only through the raw entry points.
    void inverseAdd(E element, P property) override {
        if (property == meta().back) {
            back = asNode(element);
        } else if (lattix::ReferenceCollection* c = collectionFor(property)) {
            _basicAdd(c, element);
        } else {
            lattix::ModelElement::Impl::inverseAdd(element, property);
        }
    }

    void inverseRemove(E element, P property) override {
        if (property == meta().back) {
            if (back == element)
                back = Node();
        } else if (lattix::ReferenceCollection* c = collectionFor(property)) {
            _basicRemove(c, element);
        } else {
            lattix::ModelElement::Impl::inverseRemove(element, property);
        }
    }

    /// Children die before their container.
    void doDestroy(bool a, bool b) override {
        for (Node const& child : children.getValues()) {
            if (child)
                child.getImpl()->destroyRecursively(a, false, b);
        }
        lattix::ModelElement::Impl::doDestroy(a, b);
    }

    /// Drops every handle this element holds, so that reference cycles end with the test.
    void unlink() {
        children.basicClear();
        refs.basicClear();
        plain.basicClear();
        back = Node();
    }

    static Node asNode(lattix::ModelElement const& e) { return Node(e.getImpl()); }

    lattix::ElementSequence<Node> children{this, false, meta().children.getImpl(), nullptr};
    lattix::ElementSequence<Node> refs{this, false, meta().refs.getImpl(), meta().back.getImpl()};
    lattix::ElementSequence<Node> plain{this, false, meta().plain.getImpl(), nullptr};
    Node back;

private:
    lattix::ReferenceCollection* collectionFor(lattix::meta::Property const& property) const {
        auto* self = const_cast<Impl*>(this);
        if (property == meta().children)
            return &self->children;
        if (property == meta().refs)
            return &self->refs;
        if (property == meta().plain)
            return &self->plain;
        return nullptr;
    }

    lattix::meta::Class m_class;
};

inline Node Node::create(lattix::Model const& model, lattix::meta::Class const& cls) {
    return Node(new Impl(model, cls));
}

inline Node::Impl* Node::impl() const {
    return static_cast<Impl*>(getImpl());
}

} // namespace fixture

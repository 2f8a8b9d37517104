#pragma once

// Shared pieces of the factory and invoker tests: a small element class with a builder and
// properties with chosen flags; messages are checked with the value tests' helpers.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tests/values/ValuesTestSupport.hpp"

#include <lattix/Builder.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/meta/Impl.hpp>
#include <lattix/test/Hooks.hpp>

#include <boost/uuid/uuid.hpp>

namespace factories_test {

inline tavro::internal::clang::MetaPackageClangbridge_lattix& meta() {
    return *tavro::internal::clang::MetaPackageClangbridge_lattix::getInstance();
}

/// A plain element class outside the package, with a builder.
class Item : public lattix::ModelElement {
public:
    class Impl;
    class Builder;

    Item() = default;
    explicit Item(lattix::ModelElement::Impl* impl) : lattix::ModelElement(impl) {}

    static lattix::meta::Class const& metaClass() {
        static lattix::meta::Class const cls = lattix::test::makeClass("test.factories.Item");
        return cls;
    }
    static Item create(lattix::Model const& model);
};

class Item::Impl : public lattix::ModelElement::Impl {
public:
    Impl(lattix::Model const& model, boost::uuids::uuid const& id)
        : lattix::ModelElement::Impl(model, id) {}
    Impl(lattix::ModelElement::Builder& builder, boost::uuids::uuid const& id)
        : lattix::ModelElement::Impl(builder, id) {}

    lattix::meta::Class const& getMetaClass() const override { return Item::metaClass(); }
};

class Item::Builder : public lattix::ModelElement::Builder {
public:
    explicit Builder(lattix::Model const& model) : lattix::ModelElement::Builder(model, 1) {}

    lattix::meta::Class const& getMetaClass() const override { return Item::metaClass(); }
    lattix::ModelElement doCreate(bool, boost::uuids::uuid const& id) override {
        return Item(new Impl(*this, id));
    }
};

inline Item Item::create(lattix::Model const& model) {
    return Item(new Impl(model, boost::uuids::uuid()));
}

/// A new multi-valued property of `type` on a class of its own, with these flags.
inline lattix::meta::Property manyProperty(lattix::meta::Type const& type, bool ordered,
                                           bool unique) {
    static lattix::meta::Class const owner = lattix::test::makeClass("test.factories.Owner");
    lattix::test::PropertyOptions options;
    options.ordered = ordered;
    options.unique = unique;
    return lattix::test::makeProperty(owner, u"Values", type, options);
}

using tavro_test::expectMessage;
using tavro_test::LATTIX_MESSAGES;
using values_test::narrow;

} // namespace factories_test

// Query constrainables: what they hold, their attachments, and their hold on the property.

#include "tavro/internal/clang/collections/Constrainables.hpp"
#include "tests/collections/Fixture.hpp"

#include <lattix/query/Query.hpp>
#include <lattix/test/Hooks.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace fixture {
namespace {

using lattix::query::AbstractConstrainable;
using lattix::query::ConstrainableRelationWithAttachment;
using lattix::query::ConstrainableWithAttachment;
using lattix::query::InstanceAttachment;
using lattix::query::MetaclassAttachment;

using Attribute = ConstrainableWithAttachment<std::u16string, MetaclassAttachment<Node>, false>;
using OptionalAttribute =
    ConstrainableWithAttachment<std::u16string, MetaclassAttachment<Node>, true>;
using Relation = ConstrainableRelationWithAttachment<Node, InstanceAttachment>;

// The tests below destroy an attribute through this base, so the inheritance is fixed at compile
// time.
static_assert(std::is_base_of_v<
              AbstractConstrainable<std::u16string, MetaclassAttachment<Node>, false>, Attribute>);
static_assert(std::is_base_of_v<AbstractConstrainable<Node, InstanceAttachment, false>, Relation>);
// An attribute cannot be copied, which is why the accessors below hand out references.
static_assert(!std::is_copy_constructible_v<Attribute>);
static_assert(OptionalAttribute::optional && !Attribute::optional);

/// The accessor form: one object per property, made on the first call.
Attribute const& childrenConstrainable() {
    // The static lives until the program ends, and so does its hold on the property, whichever
    // test made the first call.
    static Attribute const constrainable(MetaclassAttachment<Node>(), meta().children);
    return constrainable;
}

// A function of its own is needed because a static belongs to its function: a shared one taking
// the property as a parameter would keep the first property it was given.
Attribute const& refsConstrainable() {
    static Attribute const constrainable(MetaclassAttachment<Node>(), meta().refs);
    return constrainable;
}

TEST(Constrainables, HoldTheirPropertyUntilDestroyed) {
    // The accessors never touch `plain`, so their lasting objects cannot disturb this count.
    lattix::meta::Property const& property = meta().plain;
    // Read instead of assumed, because the metadata and others may already hold references; only
    // the differences matter.
    std::int32_t const baseline = lattix::test::refCount(property);
    auto attribute = std::make_unique<OptionalAttribute>(MetaclassAttachment<Node>(), property);
    EXPECT_EQ(attribute->getProperty(), property);
    // Exactly one more reference: a second one would show a leaked copy, none would show that the
    // property is merely borrowed.
    EXPECT_EQ(lattix::test::refCount(property), baseline + 1);
    // Destroyed through the base, as the framework destroys them.
    std::unique_ptr<AbstractConstrainable<std::u16string, MetaclassAttachment<Node>, true>> base =
        std::move(attribute);
    // The count falls back only if destruction through the base reaches the member that holds the
    // property.
    base.reset();
    EXPECT_EQ(lattix::test::refCount(property), baseline);

    // An empty slot gives an empty property, destroyed without releasing anything.
    Attribute const empty{MetaclassAttachment<Node>(), lattix::meta::Property()};
    EXPECT_EQ(empty.getProperty().getImpl(), nullptr);
}

TEST(Constrainables, AttachToAQuerysConstrainables) {
    lattix::query::AbstractQuery query;
    // `owner` refers to `query` and `relation` to `owner`, so they are declared in that order and
    // destroyed in reverse.
    lattix::ModelElement::Constrainables owner(query, meta().base,
                                               lattix::query::INCLUDE_SUBCLASSES);
    Relation const relation(InstanceAttachment(owner), meta().children);
    // Addresses are compared, not values, to show that the attachment refers to the caller's own
    // objects and did not copy them.
    EXPECT_EQ(&relation.getAttachment().getConstrainables(), &owner);
    EXPECT_EQ(&relation.getAttachment().getConstrainables().getQuery(), &query);
    EXPECT_EQ(relation.getProperty(), meta().children);
}

TEST(Constrainables, AccessorsGiveOneObjectPerProperty) {
    // Equal addresses on repeated calls prove that the second call makes no new object.
    EXPECT_EQ(&childrenConstrainable(), &childrenConstrainable());
    // Together with the property checks below, this rules out both accessors sharing one object.
    EXPECT_NE(&childrenConstrainable(), &refsConstrainable());
    EXPECT_EQ(childrenConstrainable().getProperty(), meta().children);
    EXPECT_EQ(refsConstrainable().getProperty(), meta().refs);
}

} // namespace
} // namespace fixture

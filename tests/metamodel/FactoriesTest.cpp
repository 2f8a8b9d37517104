// The collection and builder factories: what each builds for a property's flags, that every
// call builds a fresh empty collection, and what the weave registers for the package's types.

#include "tavro/internal/clang/metamodel/Factories.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceOutput.hpp"
#include "tests/metamodel/FactorySupport.hpp"

#include <lattix/meta/MetaRegistry.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace factories_test;
namespace clang = tavro::internal::clang;
using lattix::AbstractOwnedCollection;
using lattix::meta::MetaRegistry;

/// The factory registered for V's type builds V's sequence for an ordered property and V's
/// set for another; the type has no builder factory.
template <class V> void expectPrimitiveFactory(lattix::meta::Type const& type) {
    // The helper runs for several types in one test, so the type's name has to appear in a failure
    // message.
    SCOPED_TRACE(narrow(type->getQualifiedName()));
    MetaRegistry& registry = MetaRegistry::getInstance();
    EXPECT_EQ(registry.getBuilderFactory(type), nullptr);
    MetaRegistry::CollectionFactory const factory = registry.getCollectionFactory(type);
    // A failed ASSERT returns from this helper only, so the caller still goes on to check its
    // remaining types.
    ASSERT_NE(factory, nullptr);
    // The factory hands back a raw pointer, which the unique_ptr takes over. An empty owner is
    // enough here, because only the dynamic type of the result is examined.
    std::unique_ptr<AbstractOwnedCollection> ordered(
        factory(lattix::ModelElement(), manyProperty(type, true, false)));
    EXPECT_NE(dynamic_cast<lattix::PrimitiveSequence<V>*>(ordered.get()), nullptr);
    std::unique_ptr<AbstractOwnedCollection> unordered(
        factory(lattix::ModelElement(), manyProperty(type, false, false)));
    EXPECT_NE(dynamic_cast<lattix::PrimitiveSet<V>*>(unordered.get()), nullptr);
}

TEST(RegisteredFactoriesTest, ValueTypesGetTheirPrimitiveCollectionFactoryAndNoBuilder) {
    expectPrimitiveFactory<clang::CodeLocation>(meta().tavro_internal_clang_CodeLocation);
    expectPrimitiveFactory<clang::CodeLocationPair>(meta().tavro_internal_clang_CodeLocationPair);
    expectPrimitiveFactory<clang::UnalignedCodeLocation>(
        meta().tavro_internal_clang_UnalignedCodeLocation);
    expectPrimitiveFactory<clang::LanguageStandard>(meta().tavro_internal_clang_LanguageStandard);
    expectPrimitiveFactory<clang::TraceLinkSupport>(meta().tavro_internal_clang_TraceLinkSupport);

    MetaRegistry& registry = MetaRegistry::getInstance();
    // The explicit conversions give the braced list a single element type, so one loop can cover
    // both opaque types.
    for (lattix::meta::Type const& opaque :
         {lattix::meta::Type(meta().tavro_internal_clang_VariantAnalysisInput),
          lattix::meta::Type(meta().tavro_internal_clang_VariantAnalysisOutput)}) {
        // Unlike the value types above, an opaque type has no collection factory either, so a
        // caller has to expect null from both lookups.
        EXPECT_EQ(registry.getCollectionFactory(opaque), nullptr);
        EXPECT_EQ(registry.getBuilderFactory(opaque), nullptr);
    }
}

TEST(PrimitiveCollectionFactoryTest, OrderedGivesASequenceWithTheUniqueFlagElseASet) {
    lattix::meta::Type const type = meta().tavro_internal_clang_UnalignedCodeLocation;
    MetaRegistry::CollectionFactory const factory =
        MetaRegistry::getInstance().getCollectionFactory(type);
    ASSERT_NE(factory, nullptr);
    using Location = clang::UnalignedCodeLocation;
    // One value serves for both additions below, which makes the second one a true duplicate.
    Location const location = [] {
        Location l{};
        l.setLine(3);
        return l;
    }();

    // The first two fields are the property's flags; the last two are what the factory's
    // collection must show for them.
    struct Row {
        bool ordered;
        bool unique;
        bool sequence;
        std::uint64_t sizeAfterTwoAdds;
    };
    Row const rows[] = {
        {true, false, true, 2},   // a sequence that keeps duplicates
        {true, true, true, 1},    // a unique sequence refuses the second
        {false, false, false, 1}, // a set, whatever the unique flag
        {false, true, false, 1},
    };
    lattix::Model const model = lattix::Model::create(u"factories");
    Item const owner = Item::create(model);
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.ordered ? "ordered" : "unordered") +
                     (row.unique ? " unique" : " not unique"));
        // Each row needs a property of its own, since the flags are given when the property is
        // made and the factory gets them only through it.
        lattix::meta::Property const property = manyProperty(type, row.ordered, row.unique);
        std::unique_ptr<AbstractOwnedCollection> made(factory(owner, property));
        // The common base gives kind and size for both shapes, so these checks need no branch.
        auto* const values = dynamic_cast<lattix::AbstractPrimitiveCollection*>(made.get());
        ASSERT_NE(values, nullptr);
        // The kind is 1 for a sequence and 0 for a set.
        EXPECT_EQ(values->getKind(), row.sequence ? 1 : 0);
        auto* const sequence = dynamic_cast<lattix::PrimitiveSequence<Location>*>(made.get());
        auto* const set = dynamic_cast<lattix::PrimitiveSet<Location>*>(made.get());
        // Together these two checks require exactly one of the casts to succeed, and the right one
        // for the row.
        EXPECT_EQ(sequence != nullptr, row.sequence);
        EXPECT_EQ(set != nullptr, !row.sequence);
        // For the row ordered and unique, isUnique is true and the second push_back leaves the
        // size at 1. With unique off, the same two calls give 2.
        if (sequence) {
            EXPECT_EQ(sequence->isUnique(), row.unique);
            EXPECT_NE(sequence->getGenericInterface(), nullptr);
            sequence->push_back(location);
            sequence->push_back(location);
        } else if (set) {
            // A set has no unique flag to check; inserting the same value twice leaves one entry
            // in both unordered rows.
            set->insert(location);
            set->insert(location);
        }
        EXPECT_EQ(values->size(), row.sizeAfterTwoAdds);
    }
}

TEST(PrimitiveCollectionFactoryTest, EachCallBuildsAFreshEmptyCollectionOfItsOwnerAndProperty) {
    lattix::meta::Type const type = meta().tavro_internal_clang_LanguageStandard;
    MetaRegistry::CollectionFactory const factory =
        MetaRegistry::getInstance().getCollectionFactory(type);
    ASSERT_NE(factory, nullptr);
    lattix::Model const model = lattix::Model::create(u"factories");
    Item const owner = Item::create(model);
    // Sequence and set are different classes, so freshness is checked for each of them.
    for (bool ordered : {true, false}) {
        SCOPED_TRACE(ordered ? "ordered" : "unordered");
        lattix::meta::Property const property = manyProperty(type, ordered, false);
        // Both collections are alive at the same time. If the first were destroyed before the
        // second was built, an address could be reused and the comparison below would prove
        // nothing.
        std::unique_ptr<AbstractOwnedCollection> first(factory(owner, property));
        std::unique_ptr<AbstractOwnedCollection> second(factory(owner, property));
        EXPECT_NE(first.get(), second.get());
        for (AbstractOwnedCollection const* c : {first.get(), second.get()}) {
            EXPECT_TRUE(c->empty());
            // The collection reports its owner as an impl pointer, not as a handle, hence getImpl
            // on the expected side.
            EXPECT_EQ(c->getOwner(), owner.getImpl());
            EXPECT_EQ(c->getCollectionProperty(), property);
        }
        // An empty owner handle is valid input: the collection is still built and reports a null
        // owner.
        std::unique_ptr<AbstractOwnedCollection> ownerless(
            factory(lattix::ModelElement(), property));
        EXPECT_EQ(ownerless->getOwner(), nullptr);
        EXPECT_TRUE(ownerless->empty());
    }
}

TEST(ElementCollectionFactoryTest, OrderedGivesASequenceWithTheUniqueFlagElseASet) {
    // Adds the containment flag to the cases of the primitive test, because for elements it limits
    // duplicates independently of the unique flag.
    struct Row {
        bool ordered;
        bool unique;
        bool composite;
        std::size_t sizeAfterTwoAdds;
    };
    Row const rows[] = {
        {true, false, false, 2},  // a plain reference sequence keeps the element twice
        {true, true, false, 1},   // a unique one ignores the second insertion
        {true, false, true, 1},   // a containment never holds an element twice
        {false, false, false, 1}, // a set, whatever the unique flag
        {false, true, false, 1},
    };
    // The class is made once and carries the properties of all the rows.
    static lattix::meta::Class const ownerClass =
        lattix::test::makeClass("test.factories.ElementOwner");
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.ordered ? "ordered" : "unordered") +
                     (row.unique ? " unique" : " not unique") +
                     (row.composite ? " containment" : ""));
        // The property is put together here because manyProperty has no parameter for the
        // composite flag.
        lattix::test::PropertyOptions options;
        options.ordered = row.ordered;
        options.unique = row.unique;
        options.composite = row.composite;
        lattix::meta::Property const property =
            lattix::test::makeProperty(ownerClass, u"Items", Item::metaClass(), options);

        lattix::Model const model = lattix::Model::create(u"factories");
        Item const owner = Item::create(model);
        Item const item = Item::create(model);
        // The template is called directly with Item as its argument, without a lookup in the
        // registry.
        std::unique_ptr<AbstractOwnedCollection> made(
            clang::createElementCollection<Item>(owner, property));
        // Owner, property and opposite are read through this base, which the sequence and the set
        // share.
        auto* const references = dynamic_cast<lattix::ReferenceCollection*>(made.get());
        ASSERT_NE(references, nullptr);
        EXPECT_EQ(references->getOwner(), owner.getImpl());
        EXPECT_EQ(references->getCollectionProperty(), property);
        // The property was made without an opposite, so the collection must not report one.
        EXPECT_EQ(references->getOpposite(), nullptr);
        EXPECT_NE(references->getGenericInterface(), nullptr);
        EXPECT_TRUE(references->empty());

        auto* const sequence = dynamic_cast<lattix::ElementSequence<Item>*>(made.get());
        auto* const set = dynamic_cast<lattix::UnorderedElementSet<Item>*>(made.get());
        // These have to be ASSERTs: the else branch dereferences set without a check of its own,
        // which is sound only once exactly one of the two pointers is known to be non-null.
        ASSERT_EQ(sequence != nullptr, row.ordered);
        ASSERT_EQ(set != nullptr, !row.ordered);
        if (sequence) {
            // The containment row expects isUnique to be false and yet a size of 1 after two
            // insertions. The flag mirrors the property, while containment keeps the second copy
            // out by itself.
            EXPECT_EQ(sequence->isUnique(), row.unique);
            sequence->push_back(item);
            sequence->push_back(item);
            EXPECT_EQ(sequence->size(), row.sizeAfterTwoAdds);
        } else {
            // A set built by this factory starts without a proxy table.
            EXPECT_EQ(set->getProxyTable(), nullptr);
            set->insert(item);
            set->insert(item);
            EXPECT_EQ(set->size(), row.sizeAfterTwoAdds);
        }

        // The first collection is still alive and already filled, so this also shows that a later
        // call shares neither the object nor its content.
        std::unique_ptr<AbstractOwnedCollection> other(
            clang::createElementCollection<Item>(lattix::ModelElement(), property));
        EXPECT_NE(other.get(), made.get());
        EXPECT_EQ(other->getOwner(), nullptr);
        EXPECT_TRUE(other->empty());
    }
}

TEST(BuilderFactoryTest, BuildsAnEmptyBuilderOfTheClassForTheModel) {
    lattix::Model const model = lattix::Model::create(u"factories");
    // The builder is returned as the base type, so the cast below is what proves that it is Item's
    // own.
    std::unique_ptr<lattix::ModelElement::Builder> builder = clang::createBuilder<Item>(model);
    ASSERT_NE(dynamic_cast<Item::Builder*>(builder.get()), nullptr);
    EXPECT_EQ(builder->getModel(), model);
    EXPECT_EQ(builder->getMetaClass(), Item::metaClass());
    // No bit may be set before a caller assigns a property.
    EXPECT_TRUE(builder->setBits().none());

    // The first builder is still alive, so different addresses mean different objects.
    std::unique_ptr<lattix::ModelElement::Builder> another = clang::createBuilder<Item>(model);
    EXPECT_NE(another.get(), builder.get());

    // Creation ends in Item::Builder::doCreate, which wraps a new Item::Impl; the checks below see
    // its class and its model.
    lattix::ModelElement const made = builder->create(boost::uuids::uuid());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getMetaClass(), Item::metaClass());
    EXPECT_EQ(made->getModel(), model);
}

/// The factories registered for class X: a builder of exactly X for the model, with no
/// property set, that creates an X; collections of X per the property's ordered flag.
template <class X> void expectClassFactories(lattix::meta::Class const& cls) {
    SCOPED_TRACE(narrow(cls->getQualifiedName()));
    MetaRegistry& registry = MetaRegistry::getInstance();
    lattix::Model const model = lattix::Model::create(u"factories");
    // The builder is obtained through the class itself, which exercises the registered factory by
    // the route that reflective code takes.
    std::unique_ptr<lattix::ModelElement::Builder> builder = cls->instantiateBuilder(model);
    // Stops here on a wrong or null builder, since the following lines dereference it.
    ASSERT_NE(dynamic_cast<typename X::Builder*>(builder.get()), nullptr);
    EXPECT_EQ(builder->getModel(), model);
    EXPECT_TRUE(builder->setBits().none());
    lattix::ModelElement const made = builder->create(boost::uuids::uuid());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getMetaClass(), cls);
    // The meta class alone would not show which C++ object was created, so the impl's dynamic type
    // is checked too.
    EXPECT_NE(dynamic_cast<typename X::Impl*>(made.getImpl()), nullptr);

    MetaRegistry::CollectionFactory const factory = registry.getCollectionFactory(cls);
    ASSERT_NE(factory, nullptr);
    // The property's type is the class itself, and the template argument X must match it for the
    // casts to succeed.
    std::unique_ptr<AbstractOwnedCollection> ordered(
        factory(lattix::ModelElement(), manyProperty(cls, true, false)));
    EXPECT_NE(dynamic_cast<lattix::ElementSequence<X>*>(ordered.get()), nullptr);
    std::unique_ptr<AbstractOwnedCollection> unordered(
        factory(lattix::ModelElement(), manyProperty(cls, false, false)));
    EXPECT_NE(dynamic_cast<lattix::UnorderedElementSet<X>*>(unordered.get()), nullptr);
}

TEST(RegisteredFactoriesTest, CompileCommandAndDefineGetTheirBuilderAndCollectionFactories) {
    expectClassFactories<clang::CompileCommand>(meta().tavro_internal_clang_CompileCommand);
    expectClassFactories<clang::Define>(meta().tavro_internal_clang_Define);
}

TEST(RegisteredFactoriesTest, LocationMapAndTraceOutputGetTheirBuilderAndCollectionFactories) {
    expectClassFactories<clang::LocationMap>(meta().tavro_internal_clang_LocationMap);
    expectClassFactories<clang::TraceOutput>(meta().tavro_internal_clang_TraceOutput);
}

TEST(RegisteredFactoriesTest, DefinesGetsAContainmentSequenceThatHoldsADefineOnce) {
    lattix::Model const model = lattix::Model::create(u"factories");
    // The command and the define are created separately; the define enters a collection only
    // through the push_back calls below.
    clang::CompileCommand const command = clang::CompileCommand::create(model, {});
    clang::Define const define = clang::Define::create(model, {});
    lattix::meta::Property const& defines = meta().tavro_internal_clang_CompileCommand_Defines;
    // The factory is found by the element type, Define, while the package's real Defines property
    // supplies the flags.
    std::unique_ptr<AbstractOwnedCollection> made(MetaRegistry::getInstance().getCollectionFactory(
        meta().tavro_internal_clang_Define)(command, defines));
    auto* const sequence = dynamic_cast<lattix::ElementSequence<clang::Define>*>(made.get());
    ASSERT_NE(sequence, nullptr);
    // The property is not marked unique, so the size of 1 below comes from containment: the first
    // push_back adds the define and the second changes nothing.
    EXPECT_FALSE(sequence->isUnique());
    EXPECT_EQ(sequence->getOwner(), command.getImpl());
    sequence->push_back(define);
    sequence->push_back(define);
    EXPECT_EQ(sequence->size(), 1u);
}

} // namespace

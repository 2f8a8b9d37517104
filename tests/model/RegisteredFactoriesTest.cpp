// What the meta registry holds for the input, output, property-less and analysis classes:
// a builder factory that makes the class's builder, and a collection factory that makes
// the class's element collections.

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/CodeFormat.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/Utils.hpp"
#include "tests/model/Support.hpp"

#include "tavro/internal/clang/collections/ElementSequence.hpp"
#include "tavro/internal/clang/collections/UnorderedElementSet.hpp"

#include <lattix/Builder.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/test/Hooks.hpp>

#include <memory>

namespace modeltest {
namespace {

using lattix::AbstractOwnedCollection;
using lattix::meta::MetaRegistry;

lattix::meta::Property manyProperty(lattix::meta::Type const& type, bool ordered) {
    static lattix::meta::Class const owner = lattix::test::makeClass("test.model.Owner");
    lattix::test::PropertyOptions options;
    options.ordered = ordered;
    return lattix::test::makeProperty(owner, u"Items", type, options);
}

/// The collection factory of X's class makes X's sequence for an ordered property and X's
/// set for another.
template <class X> void expectCollections(lattix::meta::Class const& cls) {
    MetaRegistry::CollectionFactory const factory =
        MetaRegistry::getInstance().getCollectionFactory(cls);
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<AbstractOwnedCollection> const ordered(
        factory(lattix::ModelElement(), manyProperty(cls, true)));
    EXPECT_NE(dynamic_cast<lattix::ElementSequence<X>*>(ordered.get()), nullptr);
    std::unique_ptr<AbstractOwnedCollection> const unordered(
        factory(lattix::ModelElement(), manyProperty(cls, false)));
    EXPECT_NE(dynamic_cast<lattix::UnorderedElementSet<X>*>(unordered.get()), nullptr);
}

/// The builder factory of X's class makes an empty X builder for the model, and the
/// builder makes an X element.
template <class X> void expectBuilder(lattix::Model const& model, lattix::meta::Class const& cls) {
    MetaRegistry::BuilderFactory const factory = MetaRegistry::getInstance().getBuilderFactory(cls);
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<lattix::ModelElement::Builder> const builder = factory(model);
    ASSERT_NE(dynamic_cast<typename X::Builder*>(builder.get()), nullptr);
    EXPECT_EQ(builder->getModel(), model);
    EXPECT_TRUE(builder->setBits().none());
    EXPECT_EQ(builder->getMetaClass(), cls);
    lattix::ModelElement const made = builder->create(boost::uuids::uuid());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getMetaClass(), cls);
    EXPECT_NE(dynamic_cast<typename X::Impl*>(made.getImpl()), nullptr);
}

class RegisteredFactoriesTest : public ModelTest {};

TEST_F(RegisteredFactoriesTest, ConcreteClassesGetBothFactories) {
    {
        SCOPED_TRACE("LinksInput");
        expectBuilder<LinksInput>(model, mp().tavro_internal_clang_LinksInput);
        expectCollections<LinksInput>(mp().tavro_internal_clang_LinksInput);
    }
    {
        SCOPED_TRACE("LinksOutput");
        expectBuilder<LinksOutput>(model, mp().tavro_internal_clang_LinksOutput);
        expectCollections<LinksOutput>(mp().tavro_internal_clang_LinksOutput);
    }
    {
        SCOPED_TRACE("CodeFormat");
        expectBuilder<CodeFormat>(model, mp().tavro_internal_clang_CodeFormat);
        expectCollections<CodeFormat>(mp().tavro_internal_clang_CodeFormat);
    }
    {
        SCOPED_TRACE("Utils");
        expectBuilder<Utils>(model, mp().tavro_internal_clang_Utils);
        expectCollections<Utils>(mp().tavro_internal_clang_Utils);
    }
}

TEST_F(RegisteredFactoriesTest, TheAbstractAnalysisGetsCollectionsButNoBuilder) {
    EXPECT_EQ(MetaRegistry::getInstance().getBuilderFactory(mp().tavro_internal_clang_Analysis),
              nullptr);
    expectCollections<Analysis>(mp().tavro_internal_clang_Analysis);
}

} // namespace
} // namespace modeltest

#include "lattix/lattix.hpp"
#include "lattix/test/Hooks.hpp"

#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace lattix;
using test::Journal;
using test::Kind;

namespace {

class MetaTest : private lattix_test::JournalOn, public ::testing::Test {
protected:
    void SetUp() override { Journal::clear(); }
    meta::MetaRegistry& registry = meta::MetaRegistry::getInstance();
    meta::AbstractMetaPackage package;
};

TEST_F(MetaTest, StandardTypesAreSeededAndRemovable) {
    for (auto name : {u"String", u"UInteger64", u"Boolean", u"Integer"}) {
        meta::PrimitiveType t = registry.getPrimitiveType(name);
        ASSERT_TRUE(t) << std::string(name, name + 1);
        EXPECT_EQ(t->getQualifiedName(), name);
        EXPECT_EQ(registry.getType(name), t);
        EXPECT_EQ(meta::internal::getPrimitiveTypeFromMetaRegistry(std::string("String")),
                  registry.getPrimitiveType(u"String"));
        EXPECT_TRUE(t->getMetaClass()->conformsTo(meta::PrimitiveType::metaClass()));
    }
    test::removeStandardType(u"UInteger64");
    EXPECT_FALSE(registry.getPrimitiveType(u"UInteger64"));
    EXPECT_FALSE(registry.getType(u"UInteger64"));
    test::restoreStandardTypes();
    EXPECT_TRUE(registry.getPrimitiveType(u"UInteger64"));
}

TEST_F(MetaTest, QualifiedNamesFollowPackagesUnlessGiven) {
    Model::Thawer thaw = registry.getFreezer().thaw();
    meta::Package root = meta::Package::create(registry.getModel(), boost::uuids::uuid());
    meta::Package a = package.createPackage(u"qa", u"urn:qa");
    meta::Package b = package.createPackage(u"qb", u"urn:qb");
    a->setParentPackage(root);
    b->setParentPackage(a);
    meta::Class derived =
        package.createClass(u"C", "", false, "6a1c2f9e-0000-4000-8000-000000000001");
    derived->setOwningPackage(b);
    EXPECT_EQ(derived->getQualifiedName(), u"qa.qb.C");
    EXPECT_EQ(derived->getHostClassName(), "qa.qb.C");
    EXPECT_EQ(b->getOwnedTypes().size(), 1u);
    EXPECT_EQ(registry.getType(u"qa.qb.C"), derived);

    meta::DataType given =
        package.createDataType(u"D", "x.y.D", "6a1c2f9e-0000-4000-8000-000000000002");
    given->setOwningPackage(b);
    EXPECT_EQ(given->getQualifiedName(), u"x.y.D");

    // A newer live type of the same name wins; dead types are skipped.
    meta::Class newer =
        package.createClass(u"C", "", false, "6a1c2f9e-0000-4000-8000-000000000003");
    newer->setOwningPackage(b);
    EXPECT_EQ(registry.getType(u"qa.qb.C"), newer);
    newer->destroy();
    EXPECT_EQ(registry.getType(u"qa.qb.C"), derived);
}

TEST_F(MetaTest, RegistryTakesLiveDuplicatesSoAFailedBuildCanBeRetried) {
    Model::Thawer thaw = registry.getFreezer().thaw();
    std::string id = "6a1c2f9e-0000-4000-8000-0000000000aa";
    meta::Class first = package.createClass(u"R", "retry.R", false, id);
    meta::Class second = package.createClass(u"R", "retry.R", false, id);
    EXPECT_TRUE(first);
    EXPECT_EQ(registry.getModel()->findElement(first->getUuid()), second);
    EXPECT_EQ(registry.getType(u"retry.R"), second);
    auto created = Journal::events(Kind::CreateMeta);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[1].element, second.getImpl());
}

TEST_F(MetaTest, DestroyingAPackageCascadesThroughWhatItOwns) {
    Model::Thawer thaw = registry.getFreezer().thaw();
    meta::Package root = package.createPackage(u"cascade", u"urn:cascade");
    meta::Package sub = package.createPackage(u"sub", u"urn:cascade/sub");
    sub->setParentPackage(root);
    meta::Class cls = package.createClass(u"K", "", false, "6a1c2f9e-0000-4000-8000-0000000000c1");
    cls->setOwningPackage(sub);
    meta::Property p =
        package.createProperty(u"P", ValueFlags(1), false, "6a1c2f9e-0000-4000-8000-0000000000c2");
    p->setOwningType(cls);
    meta::Operation op = package.createOperation(u"op", ElementImpl::generateNewUuid());
    op->setOwningType(cls);
    meta::Argument arg = package.createArgument(u"a", ElementImpl::generateNewUuid());
    arg->setOperation(op);
    meta::Enum e = package.createEnum(u"En", "6a1c2f9e-0000-4000-8000-0000000000c3");
    e->setOwningPackage(root);
    meta::EnumLiteral lit =
        package.createEnumLiteral(u"L", 0, "6a1c2f9e-0000-4000-8000-0000000000c4");
    lit->setParentEnum(e);
    EXPECT_EQ(cls->findProperty(u"P"), p);
    EXPECT_EQ(op->getArguments(), std::vector<meta::Argument>{arg});

    root->destroy();
    for (ModelElement const* element :
         std::vector<ModelElement const*>{&root, &sub, &cls, &p, &op, &arg, &e, &lit})
        EXPECT_FALSE(*element);
    EXPECT_FALSE(registry.getType(u"cascade.sub.K"));
}

TEST_F(MetaTest, PropertyBoundsFollowFlags) {
    Model::Thawer thaw = registry.getFreezer().thaw();
    struct Case {
        std::uint32_t flags;
        std::uint32_t lower, upper;
    } cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 0, 0xFFFFFFFFu}, {6, 0, 0xFFFFFFFFu}};
    for (auto const& c : cases) {
        meta::Property p =
            package.createProperty(u"p", ValueFlags(c.flags), true,
                                   "6a1c2f9e-0000-4000-8000-00000000001" + std::to_string(c.flags));
        EXPECT_EQ(p->getLower(), c.lower) << c.flags;
        EXPECT_EQ(p->getUpper(), c.upper) << c.flags;
        EXPECT_EQ(p->getValueFlags().bits, c.flags);
        EXPECT_TRUE(p->isComposite());
        EXPECT_EQ(p->getPropertyIndex(), -1);
    }
}

TEST_F(MetaTest, RootPackageKeyRoundTripsAndUnknownKeysAreIgnored) {
    Model::Thawer thaw = registry.getFreezer().thaw();
    meta::Package root = meta::Package::create(registry.getModel(), boost::uuids::uuid());
    root->setUri(u"urn:root-test");
    package.registerRootPackage(root);
    EXPECT_EQ(root->getRootKey(), u"urn:root-test");
    auto roots = registry.getRootPackages();
    EXPECT_NE(std::find(roots.begin(), roots.end(), root), roots.end());
    package.unregisterRootPackage(u"");
    package.unregisterRootPackage(root->getRootKey());
    roots = registry.getRootPackages();
    EXPECT_EQ(std::find(roots.begin(), roots.end(), root), roots.end());
    auto unregisters = Journal::events(Kind::UnregisterRoot);
    ASSERT_EQ(unregisters.size(), 2u);
    EXPECT_FALSE(unregisters[0].flag);
    EXPECT_TRUE(unregisters[1].flag);
}

TEST_F(MetaTest, EnumLiteralsByNameValueAndPublicId) {
    Model::Thawer thaw = registry.getFreezer().thaw();
    meta::Enum e = package.createEnum(u"E", "6a1c2f9e-0000-4000-8000-000000000020");
    meta::EnumLiteral a =
        package.createEnumLiteral(u"A", 1, "6a1c2f9e-0000-4000-8000-000000000021");
    meta::EnumLiteral b =
        package.createEnumLiteral(u"B", -2, "6a1c2f9e-0000-4000-8000-000000000022");
    a->setParentEnum(e);
    b->setParentEnum(e);
    test::setPublicId(b, u"bee");
    EXPECT_TRUE(internal::isEnumType(e));
    EXPECT_FALSE(internal::isEnumType(registry.getType(u"String")));
    EXPECT_EQ(e->getLiterals()[u"A"], a);
    EXPECT_FALSE(e->getLiterals()[u"Z"]);
    EXPECT_EQ(e->getLiteralByValue(-2), b);
    EXPECT_EQ(e->getLiteralByPublicId(u"bee"), b);
    EXPECT_EQ(e->getLiteralByPublicId(u"A"), a); // no public id: the name serves
    EXPECT_FALSE(e->getLiteralByPublicId(u"B")); // has a public id: the name does not
    EXPECT_EQ(e->getOrderedLiterals(), (std::vector<meta::EnumLiteral>{a, b}));
}

TEST_F(MetaTest, ConformanceAndBuilderFactory) {
    meta::Class base = test::makeClass("test.Base");
    meta::Class derived = test::makeClass("test.Derived", base);
    meta::Class unrelated = test::makeClass("test.Unrelated");
    EXPECT_TRUE(derived->conformsTo(base));
    EXPECT_TRUE(derived->conformsTo(ModelElement::metaClass()));
    EXPECT_FALSE(base->conformsTo(derived));
    EXPECT_FALSE(unrelated->conformsTo(base));
    EXPECT_EQ(ModelElement::metaClass()->getHostClassName(), "lattix.ModelElement");
    EXPECT_EQ(meta::Class::metaClass()->getHostClassName(), "lattix.meta.Class");
    EXPECT_EQ(Model::metaClass()->getHostClassName(), "lattix.Model");

    Model model = Model::create();
    try {
        base->instantiateBuilder(model);
        FAIL();
    } catch (FrameworkError const& e) {
        EXPECT_EQ(e.code(), FrameworkError::Code::NoBuilderFactory);
    }
    registry.registerTypeNames(base, "test::Base", "", "");
    EXPECT_EQ(registry.getTypeNames(base).nativeName, "test::Base");
    EXPECT_EQ(base->getQualifiedName(), u"test.Base"); // empty qualified name keeps the given one
}

} // namespace

namespace {

// Shared by the three counting types below, and set to zero before each case so that the expected
// totals start from nothing.
int g_deleted = 0;

struct CountedInvoker : meta::AbstractMethodInvoker {
    ~CountedInvoker() override { ++g_deleted; }
    boost::optional<Value> invoke(ModelElement const&, std::vector<Value> const&) const override {
        return boost::none;
    }
};

struct CountedDatatypeSerializer : meta::DatatypeSerializer {
    ~CountedDatatypeSerializer() override { ++g_deleted; }
    Value getPropertyValue(Value const&, meta::Property const&) const override { return Value(); }
    Value setPropertyValue(Value const&, meta::Property const&, Value const&) const override {
        return Value();
    }
    Value createEmptyOptionalValue() const override { return Value(); }
    Value createDefaultValue() const override { return Value(); }
    Value combineAsUnmanagedSequenceValue(meta::Type const&,
                                          std::vector<Value> const&) const override {
        return Value();
    }
    Value combineAsUnmanagedSetValue(meta::Type const&, std::vector<Value> const&) const override {
        return Value();
    }
};

struct CountedPropertySerializer : meta::PropertySerializer {
    ~CountedPropertySerializer() override { ++g_deleted; }
    std::u16string serializeValue(Value const&) const override { return u""; }
    Value parseValue(std::u16string const&, meta::Type const&) const override { return Value(); }
    Value parseOptionalValue(std::u16string const&, meta::Type const&) const override {
        return Value();
    }
    Value createEmptyOptionalValue(meta::Type const&) const override { return Value(); }
    Value createDefaultValue(meta::Type const&) const override { return Value(); }
    Value combineAsUnmanagedSequenceValue(meta::Type const&,
                                          std::vector<Value> const&) const override {
        return Value();
    }
    Value combineAsUnmanagedSetValue(meta::Type const&, std::vector<Value> const&) const override {
        return Value();
    }
};

// Each registration owns what it is given: a failed one deletes it, a repeat deletes the one it
// replaces.
TEST_F(MetaTest, RegistrationsOwnWhatTheyAreGivenAlsoWhenTheyFail) {
    Model::Thawer thaw = registry.getFreezer().thaw();
    meta::Operation op = package.createOperation(u"owned", ElementImpl::generateNewUuid());
    meta::DataType type =
        package.createDataType(u"Owned", "owned.Owned", "6a1c2f9e-0000-4000-8000-0000000000d1");
    auto& serializers = meta::PropertySerializerRegistry::getInstance();
    struct Case {
        char const* name;
        Kind kind;
        std::function<void()> registerOne;
        std::function<bool()> registered;
    } cases[] = {
        {"invoker", Kind::SetInvoker, [&] { package.setInvoker(op, new CountedInvoker); },
         [&] { return op->getInvoker() != nullptr; }},
        {"datatype serializer", Kind::RegisterDatatypeSerializer,
         [&] { serializers.registerDatatypeSerializer(type, new CountedDatatypeSerializer); },
         [&] { return serializers.getDatatypeSerializer(type) != nullptr; }},
        {"property serializer", Kind::RegisterPropertySerializer,
         [&] {
             serializers.registerPropertySerializer(type, new CountedPropertySerializer, "Owned");
         },
         [&] { return serializers.getPropertySerializer(type, "Owned") != nullptr; }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        g_deleted = 0;
        test::failAt(c.kind);
        EXPECT_THROW(c.registerOne(), test::InjectedFailure);
        EXPECT_EQ(g_deleted, 1);
        EXPECT_FALSE(c.registered());
        c.registerOne();
        c.registerOne();
        EXPECT_EQ(g_deleted, 2);
        EXPECT_TRUE(c.registered());
    }
    test::clearFailures();
}

TEST_F(MetaTest, FixturePropertyFlagsFollowTheOptions) {
    meta::Class owner = test::makeClass("test.Keyed");
    meta::Property key = test::makeProperty(owner, u"Key", registry.getType(u"String"), [] {
        test::PropertyOptions single;
        single.upper = 1;
        return single;
    }());
    test::PropertyOptions keyed;
    keyed.qualifiedBy = key;
    struct Case {
        char const* name;
        test::PropertyOptions options;
        std::uint32_t flags, upper;
    } cases[] = {
        {"many", test::PropertyOptions(), VF_MANY, 0xFFFFFFFFu},
        {"keyed", keyed, VF_MANY | VF_KEYED, 0xFFFFFFFFu},
    };
    EXPECT_EQ(key->getValueFlags().bits, 0u);
    EXPECT_EQ(key->getUpper(), 1u);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        meta::Property p = test::makeProperty(owner, u"P", owner, c.options);
        EXPECT_EQ(p->getValueFlags().bits, c.flags);
        EXPECT_EQ(p->getUpper(), c.upper);
        EXPECT_EQ(p->getQualifiedBy(), c.options.qualifiedBy);
    }
}

} // namespace

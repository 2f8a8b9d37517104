// What the value classes' class descriptions answer the host, and what they register.

#include "tests/hostbind/Fixture.hpp"

#include "tavro/internal/clang/hostbind/CodeLocationPairWrapper.hpp"
#include "tavro/internal/clang/hostbind/CodeLocationWrapper.hpp"
#include "tavro/internal/clang/hostbind/UnalignedCodeLocationWrapper.hpp"

#include <functional>

namespace tavro::hosttest {
namespace {

namespace h = tavro::internal::clang::hostif;
namespace clang = tavro::internal::clang;

// Runs one table of expected answers against all three value classes, so an entry belongs here
// only if it holds for each of them.
TEST_F(ValueHostTest, ClassInfosGiveTheValueClassAnswers) {
    // A predicate returns true when the answer is the expected one, so the negation sits inside
    // the lambda: "not isHidden" holds when isHidden() returns false.
    struct Answer {
        char const* what;
        std::function<bool(objsys::OBSClassInfo&)> holds;
    };
    Answer const answers[] = {
        {"getAccess 0", [](auto& i) { return i.getAccess() == 0; }},
        {"isFactoryClass", [](auto& i) { return i.isFactoryClass(); }},
        {"not isHidden", [](auto& i) { return !i.isHidden(); }},
        {"not isCompatibleInexactProperties",
         [](auto& i) { return !i.isCompatibleInexactProperties(); }},
        {"not isFullNameDisplayed", [](auto& i) { return !i.isFullNameDisplayed(); }},
        {"not isHandle", [](auto& i) { return !i.isHandle(); }},
        {"not isHandleCompatible", [](auto& i) { return !i.isHandleCompatible(); }},
        {"not isEnumeration", [](auto& i) { return !i.isEnumeration(); }},
        {"getConnectAccess 0", [](auto& i) { return i.getConnectAccess() == 0; }},
        {"getConnectivity 0", [](auto& i) { return i.getConnectivity() == 0; }},
        {"areChildrenSaved", [](auto& i) { return i.areChildrenSaved(); }},
        {"not isAbstract", [](auto& i) { return !i.isAbstract(); }},
        {"not useClassDefaultsOnLoad", [](auto& i) { return !i.useClassDefaultsOnLoad(); }},
        {"not isSealed", [](auto& i) { return !i.isSealed(); }},
        {"not isPropertyTruncationAllowed",
         [](auto& i) { return !i.isPropertyTruncationAllowed(); }},
        {"isConstructedOnLoad", [](auto& i) { return i.isConstructedOnLoad(); }},
        {"not arePropertiesCaseInsensitive",
         [](auto& i) { return !i.arePropertiesCaseInsensitive(); }},
        {"isInstanceLeaf", [](auto& i) { return i.isInstanceLeaf(); }},
        {"isDestructible", [](auto& i) { return i.isDestructible(); }},
        {"isLocked", [](auto& i) { return i.isLocked(); }},
        {"getModule null", [](auto& i) { return i.getModule() == nullptr; }},
        {"no class functions", [](auto& i) { return !i.areClassFunctionsAllowed(); }},
        {"no extension methods", [](auto& i) { return !i.areExtensionMethodsAllowed(); }},
        {"no root records", [](auto& i) { return !i.usesRootRecords(); }},
        {"events share the namespace", [](auto& i) { return !i.doEventsHaveSeparateNamespace(); }},
        {"inexact names give no warning",
         [](auto& i) { return !i.doesInexactPropertyNameIssueWarning(); }},
        {"no custom children list", [](auto& i) { return !i.usesCustomChildrenList(); }},
        {"getArrayNature 0", [](auto& i) { return i.getArrayNature() == 0; }},
        {"no instance updates", [](auto& i) { return !i.allowInstanceUpdates(); }},
        {"not isIDConsistent", [](auto& i) { return !i.isIDConsistent(); }},
    };
    // The full name is held by reference and must outlive the entry; the short name is what
    // getName has to return without the package prefix.
    struct Class {
        std::string const& full;
        char const* name;
    };
    for (Class const& c :
         {Class{CodeLocationClass, "CodeLocation"}, Class{PairClass, "CodeLocationPair"},
          Class{UnalignedClass, "UnalignedCodeLocation"}}) {
        // The same expectations run once per class, so a failure message needs the class name to
        // be traceable.
        SCOPED_TRACE(c.full);
        objsys::OBSClassInfo& info = *host.describe(c.full).info;
        EXPECT_STREQ(info.getName(), c.name);
        EXPECT_STREQ(info.getFullName(), c.full.c_str());
        // The display name is expected to be the full name too, not the short one.
        EXPECT_STREQ(info.getDisplayName(), c.full.c_str());
        // EXPECT rather than ASSERT lets one run report every wrong answer of a class, each
        // labelled by its own text.
        for (auto const& a : answers)
            EXPECT_TRUE(a.holds(info)) << a.what;
    }
}

// T must be the datatype behind the given class info: the object arrives as void* and the cast is
// unchecked. The helper returns void because ASSERT_NE needs that, and a failed assertion leaves
// only the helper, so the caller goes on to the next class.
template <class T> void expectZeroNative(objsys::OBSClassInfo& info) {
    void* native = info.createNativeObject();
    ASSERT_NE(native, nullptr);
    // T{} is value-initialized, so the comparison fails if the new object differs from that value
    // under the type's own operator==.
    EXPECT_TRUE(*static_cast<T*>(native) == T{});
    // The comparison has to come before this call, which ends the object's life. The same class
    // info that created the object also destroys it.
    info.destroyNativeObject(nullptr, native);
    // Destroying a null object must be accepted as well; the check is simply that the call returns
    // normally.
    info.destroyNativeObject(nullptr, nullptr);
}

TEST_F(ValueHostTest, NativeObjectsAreZeroedValuesOfTheDatatype) {
    expectZeroNative<clang::CodeLocation>(*host.describe(CodeLocationClass).info);
    expectZeroNative<clang::CodeLocationPair>(*host.describe(PairClass).info);
    expectZeroNative<clang::UnalignedCodeLocation>(*host.describe(UnalignedClass).info);
}

// Compares what each definer registered with a table, by position as well as by content, so
// reordering properties or methods in a definer fails here.
TEST_F(ValueHostTest, DefinersDeclareConstructorPropertiesAndComparisons) {
    struct Expected {
        std::string const& full;
        char const* constructor;
        std::vector<std::pair<std::string, std::string>> properties;
    };
    std::string const u64 = "uint64 scalar";
    // Properties are listed in the order they must be registered. The pair's two properties carry
    // the full names of the other two classes as their type strings, where the others use the
    // scalar type.
    Expected const classes[] = {
        {CodeLocationClass,
         "CodeLocation",
         {{"StartOffset", u64},
          {"EndOffset", u64},
          {"StartLine", u64},
          {"StartColumn", u64},
          {"EndLine", u64},
          {"EndColumn", u64}}},
        {UnalignedClass, "UnalignedCodeLocation", {{"Line", u64}, {"Column", u64}}},
        {PairClass,
         "CodeLocationPair",
         {{"UnalignedLocation", UnalignedClass}, {"AlignedLocation", CodeLocationClass}}},
    };
    for (auto const& c : classes) {
        SCOPED_TRACE(c.full);
        ClassView const& view = host.describe(c.full);
        EXPECT_TRUE(view.superclasses.empty());
        // This must be an ASSERT: the loop below indexes the registered properties by the expected
        // count and would run past the end if fewer had been registered.
        ASSERT_EQ(view.properties.size(), c.properties.size());
        for (std::size_t i = 0; i < c.properties.size(); ++i) {
            EXPECT_EQ(view.properties[i].name, c.properties[i].first);
            EXPECT_EQ(view.properties[i].typeString, c.properties[i].second);
            EXPECT_EQ(view.properties[i].attributes, 64u);
            EXPECT_TRUE(view.properties[i].hasSetter);
        }
        // One constructor plus three comparisons. Stopping here on a mismatch protects the fixed
        // indexes 0 to 3 used below.
        ASSERT_EQ(view.methods.size(), 4u);
        EXPECT_EQ(view.methods[0].name, c.constructor);
        // Compares pointers: the constructor the view reports has to be the very object listed as
        // the first method, not an equal second one.
        EXPECT_EQ(view.constructor, view.methods[0].info);
        // The constructor takes no inputs and gives back one value of its own class.
        EXPECT_EQ(view.methods[0].inputs, std::vector<std::string>{});
        EXPECT_EQ(view.methods[0].outputs, std::vector<std::string>{c.full});
        char const* const comparisons[] = {"eq", "ne", "lt"};
        for (int i = 0; i < 3; ++i) {
            // The offset skips the constructor at index 0: i = 0 checks methods[1] against "eq",
            // and i = 2 checks methods[3] against "lt".
            auto const& m = view.methods[i + 1];
            EXPECT_EQ(m.name, comparisons[i]);
            EXPECT_FALSE(m.info->isStatic());
            // Both operands are declared as inputs of the class's own type, although the method is
            // not static.
            EXPECT_EQ(m.inputs, (std::vector<std::string>{c.full, c.full}));
            EXPECT_EQ(m.outputs, std::vector<std::string>{"logical scalar"});
            // Neither operand may be left out of a comparison.
            EXPECT_EQ(m.optionalInputs, 0);
        }
    }
}

// Uses a host of its own instead of the fixture's, so the log reflects just the three
// registrations made here, in this order.
TEST(ValueClassRegistration, EachRegistrationAddsOneClassWithTwo) {
    Host host;
    host.registerClass(&h::registerCodeLocationWrapper);
    host.registerClass(&h::registerCodeLocationPairWrapper);
    host.registerClass(&h::registerUnalignedCodeLocationWrapper);
    std::vector<std::string> added;
    // Other operations and other owners are filtered out. Each match becomes its name, a space and
    // its first number, so a class logged with 2 ends in " 2"; at(0) throws if an entry has no
    // number.
    for (auto const& entry : host.log())
        if (entry.op == "AddClass" && entry.owner == "tavro.internal.clang")
            added.push_back(entry.name + " " + std::to_string(entry.numbers.at(0)));
    // Comparing the whole list catches a missing, repeated or reordered class as well as a wrong
    // number.
    EXPECT_EQ(added, (std::vector<std::string>{"tavro.internal.clang.CodeLocation 2",
                                               "tavro.internal.clang.CodeLocationPair 2",
                                               "tavro.internal.clang.UnalignedCodeLocation 2"}));
}

} // namespace
} // namespace tavro::hosttest

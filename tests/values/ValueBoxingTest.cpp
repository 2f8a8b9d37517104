/*
 * Exercises how native C++ values are boxed in a lattix Value and read back: type checks, readers,
 * payload functions, extraction from collections and reference counts. A Value pairs a type and a
 * kind with an untyped payload, and the tests vary these independently through helpers such as
 * rawValue, which supplies a payload, and bareValue, which does not. Failed conversions are
 * expected to raise an error naming the Value's own type. The later tests call the comparator,
 * hasher, cloner and deleter directly, then follow element handles through copies and destruction.
 */
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "lattix/ReflectiveDataType.hpp"
#include "lattix/meta/AbstractMetaPackage.hpp"
#include "lattix/meta/Serializers.hpp"
#include "lattix/meta/StandardTypes.hpp"
#include "tests/values/ValuesTestSupport.hpp"

using namespace values_test;
using lattix::Value;
using lattix::ValueMeta;
using tavro::internal::clang::CodeLocation;
using tavro::internal::clang::CodeLocationPair;
using tavro::internal::clang::LanguageStandard;
using tavro::internal::clang::TraceLinkSupport;
using tavro::internal::clang::UnalignedCodeLocation;
namespace values = tavro::internal::clang::values;

namespace {

constexpr auto NONE = ValueMeta::KIND_NONE;
constexpr auto SINGLE = ValueMeta::KIND_SINGLE;
constexpr auto SEQUENCE = ValueMeta::KIND_SEQUENCE;
constexpr auto SET = ValueMeta::KIND_SET;

// The accessors look a type up when called, so the factories in the type check table ask for it as
// they run and nothing is cached in the fixture.
class ValueBoxing : public ::testing::Test {
protected:
    lattix::meta::Type codeLocation() { return meta().tavro_internal_clang_CodeLocation; }
    lattix::meta::Type unaligned() { return meta().tavro_internal_clang_UnalignedCodeLocation; }
    lattix::meta::Type language() { return meta().tavro_internal_clang_LanguageStandard; }
    lattix::meta::Type uint64() { return standardType(u"UInteger64"); }
    lattix::meta::Type string() { return standardType(u"String"); }
};

// The type checks: each named Value against each named check, accepted or rejected with
// CannotCastIncompatibleTypes naming the Value's type.
TEST_F(ValueBoxing, TypeCheckTable) {
    // The model and element are declared before the factory table because its lambdas capture them
    // by reference and run later, in the row loop.
    lattix::Model model = lattix::Model::create(u"boxing");
    TestElement element = TestElement::create(model);

    // The table stores factories, not finished Values, so a row gets a fresh Value and a change
    // such as setUnmanaged cannot carry over to another row.
    std::map<std::string, std::function<Value()>> values = {
        {"CodeLocation single",
         [&] {
             return rawValue(codeLocation(), SINGLE, CodeLocation{1, 2, 3, 4, 5, 6});
         }},
        {"CodeLocation none", [&] { return bareValue(codeLocation(), NONE); }},
        {"CodeLocation vector managed",
         [&] { return rawValue(codeLocation(), SEQUENCE, std::vector<CodeLocation>{}); }},
        {"CodeLocation vector unmanaged",
         [&] {
             // Same type, kind and payload as the managed entry above; only the unmanaged mark
             // differs. The rows accept this one as a vector and reject the other, which isolates
             // the effect of the mark.
             Value v = rawValue(codeLocation(), SEQUENCE, std::vector<CodeLocation>{});
             v.setUnmanaged();
             return v;
         }},
        {"CodeLocation set unmanaged",
         [&] {
             Value v = rawValue(codeLocation(), SET, std::set<CodeLocation>{});
             v.setUnmanaged();
             return v;
         }},
        {"LanguageStandard single", [&] { return rawValue(language(), SINGLE, 23ul); }},
        {"LanguageStandard none", [&] { return bareValue(language(), NONE); }},
        {"LanguageStandard vector unmanaged",
         [&] {
             Value v = rawValue(language(), SEQUENCE, std::vector<LanguageStandard>{});
             v.setUnmanaged();
             return v;
         }},
        {"UInteger64 single", [&] { return rawValue(uint64(), SINGLE, 7ul); }},
        {"String single", [&] { return rawValue(string(), SINGLE, std::u16string(u"x")); }},
        {"String none", [&] { return bareValue(string(), NONE); }},
        {"element single", [&] { return rawValue(TestElement::metaClass(), SINGLE, element); }},
        {"element none", [&] { return bareValue(TestElement::metaClass(), NONE); }},
        {"other class single", [&] { return bareValue(otherClass(), SINGLE); }},
        {"no type", [&] { return bareValue(lattix::meta::Type(), SINGLE); }},
        {"no type none", [&] { return Value(); }},
    };
    // checkCompatible is a template, so each instantiation is wrapped in a lambda of one common
    // signature; that lets a row choose its check by name at run time.
    std::map<std::string, std::function<void(Value const&)>> checks = {
        {"CodeLocation", [](Value const& v) { v.checkCompatible<CodeLocation>(); }},
        {"UnalignedCodeLocation",
         [](Value const& v) { v.checkCompatible<UnalignedCodeLocation>(); }},
        {"optional<CodeLocation>",
         [](Value const& v) { v.checkCompatible<boost::optional<CodeLocation>>(); }},
        {"vector<CodeLocation>",
         [](Value const& v) { v.checkCompatible<std::vector<CodeLocation>>(); }},
        {"set<CodeLocation>", [](Value const& v) { v.checkCompatible<std::set<CodeLocation>>(); }},
        {"LanguageStandard", [](Value const& v) { v.checkCompatible<LanguageStandard>(); }},
        {"TraceLinkSupport", [](Value const& v) { v.checkCompatible<TraceLinkSupport>(); }},
        {"optional<LanguageStandard>",
         [](Value const& v) { v.checkCompatible<boost::optional<LanguageStandard>>(); }},
        {"vector<LanguageStandard>",
         [](Value const& v) { v.checkCompatible<std::vector<LanguageStandard>>(); }},
        {"unsigned long", [](Value const& v) { v.checkCompatible<unsigned long>(); }},
        {"u16string", [](Value const& v) { v.checkCompatible<std::u16string>(); }},
        {"optional<u16string>",
         [](Value const& v) { v.checkCompatible<boost::optional<std::u16string>>(); }},
        {"ModelElement", [](Value const& v) { v.checkCompatible<lattix::ModelElement>(); }},
        {"TestElement", [](Value const& v) { v.checkCompatible<TestElement>(); }},
    };

    std::u16string const CL = u"tavro.internal.clang.CodeLocation";
    std::u16string const LS = u"tavro.internal.clang.LanguageStandard";
    struct Row {
        char const* value;
        char const* check;
        bool accepted;
        std::u16string rejectedName; // the Value's type, when rejected
    };
    // Some outcomes are not symmetric. An enumeration cell passes as unsigned long, but a
    // UInteger64 does not pass as an enumeration. KIND_NONE is refused for a plain datatype,
    // enumeration or string and accepted for its optional, whereas an element of KIND_NONE passes
    // as TestElement itself, since a handle can be empty. A collection must match in container as
    // well as element type: the unmanaged CodeLocation vector is refused as a set.
    std::vector<Row> rows = {
        {"CodeLocation single", "CodeLocation", true, {}},
        {"CodeLocation single", "UnalignedCodeLocation", false, CL},
        {"CodeLocation single", "optional<CodeLocation>", true, {}},
        {"CodeLocation single", "vector<CodeLocation>", false, CL},
        {"CodeLocation single", "unsigned long", false, CL},
        {"CodeLocation none", "CodeLocation", false, CL},
        {"CodeLocation none", "optional<CodeLocation>", true, {}},
        {"CodeLocation vector managed", "vector<CodeLocation>", false, CL},
        {"CodeLocation vector unmanaged", "vector<CodeLocation>", true, {}},
        {"CodeLocation vector unmanaged", "set<CodeLocation>", false, CL},
        {"CodeLocation vector unmanaged", "CodeLocation", false, CL},
        {"CodeLocation set unmanaged", "set<CodeLocation>", true, {}},
        {"LanguageStandard single", "LanguageStandard", true, {}},
        {"LanguageStandard single", "TraceLinkSupport", false, LS},
        {"LanguageStandard single", "unsigned long", true, {}},
        {"LanguageStandard single", "optional<LanguageStandard>", true, {}},
        {"LanguageStandard none", "LanguageStandard", false, LS},
        {"LanguageStandard none", "optional<LanguageStandard>", true, {}},
        {"LanguageStandard vector unmanaged", "vector<LanguageStandard>", true, {}},
        {"LanguageStandard vector unmanaged", "vector<CodeLocation>", false, LS},
        {"UInteger64 single", "unsigned long", true, {}},
        {"UInteger64 single", "LanguageStandard", false, u"UInteger64"},
        {"UInteger64 single", "u16string", false, u"UInteger64"},
        {"String single", "u16string", true, {}},
        {"String single", "optional<u16string>", true, {}},
        {"String single", "unsigned long", false, u"String"},
        {"String none", "u16string", false, u"String"},
        {"String none", "optional<u16string>", true, {}},
        {"element single", "ModelElement", true, {}},
        {"element single", "TestElement", true, {}},
        {"element single", "CodeLocation", false, u"test.values.Element"},
        {"element none", "TestElement", true, {}},
        {"other class single", "ModelElement", true, {}},
        {"other class single", "TestElement", false, u"test.values.Other"},
        {"CodeLocation single", "ModelElement", false, CL}, // a datatype is no class
        // A Value without a type is rejected with an empty name, never dereferenced.
        {"no type", "CodeLocation", false, u""},
        {"no type", "unsigned long", false, u""},
        {"no type", "u16string", false, u""},
        {"no type", "ModelElement", false, u""},
        {"no type none", "optional<u16string>", false, u""},
        {"no type none", "optional<CodeLocation>", false, u""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(std::string(row.value) + " checked as " + row.check);
        // Using at() makes a misspelt row name throw; operator[] would insert an empty function
        // instead.
        Value v = values.at(row.value)();
        auto const& check = checks.at(row.check);
        if (row.accepted) {
            EXPECT_NO_THROW(check(v));
        } else {
            // For "UInteger64 single" checked as "u16string", the error must carry "UInteger64",
            // the type of the Value and not the requested one.
            expectIncompatible([&] { check(v); }, row.rejectedName);
        }
    }
}

TEST_F(ValueBoxing, ReadersWithAndWithoutPayload) {
    EXPECT_EQ(
        rawValue(codeLocation(), SINGLE, CodeLocation{1, 2, 3, 4, 5, 6}).getValue<CodeLocation>(),
        (CodeLocation{1, 2, 3, 4, 5, 6}));
    // A single datatype Value without payload reads as the all-zero value.
    EXPECT_EQ(bareValue(codeLocation(), SINGLE).getValue<CodeLocation>(), CodeLocation{});
    // The static reader takes the payload pointer separately from the Value that describes it, and
    // a null pointer must give the same all-zero result as getValue.
    EXPECT_EQ(Value::extractPayload<CodeLocation>(nullptr, bareValue(codeLocation(), SINGLE)),
              CodeLocation{});

    // An enumeration cell reads back sign-extended through unsigned long.
    Value minusOne = rawValue(language(), SINGLE, static_cast<unsigned long>(-1L));
    EXPECT_EQ(minusOne.getValue<unsigned long>(), ~0ul);
    // A missing payload reads as zero here too, so a reader cannot tell it from a stored 0.
    EXPECT_EQ(bareValue(uint64(), SINGLE).getValue<unsigned long>(), 0u);

    EXPECT_EQ(bareValue(string(), SINGLE).getValue<std::u16string>(), u"");
    EXPECT_EQ(rawValue(string(), SINGLE, std::u16string(u"abc")).getValue<std::u16string>(),
              u"abc");
    EXPECT_FALSE(bareValue(string(), NONE).getValue<boost::optional<std::u16string>>());
    // The requested type decides what a missing payload means: the same bare single string reads
    // as u"" when asked for a u16string, but as a disengaged optional here, just like KIND_NONE.
    EXPECT_FALSE(bareValue(string(), SINGLE).getValue<boost::optional<std::u16string>>());
    auto engaged = rawValue(string(), SINGLE, std::u16string(u"abc"))
                       .getValue<boost::optional<std::u16string>>();
    ASSERT_TRUE(engaged);
    EXPECT_EQ(*engaged, u"abc");

    // For element classes, absence is expressed by a handle whose getImpl() is null, not by an
    // exception.
    EXPECT_FALSE(
        bareValue(TestElement::metaClass(), NONE).getValue<lattix::ModelElement>().getImpl());

    // This predicate needs no payload, but both kind and type must match. An untyped Value gives
    // false, where checkCompatible would throw.
    EXPECT_TRUE(Value::isSingleOfType<CodeLocation>(bareValue(codeLocation(), SINGLE)));
    EXPECT_FALSE(Value::isSingleOfType<CodeLocation>(bareValue(codeLocation(), NONE)));
    EXPECT_FALSE(Value::isSingleOfType<UnalignedCodeLocation>(bareValue(codeLocation(), SINGLE)));
    EXPECT_FALSE(Value::isSingleOfType<LanguageStandard>(bareValue(lattix::meta::Type(), SINGLE)));
}

TEST_F(ValueBoxing, ReflectivePayloadReadsAsItsNativeValue) {
    auto const& m = meta();
    // The conversion goes through the datatype's registered serializer.
    lattix::ReflectiveDataType reflective(m.tavro_internal_clang_CodeLocation);
    // Only two properties are set. The conversion must leave the remaining fields at zero, as the
    // comparison with expected shows.
    reflective.values()[m.tavro_internal_clang_CodeLocation_StartLine] =
        values::makeSingle(uint64(), 7ul);
    reflective.values()[m.tavro_internal_clang_CodeLocation_EndColumn] =
        values::makeSingle(uint64(), 9ul);

    Value v = bareValue(codeLocation(), SINGLE);
    // The flag tells the readers that the payload is a ReflectiveDataType and not a native
    // CodeLocation. The payload is an untyped pointer, so the flag, the allocated type and the
    // cast in the deleter have to agree.
    v.reflective = true;
    v.payload = new lattix::ReflectiveDataType(reflective);
    v.deleter = [](void* p) { delete static_cast<lattix::ReflectiveDataType*>(p); };

    CodeLocation expected{};
    expected.setStartLine(7).setEndColumn(9);
    EXPECT_EQ(v.getValue<CodeLocation>(), expected);
    // Passing the payload explicitly must lead to the same conversion, so extractPayload has to
    // honour the reflective flag of its second argument.
    EXPECT_EQ(Value::extractPayload<CodeLocation>(v.payload, v), expected);
}

// A reflective payload that converts to nothing (its datatype has no serializer) cannot be
// read as the native value.
TEST_F(ValueBoxing, ReflectivePayloadWithoutSerializerIsRejected) {
    // Declared outside the block so that the handle outlives thawer, whose scope covers just the
    // creation of the type.
    lattix::meta::DataType unserialized;
    {
        auto thawer = lattix::meta::MetaRegistry::getInstance().getFreezer().thaw();
        unserialized = lattix::meta::AbstractMetaPackage().createDataType(
            u"Unserialized", "test.values.Unserialized", "8a1f2c3d-4b5e-4f60-9a7b-1c2d3e4f5a60");
    }
    // The Value claims the type CodeLocation while its payload belongs to the new datatype. The
    // error names the Value's type, so the failure is reported in terms of what the caller boxed.
    Value v = bareValue(codeLocation(), SINGLE);
    v.reflective = true;
    v.payload = new lattix::ReflectiveDataType(unserialized);
    v.deleter = [](void* p) { delete static_cast<lattix::ReflectiveDataType*>(p); };
    expectIncompatible([&] { v.getValue<CodeLocation>(); }, u"tavro.internal.clang.CodeLocation");
}

TEST_F(ValueBoxing, PayloadFunctions) {
    unsigned long zero = 0, one = 1;
    // Two null payloads are equal, but null and a pointer to 0 are not, even though getValue reads
    // both as 0.
    EXPECT_TRUE(Value::genericComparator<unsigned long>(nullptr, nullptr));
    EXPECT_FALSE(Value::genericComparator<unsigned long>(nullptr, &zero));
    EXPECT_FALSE(Value::genericComparator<unsigned long>(&zero, &one));
    EXPECT_EQ(Value::genericHasher<unsigned long>(&one), 1u);
    EXPECT_EQ(Value::genericCloner<unsigned long>(nullptr), nullptr);

    std::u16string ab = u"ab", abc = u"abc";
    // One string is a prefix of the other, so a comparison limited to the shorter length would
    // wrongly call them equal.
    EXPECT_FALSE(Value::genericComparator<std::u16string>(&ab, &abc));
    EXPECT_EQ(Value::genericHasher<std::u16string>(&abc), std::hash<std::u16string>()(abc));

    std::vector<LanguageStandard> noEnums, oneZero{LanguageStandard::C90};
    std::set<CodeLocation> noLocations;
    EXPECT_EQ(Value::genericHasher<std::vector<LanguageStandard>>(&noEnums), 0u);
    EXPECT_EQ(Value::genericHasher<std::set<CodeLocation>>(&noLocations), 0u);
    // A zero element must still change the hash: the empty vector gives 0, while this one-element
    // vector gives a non-zero result, so the two stay distinguishable.
    EXPECT_EQ(Value::genericHasher<std::vector<LanguageStandard>>(&oneZero), 0xe6546b64u);
    // A negative value hashes sign-extended.
    std::vector<LanguageStandard> minusOne{static_cast<LanguageStandard>(-1)};
    EXPECT_EQ(Value::genericHasher<std::vector<LanguageStandard>>(&minusOne),
              values::hashCombine(0, ~0ull));
    std::vector<UnalignedCodeLocation> locations{{1, 2}, {3, 4}};
    // The hash is a left fold from seed 0: the hash of {1, 2} is combined first, then that of {3,
    // 4} is combined into the result. Changing the seed or the order breaks the equality.
    EXPECT_EQ(
        Value::genericHasher<std::vector<UnalignedCodeLocation>>(&locations),
        values::hashCombine(values::hashCombine(0, std::hash<UnalignedCodeLocation>()({1, 2})),
                            std::hash<UnalignedCodeLocation>()({3, 4})));

    using Variant = tavro::tooling::VariantAnalysisInput;
    Variant links{tavro::tooling::LinksAnalysis::Input{}},
        links2{tavro::tooling::LinksAnalysis::Input{}},
        trace{tavro::tooling::TraceAnalysis::Input{}};
    EXPECT_TRUE(Value::genericComparator<Variant>(&links, &links2));
    EXPECT_FALSE(Value::genericComparator<Variant>(&links, &trace));
    // Both alternatives hash to 0 although they compare unequal. That is a permitted collision,
    // since a hash only has to agree for equal values.
    EXPECT_EQ(Value::genericHasher<Variant>(&links), 0u);
    EXPECT_EQ(Value::genericHasher<Variant>(&trace), 0u);
    // The clone is a separate heap object that belongs to the caller. Index 1 shows that the
    // active alternative survived copying, and genericDeleter must be instantiated with the same
    // type to release it.
    void* copy = Value::genericCloner<Variant>(&trace);
    EXPECT_EQ(static_cast<Variant*>(copy)->index(), 1u);
    Value::genericDeleter<Variant>(copy);
}

TEST_F(ValueBoxing, ExtractorYieldsSingleValuesOfTheCollectionType) {
    // The set is filled with {2, 1} first but iterates in sorted order, so the extractor is
    // expected to yield {1, 5} and then {2, 1}.
    Value set = values::makeUnmanagedCollection(unaligned(),
                                                std::set<UnalignedCodeLocation>{{2, 1}, {1, 5}});
    ASSERT_NE(set.extractor, nullptr);
    std::vector<Value> singles = set.extractor(set);
    // Fatal, because the indexing below needs two entries.
    ASSERT_EQ(singles.size(), 2u);
    EXPECT_EQ(singles[0].getValue<UnalignedCodeLocation>(), (UnalignedCodeLocation{1, 5}));
    EXPECT_EQ(singles[1].getValue<UnalignedCodeLocation>(), (UnalignedCodeLocation{2, 1}));
    for (auto const& s : singles) {
        EXPECT_EQ(s.kind, SINGLE);
        EXPECT_EQ(s.type, unaligned());
    }

    // A vector keeps its insertion order, so CXX17 comes out first and reads as 23, then C99 as 1.
    Value enums = values::makeUnmanagedCollection(
        language(), std::vector<LanguageStandard>{LanguageStandard::CXX17, LanguageStandard::C99});
    std::vector<Value> cells = enums.extractor(enums);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].getValue<unsigned long>(), 23u);
    EXPECT_EQ(cells[1].getValue<unsigned long>(), 1u);
    // Although the cells read as unsigned long, they keep the enumeration type, so they still pass
    // the check for LanguageStandard.
    EXPECT_NO_THROW(cells[0].checkCompatible<LanguageStandard>());
}

// The mismatch surfaces while the Value is being built, not at a later read. The name reported is
// that of the type handed in: boxing a CodeLocation under unaligned() names UnalignedCodeLocation.
TEST_F(ValueBoxing, BuildingWithTheWrongTypeFailsItsOwnCheck) {
    expectIncompatible([&] { values::makeSingle(unaligned(), CodeLocation{}); },
                       u"tavro.internal.clang.UnalignedCodeLocation");
    expectIncompatible(
        [&] { values::makeEnumSingle(codeLocation(), TraceLinkSupport::EXCLUDE_TRACE_LINKS); },
        u"tavro.internal.clang.CodeLocation");
}

TEST_F(ValueBoxing, ElementHandlePayloadsKeepCountsBalanced) {
    lattix::Model model = lattix::Model::create(u"counts");
    TestElement a = TestElement::create(model);
    TestElement b = TestElement::create(model);
    // The baseline is taken once a and b exist, so references already held are included and the
    // checks below measure just what boxing adds.
    std::int32_t const before = lattix::test::refCount(a);
    {
        Value v = values::makeSingle(TestElement::metaClass(), a);
        EXPECT_EQ(lattix::test::refCount(a), before + 1);
        // Copying a Value copies the handle in its payload, so the count goes from before + 1 to
        // before + 2.
        Value copy = v;
        EXPECT_EQ(lattix::test::refCount(a), before + 2);
        // The two payloads are separate handles to one element, so equality and hash must follow
        // the element and not the payload address.
        EXPECT_TRUE(v.comparator(v.payload, copy.payload));
        EXPECT_EQ(v.hasher(v.payload), copy.hasher(copy.payload));
        EXPECT_NE(v.hasher(v.payload), 0u);

        Value other = values::makeSingle(TestElement::metaClass(), b);
        EXPECT_FALSE(v.comparator(v.payload, other.payload));

        // Reading returns a further handle, which accounts for before + 3; the Value named other
        // refers to b and does not affect the count of a.
        TestElement read = copy.getValue<TestElement>();
        EXPECT_EQ(read.getImpl(), a.getImpl());
        EXPECT_EQ(lattix::test::refCount(a), before + 3);
        // The hasher holds a reference only while it reads.
        EXPECT_EQ(lattix::test::refCount(a), before + 3);
    }
    // v, copy and read have all gone out of scope, so a lost or doubled release would show up as a
    // difference from the baseline.
    EXPECT_EQ(lattix::test::refCount(a), before);

    TestElement empty;
    // An empty handle is a real payload without an element. It hashes to 0, in contrast to the
    // non-zero hash of a above, and compares unequal to a handle that has an element.
    EXPECT_EQ(Value::genericHasher<TestElement>(&empty), 0u);
    EXPECT_FALSE(Value::genericComparator<TestElement>(&empty, &a));
    EXPECT_TRUE(Value::genericComparator<TestElement>(nullptr, nullptr));
}

} // namespace

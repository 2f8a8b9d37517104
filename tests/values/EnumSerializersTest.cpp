/*
 * Tests the three text forms of an enumeration value, by name, by number and by public identifier,
 * in both directions and at the level of raw enum values as well as boxed Values. Most tests share
 * one lazily built set of serializers for LanguageStandard; TraceLinkSupport serves as the second
 * type for mismatches. Texts that match no literal must end in boost::bad_lexical_cast, while a
 * type mismatch is reported through expectIncompatible. Two tests touch process-wide state: one
 * swaps the global locale and restores it, the other adds an enumeration to the meta registry.
 */
#include <cstdint>
#include <locale>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include "lattix/meta/AbstractMetaPackage.hpp"
#include "lattix/meta/Impl.hpp"
#include "lattix/meta/MetaRegistry.hpp"
#include "tavro/internal/clang/values/EnumSerializers.hpp"
#include "tests/values/ValuesTestSupport.hpp"

using namespace values_test;
using lattix::Value;
using lattix::meta::EnumPropertySerializerAsName;
using lattix::meta::EnumPropertySerializerAsPublicId;
using lattix::meta::EnumPropertySerializerAsValue;
using lattix::meta::PropertySerializer;
using tavro::internal::clang::LanguageStandard;
using tavro::internal::clang::TraceLinkSupport;
namespace values = tavro::internal::clang::values;

namespace {

// Bundles the three serializers over one metamodel enumeration. E is the C++ type the values are
// cast to, while the literals come from `e`; the compiler does not check that the two belong
// together.
template <class E> struct Forms {
    explicit Forms(lattix::meta::Enum const& e) : name(e), value(e), publicId(e) {}
    EnumPropertySerializerAsName<E> name;
    EnumPropertySerializerAsValue<E> value;
    EnumPropertySerializerAsPublicId<E> publicId;
};

Forms<LanguageStandard>& languageForms() {
    // Built on the first call, so the metamodel is not asked for during static initialisation, and
    // then shared by the tests.
    static Forms<LanguageStandard> forms(meta().tavro_internal_clang_LanguageStandard);
    return forms;
}

lattix::meta::Type languageType() {
    return meta().tavro_internal_clang_LanguageStandard;
}
lattix::meta::Type traceType() {
    return meta().tavro_internal_clang_TraceLinkSupport;
}

std::string digits(std::int32_t v) {
    return std::to_string(v);
}
// Widens character by character, which is enough for the ASCII digits and signs it is used on.
std::u16string wide(std::string const& s) {
    return std::u16string(s.begin(), s.end());
}

// Checks both directions separately, so an error in writing cannot be hidden by the same error in
// parsing. `value` is the literal's number and `name` its name in the metamodel.
template <class E>
void expectRoundTrip(Forms<E>& f, std::u16string const& name, std::int32_t value) {
    auto const e = static_cast<E>(value);
    EXPECT_EQ(f.name.serializeEnumValue(e), name);
    EXPECT_EQ(f.value.serializeEnumValue(e), wide(digits(value)));
    EXPECT_EQ(f.publicId.serializeEnumValue(e), name); // no literal has a public identifier
    EXPECT_EQ(f.name.parseEnumValue(name), e);
    EXPECT_EQ(f.value.parseEnumValue(wide(digits(value))), e);
    EXPECT_EQ(f.publicId.parseEnumValue(name), e);
}

// Every literal of both enumerations reads back under all three forms.
TEST(EnumSerializers, EveryLiteralRoundTripsUnderAllThreeForms) {
    auto const& m = meta();
    Forms<TraceLinkSupport> trace(m.tavro_internal_clang_TraceLinkSupport);
    int literals = 0;
    // Walks the package's elements by position: 61 to 85 are the LanguageStandard literals, 86 is
    // an enumeration, and 87 and 88 are the TraceLinkSupport literals. The numbers have to follow
    // the metamodel when elements are added or moved.
    for (std::size_t position = 61; position <= 88; ++position) {
        if (position == 86)
            continue; // the second enumeration itself
        // The static_cast is unchecked, so the range must contain nothing but literals. That is
        // why position 86 is skipped before this point.
        lattix::meta::EnumLiteral literal(
            static_cast<lattix::meta::EnumLiteral::Impl*>(m.element(position).getImpl()));
        ASSERT_TRUE(literal.getImpl());
        std::u16string const name = literal.getImpl()->getName();
        std::int32_t const value = literal.getImpl()->getValue();
        SCOPED_TRACE(narrow(name));
        ++literals;
        if (position < 86) {
            expectRoundTrip(languageForms(), name, value);
        } else {
            expectRoundTrip(trace, name, value);
        }
    }
    // 25 literals from positions 61 to 85 plus 2 from 87 and 88. The count catches a loop that
    // skips more than the one position.
    EXPECT_EQ(literals, 27);
}

TEST(EnumSerializers, KnownTexts) {
    auto& f = languageForms();
    EXPECT_EQ(f.name.serializeEnumValue(static_cast<LanguageStandard>(23)), u"CXX17");
    EXPECT_EQ(f.name.parseEnumValue(u"GNU_CXX11"), static_cast<LanguageStandard>(31));
    EXPECT_EQ(f.value.serializeEnumValue(LanguageStandard::CUDA_CUDA), u"60");
    // The number form accepts a leading sign, and "-0" below is plain zero, the value of C90.
    EXPECT_EQ(f.value.parseEnumValue(u"+60"), LanguageStandard::CUDA_CUDA);
    EXPECT_EQ(f.value.parseEnumValue(u"-0"), LanguageStandard::C90);
    // A value of no literal.
    auto seven = static_cast<LanguageStandard>(7);
    // The two textual forms have nothing to write for 7 and return an empty string, which they
    // would refuse to parse. The number form writes the digits regardless, though it would not
    // read "7" back either.
    EXPECT_EQ(f.name.serializeEnumValue(seven), u"");
    EXPECT_EQ(f.publicId.serializeEnumValue(seven), u"");
    EXPECT_EQ(f.value.serializeEnumValue(seven), u"7");
    EXPECT_EQ(f.value.serializeEnumValue(static_cast<LanguageStandard>(-12)), u"-12");
}

TEST(EnumSerializers, RejectedTexts) {
    auto& f = languageForms();
    struct Row {
        // Identifies one of the three forms by address; the lambda below turns it back into the
        // concrete serializer.
        PropertySerializer const* form;
        std::u16string text;
    };
    // Picks the concrete serializer by comparing addresses, so a row must point into the shared
    // `f`. Anything that is neither the name nor the value form is taken as the public identifier
    // form.
    auto parse = [&](PropertySerializer const* form, std::u16string const& text) {
        if (form == &f.name)
            return f.name.parseEnumValue(text);
        if (form == &f.value)
            return f.value.parseEnumValue(text);
        return f.publicId.parseEnumValue(text);
    };
    // The number rows cover stray blanks and letters, missing digits, numbers outside 32 bits and
    // numbers without a literal. 2147483648 is 2^31, one more than a signed 32-bit integer holds.
    // U+0136 and U+0130 have the low bytes 0x36 and 0x30, the codes of '6' and '0', so cutting
    // each unit to a byte would produce "60". The name rows show that matching is exact in case
    // and length.
    std::vector<Row> rows = {
        {&f.value, u" 60"},
        {&f.value, u"60 "},
        {&f.value, u"6a0"},
        {&f.value, u""},
        {&f.value, u"+"},
        {&f.value, u"-"},
        {&f.value, u"2147483648"},
        {&f.value, u"99"},         // converts, but no literal has it
        {&f.value, u"4294967356"}, // 2^32 + 60: out of range, not 60
        {&f.value, u"7"},
        {&f.value, u"C99"},
        // The text reaches the number parser as UTF-8, whole: not cut at a NUL, not
        // narrowed code unit by code unit (either would read "60" in the first three),
        // and digits other than ASCII ones are no digits.
        {&f.value, std::u16string(u"60\0", 3)},
        {&f.value, u"\u0136\u0130"},
        {&f.value, std::u16string{0xD836, u'0'}}, // a lone surrogate, then '0'
        {&f.value, u"\uFF16\uFF10"},
        {&f.name, u"c99"},
        {&f.name, u""},
        {&f.name, u"1"},
        {&f.name, u"C99 "},
        {&f.publicId, u"CPP"},
        {&f.publicId, u""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE("'" + narrow(row.text) + "'");
        try {
            parse(row.form, row.text);
            // Reached only if parsing succeeded. ADD_FAILURE does not leave the test, so the
            // remaining rows still run.
            ADD_FAILURE() << "parsed";
        } catch (boost::bad_lexical_cast const& e) {
            // The message text is compared too, which EXPECT_THROW alone could not do.
            EXPECT_STREQ(e.what(),
                         "bad lexical cast: source type value could not be interpreted as target");
        }
    }
}

// The decimal form groups digits as the process-wide locale does.
TEST(EnumSerializers, DecimalFormFollowsTheGlobalLocale) {
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return ','; }
        // The string holds one character of value 3, not the digit '3': groups of three digits,
        // repeated.
        std::string do_grouping() const override { return "\3"; }
    };
    // std::locale::global returns the locale it replaces, which is kept for restoring. The new
    // locale takes over the facet, so it is not deleted here.
    std::locale const saved =
        std::locale::global(std::locale(std::locale::classic(), new Grouping));
    auto& f = languageForms();
    std::u16string grouped = f.value.serializeEnumValue(static_cast<LanguageStandard>(1234567));
    std::u16string small = f.value.serializeEnumValue(LanguageStandard::CUDA_CUDA);
    LanguageStandard parsed = f.value.parseEnumValue(u"60");
    // Restored before the checks, so the other tests and the reporting of failures do not run
    // under the changed locale.
    std::locale::global(saved);
    EXPECT_EQ(grouped, u"1,234,567");
    // Two digits do not fill a group of three, so no separator appears.
    EXPECT_EQ(small, u"60");
    EXPECT_EQ(parsed, LanguageStandard::CUDA_CUDA);

    // An 8-bit separator above 0x7f widens to the character of that code, not to a
    // sign-extended code unit.
    struct HighSeparator : std::numpunct<char> {
        // Where char is signed, this is a negative value. Widened without going through unsigned
        // char it would become 0xFFA0 instead of 0x00A0.
        char do_thousands_sep() const override { return '\xA0'; }
        std::string do_grouping() const override { return "\3"; }
    };
    std::locale::global(std::locale(std::locale::classic(), new HighSeparator));
    std::u16string high = f.value.serializeEnumValue(static_cast<LanguageStandard>(1234));
    std::locale::global(saved);
    EXPECT_EQ(high, u"1\u00A0234");
}

// A literal with a public identifier is written and read by it; one without, by its name.
TEST(EnumSerializers, PublicIdentifiers) {
    lattix::meta::MetaRegistry& registry = lattix::meta::MetaRegistry::getInstance();
    // Declared outside the block because the serializer is built from it after the thawer is gone.
    lattix::meta::Enum fixture;
    {
        // Holds the registry thawed while the enumeration is put together; the end of the block
        // releases it.
        auto thawer = registry.getFreezer().thaw();
        lattix::meta::AbstractMetaPackage factory;
        fixture = factory.createEnum(u"PublicIdFixture", "5d8c7a52-4f1e-4b53-9a0e-0c3f2b1a9e01");
        lattix::meta::EnumLiteral a =
            factory.createEnumLiteral(u"A", 0, "5d8c7a52-4f1e-4b53-9a0e-0c3f2b1a9e02");
        lattix::meta::EnumLiteral b =
            factory.createEnumLiteral(u"B", 1, "5d8c7a52-4f1e-4b53-9a0e-0c3f2b1a9e03");
        // Attaching the literals to their enumeration is what lets the serializer find them
        // through `fixture`.
        a.getImpl()->setParentEnum(fixture);
        b.getImpl()->setParentEnum(fixture);
        lattix::test::setPublicId(a, u"pub-a");
    }
    // TraceLinkSupport only lends its C++ type here. The texts come from the fixture, where 0 is A
    // and 1 is B.
    EnumPropertySerializerAsPublicId<TraceLinkSupport> form(fixture);
    EXPECT_EQ(form.serializeEnumValue(static_cast<TraceLinkSupport>(0)), u"pub-a");
    EXPECT_EQ(form.serializeEnumValue(static_cast<TraceLinkSupport>(1)), u"B");
    EXPECT_EQ(form.parseEnumValue(u"pub-a"), static_cast<TraceLinkSupport>(0));
    EXPECT_EQ(form.parseEnumValue(u"B"), static_cast<TraceLinkSupport>(1));
    // A's name is no longer how A is found.
    EXPECT_THROW(form.parseEnumValue(u"A"), boost::bad_lexical_cast);
}

// Covers the functions that take or return boxed Values, where the Value's type and kind are
// checked in addition to the text. An enumeration value is read back as an unsigned number: C99 as
// 1, CXX11 as 21. In the wide value used further down, 0x100000001 is 2^32 + 1, so its low 32 bits
// are 1 and it is written as C99.
TEST(EnumSerializers, ValueSide) {
    auto& f = languageForms();
    Value c99 = f.name.parseValue(u"C99", languageType());
    EXPECT_EQ(c99.kind, lattix::ValueMeta::KIND_SINGLE);
    EXPECT_EQ(c99.getValue<unsigned long>(), 1u);
    EXPECT_EQ(f.name.serializeValue(c99), u"C99");

    // Parsed first, then checked against the given type.
    expectIncompatible([&] { f.name.parseValue(u"C99", traceType()); },
                       u"tavro.internal.clang.TraceLinkSupport");
    // The type is just as wrong as above, but the text fails first, which shows that parsing
    // precedes the type check.
    EXPECT_THROW(f.name.parseValue(u"nope", traceType()), boost::bad_lexical_cast);

    Value optional = f.name.parseOptionalValue(u"CXX11", languageType());
    EXPECT_EQ(optional.getValue<unsigned long>(), 21u);
    // An empty text is an error and not a way to write an empty optional.
    EXPECT_THROW(f.name.parseOptionalValue(u"", languageType()), boost::bad_lexical_cast);
    expectIncompatible([&] { f.name.parseOptionalValue(u"C99", traceType()); },
                       u"tavro.internal.clang.TraceLinkSupport");

    EXPECT_EQ(f.value.createDefaultValue(languageType()).getValue<unsigned long>(), 0u);
    Forms<TraceLinkSupport> trace(meta().tavro_internal_clang_TraceLinkSupport);
    EXPECT_EQ(trace.value.createDefaultValue(traceType()).getValue<unsigned long>(), 0u);
    expectIncompatible([&] { f.value.createDefaultValue(traceType()); },
                       u"tavro.internal.clang.TraceLinkSupport");
    // Unlike createDefaultValue just above, this accepts the type of the other enumeration, since
    // there is no value to match against it.
    Value empty = f.value.createEmptyOptionalValue(traceType());
    EXPECT_EQ(empty.kind, lattix::ValueMeta::KIND_NONE);
    EXPECT_EQ(empty.payload, nullptr);

    // Only the low 32 bits of the cell count; no payload reads as 0.
    EXPECT_EQ(f.name.serializeValue(
                  rawValue(languageType(), lattix::ValueMeta::KIND_SINGLE, 0x100000001ul)),
              u"C99");
    // C90 is the literal with value 0, so a missing payload appears under that name.
    EXPECT_EQ(f.name.serializeValue(bareValue(languageType(), lattix::ValueMeta::KIND_SINGLE)),
              u"C90");
    expectIncompatible([&] { f.name.serializeValue(trace.name.createDefaultValue(traceType())); },
                       u"tavro.internal.clang.TraceLinkSupport");
    expectIncompatible(
        [&] { f.name.serializeValue(bareValue(languageType(), lattix::ValueMeta::KIND_NONE)); },
        u"tavro.internal.clang.LanguageStandard");
}

TEST(EnumSerializers, Combine) {
    auto& f = languageForms();
    std::vector<Value> in;
    // 31 is GNU_CXX11 and 1 is C99. Out of order and with a repeat, so set and sequence must
    // differ.
    for (int v : {31, 1, 31})
        in.push_back(values::makeEnumSingle(languageType(), static_cast<LanguageStandard>(v)));

    Value set = f.name.combineAsUnmanagedSetValue(languageType(), in);
    EXPECT_EQ(set.kind, lattix::ValueMeta::KIND_SET);
    EXPECT_FALSE(set.managed);
    EXPECT_EQ(*static_cast<std::set<LanguageStandard> const*>(set.payload),
              (std::set<LanguageStandard>{LanguageStandard::C99, LanguageStandard::GNU_CXX11}));

    Value sequence = f.name.combineAsUnmanagedSequenceValue(languageType(), in);
    EXPECT_EQ(sequence.kind, lattix::ValueMeta::KIND_SEQUENCE);
    EXPECT_EQ(*static_cast<std::vector<LanguageStandard> const*>(sequence.payload),
              (std::vector<LanguageStandard>{LanguageStandard::GNU_CXX11, LanguageStandard::C99,
                                             LanguageStandard::GNU_CXX11}));
    EXPECT_EQ(sequence.extractor(sequence).size(), 3u);

    // Negative values order before positive ones.
    Value signedSet = f.name.combineAsUnmanagedSetValue(
        languageType(),
        {values::makeEnumSingle(languageType(), static_cast<LanguageStandard>(3)),
         values::makeEnumSingle(languageType(), static_cast<LanguageStandard>(-2))});
    // begin() is the smallest element. If the values were compared as unsigned, -2 would be
    // 4294967294 and 3 would come first.
    EXPECT_EQ(static_cast<int>(
                  *static_cast<std::set<LanguageStandard> const*>(signedSet.payload)->begin()),
              -2);

    // An empty input still gives an allocated, empty set, so the payload can be dereferenced.
    Value none = f.name.combineAsUnmanagedSetValue(languageType(), {});
    EXPECT_FALSE(none.managed);
    EXPECT_TRUE(static_cast<std::set<LanguageStandard> const*>(none.payload)->empty());

    // The elements are fine; the type argument is wrong and is the one reported.
    expectIncompatible([&] { f.name.combineAsUnmanagedSequenceValue(traceType(), in); },
                       u"tavro.internal.clang.TraceLinkSupport");
    // With the right type argument, a single foreign element is enough to refuse the whole list.
    in.push_back(values::makeSingle(standardType(u"String"), std::u16string(u"x")));
    expectIncompatible([&] { f.name.combineAsUnmanagedSetValue(languageType(), in); }, u"String");
}

} // namespace

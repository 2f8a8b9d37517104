/*
 * Exercises the three datatype serializers for code locations through boxed lattix Values: reading
 * a property out of a struct, writing one into a copy, and building default, empty and combined
 * values. A struct is boxed with one of the boxed() overloads and handed to a file-wide serializer
 * together with a metamodel property; the Value that comes back is unboxed and compared. The eight
 * unsigned fields are driven from one table, and the first test relies on its order. Other tests
 * pin down failures: which message is raised, which names it carries, and which check wins when
 * two arguments are wrong at once.
 */
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lattix/meta/Impl.hpp"
#include "tavro/internal/clang/values/DatatypeSerializers.hpp"
#include "tests/values/ValuesTestSupport.hpp"

using namespace values_test;
using lattix::Value;
using lattix::ValueMeta;
using lattix::meta::DatatypeSerializer;
using lattix::meta::Property;
using tavro::internal::clang::CodeLocation;
using tavro::internal::clang::CodeLocationDatatypeSerializer;
using tavro::internal::clang::CodeLocationPair;
using tavro::internal::clang::CodeLocationPairDatatypeSerializer;
using tavro::internal::clang::UnalignedCodeLocation;
using tavro::internal::clang::UnalignedCodeLocationDatatypeSerializer;
namespace values = tavro::internal::clang::values;

namespace {

// Qualified names as they appear in message arguments. A failing call is recognised by the name it
// reports, so these must match the registered type names exactly.
std::u16string const CL = u"tavro.internal.clang.CodeLocation";
std::u16string const UCL = u"tavro.internal.clang.UnalignedCodeLocation";
std::u16string const PAIR = u"tavro.internal.clang.CodeLocationPair";

// One shared object per serializer. The tests compare the addresses of these objects to tell which
// struct a table row belongs to, so rows must point here and not at copies.
CodeLocationDatatypeSerializer const codeLocationSerializer;
UnalignedCodeLocationDatatypeSerializer const unalignedSerializer;
CodeLocationPairDatatypeSerializer const pairSerializer;

Value boxed(CodeLocation const& x) {
    return values::makeSingle(meta().tavro_internal_clang_CodeLocation, x);
}
Value boxed(UnalignedCodeLocation const& x) {
    return values::makeSingle(meta().tavro_internal_clang_UnalignedCodeLocation, x);
}
Value boxed(CodeLocationPair const& x) {
    return values::makeSingle(meta().tavro_internal_clang_CodeLocationPair, x);
}
// Unsigned fields travel as UInteger64 whatever struct they come from, so this overload supplies
// the new value for the setters.
Value boxed(unsigned long x) {
    return values::makeSingle(standardType(u"UInteger64"), x);
}

/// The unsigned fields of both location types, in declared order.
struct UnsignedField {
    // Points at one of the file-wide serializers and doubles as the marker for the struct type
    // that the row's `read` expects.
    DatatypeSerializer const* serializer;
    Property property;
    // Reads the field straight from the unboxed struct, without the serializer, so a write can be
    // checked independently of getPropertyValue. It must be given a Value of the struct type that
    // goes with `serializer`.
    std::uint64_t (*read)(Value const&);
};

// The order of the rows is part of the contract: GetAndSetEveryUnsignedField counts upwards along
// it, six CodeLocation rows first and then Line and Column. A row added or moved here needs
// matching values in that test.
std::vector<UnsignedField> unsignedFields() {
    auto const& m = meta();
    return {
        {&codeLocationSerializer, m.tavro_internal_clang_CodeLocation_StartOffset,
         [](Value const& v) { return v.getValue<CodeLocation>().startOffset; }},
        {&codeLocationSerializer, m.tavro_internal_clang_CodeLocation_EndOffset,
         [](Value const& v) { return v.getValue<CodeLocation>().endOffset; }},
        {&codeLocationSerializer, m.tavro_internal_clang_CodeLocation_StartLine,
         [](Value const& v) { return v.getValue<CodeLocation>().startLine; }},
        {&codeLocationSerializer, m.tavro_internal_clang_CodeLocation_StartColumn,
         [](Value const& v) { return v.getValue<CodeLocation>().startColumn; }},
        {&codeLocationSerializer, m.tavro_internal_clang_CodeLocation_EndLine,
         [](Value const& v) { return v.getValue<CodeLocation>().endLine; }},
        {&codeLocationSerializer, m.tavro_internal_clang_CodeLocation_EndColumn,
         [](Value const& v) { return v.getValue<CodeLocation>().endColumn; }},
        {&unalignedSerializer, m.tavro_internal_clang_UnalignedCodeLocation_Line,
         [](Value const& v) { return v.getValue<UnalignedCodeLocation>().line; }},
        {&unalignedSerializer, m.tavro_internal_clang_UnalignedCodeLocation_Column,
         [](Value const& v) { return v.getValue<UnalignedCodeLocation>().column; }},
    };
}

// For each table row, reads the field, writes 42 into it, and then confirms that the input and the
// neighbouring fields kept their values.
TEST(DatatypeSerializers, GetAndSetEveryUnsignedField) {
    // Every field holds a different number, its position in the struct, so a serializer that mixes
    // up two fields returns a wrong number instead of passing by chance.
    CodeLocation const location{1, 2, 3, 4, 5, 6};
    UnalignedCodeLocation const unaligned{1, 2};
    std::uint64_t expected = 1;
    for (auto const& field : unsignedFields()) {
        SCOPED_TRACE(narrow(field.property.getImpl()->getName()));
        bool const isLocation = field.serializer == &codeLocationSerializer;
        // After the six CodeLocation rows the counter stands at 7, while Line holds 1, so counting
        // starts again here. Column then expects 2.
        if (field.property == meta().tavro_internal_clang_UnalignedCodeLocation_Line)
            expected = 1;
        Value const input = isLocation ? boxed(location) : boxed(unaligned);

        Value got = field.serializer->getPropertyValue(input, field.property);
        EXPECT_EQ(got.kind, ValueMeta::KIND_SINGLE);
        EXPECT_EQ(got.type, standardType(u"UInteger64"));
        EXPECT_EQ(got.getValue<unsigned long>(), expected);

        // 42 occurs nowhere in the inputs, so reading it back proves that the write reached this
        // field.
        Value changed = field.serializer->setPropertyValue(input, field.property, boxed(42ul));
        EXPECT_EQ(field.read(changed), 42u);
        EXPECT_EQ(field.read(input), expected); // the given Value is unchanged
        // Every other field keeps its value.
        for (auto const& other : unsignedFields()) {
            // Rows of the other serializer are skipped because their `read` would unbox the wrong
            // struct type, and the field just written is skipped because it is meant to differ.
            if (other.serializer != field.serializer || other.property == field.property)
                continue;
            EXPECT_EQ(other.read(changed), other.read(input));
        }
        ++expected;
    }
}

// The pair's properties are structs, not numbers, so a getter has to return a boxed struct of the
// right type and a setter has to replace one half as a whole.
TEST(DatatypeSerializers, PairFields) {
    auto const& m = meta();
    // The first braces are the unaligned line and column, the second the six numbers of the
    // aligned location.
    CodeLocationPair const pair{{1, 2}, {1, 2, 3, 4, 5, 6}};
    Value const input = boxed(pair);

    Value unaligned = pairSerializer.getPropertyValue(
        input, m.tavro_internal_clang_CodeLocationPair_UnalignedLocation);
    // Wrapping the metamodel entry in Type lets both sides compare as Type.
    EXPECT_EQ(unaligned.type, lattix::meta::Type(m.tavro_internal_clang_UnalignedCodeLocation));
    EXPECT_EQ(unaligned.getValue<UnalignedCodeLocation>(), pair.unalignedLocation);
    Value aligned = pairSerializer.getPropertyValue(
        input, m.tavro_internal_clang_CodeLocationPair_AlignedLocation);
    EXPECT_EQ(aligned.getValue<CodeLocation>(), pair.alignedLocation);

    Value replaced = pairSerializer.setPropertyValue(
        input, m.tavro_internal_clang_CodeLocationPair_AlignedLocation,
        boxed(CodeLocation{9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(replaced.getValue<CodeLocationPair>(),
              (CodeLocationPair{{1, 2}, {9, 9, 9, 9, 9, 9}}));
    // Starts again from `input`, not from the previous result. The aligned half is therefore
    // expected to be 1 to 6 again and not the nines written above.
    replaced = pairSerializer.setPropertyValue(
        input, m.tavro_internal_clang_CodeLocationPair_UnalignedLocation,
        boxed(UnalignedCodeLocation{7, 8}));
    EXPECT_EQ(replaced.getValue<CodeLocationPair>(),
              (CodeLocationPair{{7, 8}, {1, 2, 3, 4, 5, 6}}));
    // Two writes were made from `input`; it must still equal the pair it was boxed from.
    EXPECT_EQ(input.getValue<CodeLocationPair>(), pair);
}

// A boxed pair read back through the serializers, field by field, equals the original.
TEST(DatatypeSerializers, BoxedPairReadsBackFieldByField) {
    auto const& m = meta();
    // The two halves use separate number ranges, 11 to 12 and 101 to 106, so a value that ends up
    // in the wrong half is visible in the comparison.
    CodeLocationPair const original{{11, 12}, {101, 102, 103, 104, 105, 106}};
    Value const input = boxed(original);

    Value u = pairSerializer.getPropertyValue(
        input, m.tavro_internal_clang_CodeLocationPair_UnalignedLocation);
    Value a = pairSerializer.getPropertyValue(
        input, m.tavro_internal_clang_CodeLocationPair_AlignedLocation);
    // The getter returns a boxed number; this unwraps it so the result can go directly into a
    // setter.
    auto field = [](DatatypeSerializer const& s, Value const& v, Property const& p) {
        return s.getPropertyValue(v, p).getValue<unsigned long>();
    };
    // Starts from all zeros. No field of `original` is zero, so a field that was not carried over
    // makes the comparison fail.
    CodeLocationPair rebuilt{};
    rebuilt.unalignedLocation
        .setLine(field(unalignedSerializer, u, m.tavro_internal_clang_UnalignedCodeLocation_Line))
        .setColumn(
            field(unalignedSerializer, u, m.tavro_internal_clang_UnalignedCodeLocation_Column));
    rebuilt.alignedLocation
        .setStartOffset(
            field(codeLocationSerializer, a, m.tavro_internal_clang_CodeLocation_StartOffset))
        .setEndOffset(
            field(codeLocationSerializer, a, m.tavro_internal_clang_CodeLocation_EndOffset))
        .setStartLine(
            field(codeLocationSerializer, a, m.tavro_internal_clang_CodeLocation_StartLine))
        .setStartColumn(
            field(codeLocationSerializer, a, m.tavro_internal_clang_CodeLocation_StartColumn))
        .setEndLine(field(codeLocationSerializer, a, m.tavro_internal_clang_CodeLocation_EndLine))
        .setEndColumn(
            field(codeLocationSerializer, a, m.tavro_internal_clang_CodeLocation_EndColumn));
    EXPECT_EQ(rebuilt, original);

    // And written back field by field through setPropertyValue, from the default value.
    Value built = pairSerializer.createDefaultValue();
    // The result is assigned back because setPropertyValue leaves its argument alone and returns a
    // changed Value. Without the assignment the second call would start from the default again and
    // lose this half.
    built = pairSerializer.setPropertyValue(
        built, m.tavro_internal_clang_CodeLocationPair_UnalignedLocation, u);
    built = pairSerializer.setPropertyValue(
        built, m.tavro_internal_clang_CodeLocationPair_AlignedLocation, a);
    EXPECT_EQ(built.getValue<CodeLocationPair>(), original);
}

// A property that does not belong to the serializer's datatype, or a null Property, must raise
// NoSuchProperty from the getter and the setter alike.
TEST(DatatypeSerializers, NoSuchPropertyArguments) {
    auto const& m = meta();
    struct Row {
        DatatypeSerializer const* serializer;
        // Always of the serializer's own type, so the check of the input passes and the property
        // is what fails.
        Value input;
        Property property;
        // First message argument: the name of the property that was passed, or an empty string for
        // a null Property.
        std::u16string name;
        // Second message argument: the datatype that was searched, not the one that owns the
        // property.
        std::u16string datatype;
    };
    std::vector<Row> rows = {
        {&codeLocationSerializer, boxed(CodeLocation{}),
         m.tavro_internal_clang_UnalignedCodeLocation_Line, u"Line", CL},
        {&codeLocationSerializer, boxed(CodeLocation{}), Property(), u"", CL},
        {&unalignedSerializer, boxed(UnalignedCodeLocation{}),
         m.tavro_internal_clang_CodeLocation_StartOffset, u"StartOffset", UCL},
        {&pairSerializer, boxed(CodeLocationPair{}), m.tavro_internal_clang_CompileCommand_SrcFile,
         u"SrcFile", PAIR},
        {&pairSerializer, boxed(CodeLocationPair{}), Property(), u"", PAIR},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(narrow(row.datatype) + " / '" + narrow(row.name) + "'");
        expectMessage([&] { row.serializer->getPropertyValue(row.input, row.property); },
                      LATTIX_MESSAGES, "NoSuchProperty", {row.name, row.datatype});
        // The new Value is not read for a property that matches nothing.
        expectMessage([&] { row.serializer->setPropertyValue(row.input, row.property, Value()); },
                      LATTIX_MESSAGES, "NoSuchProperty", {row.name, row.datatype});
    }
}

// Several calls here are wrong in two ways at once, and the reported type shows which check came
// first. The order matters to callers because it decides which message they see.
TEST(DatatypeSerializers, OrderOfChecks) {
    auto const& m = meta();
    Value const location = boxed(CodeLocation{1, 2, 3, 4, 5, 6});
    // A String fits none of the serializers, neither as input nor as new value.
    Value const text = values::makeSingle(standardType(u"String"), std::u16string(u"x"));
    // The given Value is read first.
    expectIncompatible([&] { codeLocationSerializer.setPropertyValue(text, Property(), text); },
                       u"String");
    expectIncompatible(
        [&] {
            // The null Property would raise NoSuchProperty, but the input has the wrong type and
            // is read earlier, so its type name is reported.
            codeLocationSerializer.getPropertyValue(boxed(UnalignedCodeLocation{}), Property());
        },
        UCL);
    // Then the property, then the new Value.
    expectIncompatible(
        [&] {
            // Input and property are both valid now, so the new value is reached and its type is
            // what gets named.
            codeLocationSerializer.setPropertyValue(
                location, m.tavro_internal_clang_CodeLocation_StartOffset, text);
        },
        u"String");
    expectIncompatible(
        [&] {
            // The expected type is that of the chosen property: AlignedLocation needs a
            // CodeLocation, so the other location type is refused although the pair itself
            // contains one.
            pairSerializer.setPropertyValue(boxed(CodeLocationPair{}),
                                            m.tavro_internal_clang_CodeLocationPair_AlignedLocation,
                                            boxed(UnalignedCodeLocation{}));
        },
        UCL);
    // Kind none is no single value.
    expectIncompatible(
        [&] {
            // The type matches and only the kind is wrong, so the message names the serializer's
            // own type.
            codeLocationSerializer.getPropertyValue(
                codeLocationSerializer.createEmptyOptionalValue(),
                m.tavro_internal_clang_CodeLocation_StartLine);
        },
        CL);
}

TEST(DatatypeSerializers, MissingPayloadReadsAsZero) {
    // Right type and kind but no payload: the getters must yield 0 for such a value instead of
    // following the null pointer.
    Value bare = bareValue(meta().tavro_internal_clang_CodeLocation, ValueMeta::KIND_SINGLE);
    for (auto const& field : unsignedFields()) {
        // `bare` is a CodeLocation, so the two rows of the other type do not apply.
        if (field.serializer != &codeLocationSerializer)
            continue;
        EXPECT_EQ(
            codeLocationSerializer.getPropertyValue(bare, field.property).getValue<unsigned long>(),
            0u);
    }
}

TEST(DatatypeSerializers, DefaultEmptyAndCombined) {
    auto const& m = meta();
    Value def = unalignedSerializer.createDefaultValue();
    EXPECT_EQ(def.kind, ValueMeta::KIND_SINGLE);
    EXPECT_EQ(def.type, lattix::meta::Type(m.tavro_internal_clang_UnalignedCodeLocation));
    EXPECT_EQ(def.getValue<UnalignedCodeLocation>(), UnalignedCodeLocation{});
    Value empty = pairSerializer.createEmptyOptionalValue();
    EXPECT_EQ(empty.kind, ValueMeta::KIND_NONE);
    EXPECT_EQ(empty.type, lattix::meta::Type(m.tavro_internal_clang_CodeLocationPair));
    // An empty optional still carries its type; only the payload is absent.
    EXPECT_EQ(empty.payload, nullptr);

    lattix::meta::Type const type = m.tavro_internal_clang_UnalignedCodeLocation;
    // Unsorted and with a duplicate, so that set and sequence must give different results from the
    // same input.
    std::vector<Value> in = {boxed(UnalignedCodeLocation{2, 1}), boxed(UnalignedCodeLocation{1, 5}),
                             boxed(UnalignedCodeLocation{2, 1})};
    // The payload is a plain std::set of the struct type, and the Value is marked as not managed.
    // The cast below must name exactly that container type, since the payload pointer carries no
    // type of its own.
    Value set = unalignedSerializer.combineAsUnmanagedSetValue(type, in);
    EXPECT_EQ(set.kind, ValueMeta::KIND_SET);
    EXPECT_FALSE(set.managed);
    EXPECT_EQ(*static_cast<std::set<UnalignedCodeLocation> const*>(set.payload),
              (std::set<UnalignedCodeLocation>{{1, 5}, {2, 1}}));
    Value sequence = unalignedSerializer.combineAsUnmanagedSequenceValue(type, in);
    EXPECT_EQ(sequence.kind, ValueMeta::KIND_SEQUENCE);
    // The sequence keeps the input order and the repeated {2, 1}, where the set above held two
    // elements.
    EXPECT_EQ(*static_cast<std::vector<UnalignedCodeLocation> const*>(sequence.payload),
              (std::vector<UnalignedCodeLocation>{{2, 1}, {1, 5}, {2, 1}}));
    EXPECT_EQ(sequence.extractor(sequence).size(), 3u);

    // No elements still means a payload: an empty vector, not a null pointer, so a reader can
    // dereference it without a special case.
    Value none = codeLocationSerializer.combineAsUnmanagedSequenceValue(
        m.tavro_internal_clang_CodeLocation, {});
    EXPECT_FALSE(none.managed);
    EXPECT_TRUE(static_cast<std::vector<CodeLocation> const*>(none.payload)->empty());

    expectIncompatible(
        [&] {
            // All elements fit the serializer, but the given type does not, and it is the given
            // type that is reported.
            unalignedSerializer.combineAsUnmanagedSetValue(m.tavro_internal_clang_CodeLocation, in);
        },
        CL);
    // Now the type argument is right and the last element is foreign, so the whole call fails and
    // names that element's type.
    in.push_back(boxed(CodeLocation{}));
    expectIncompatible([&] { unalignedSerializer.combineAsUnmanagedSequenceValue(type, in); }, CL);
}

} // namespace

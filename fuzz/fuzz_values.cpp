// Boxed values and the datatype serializers: a Value reads back as the type it was made
// of and refuses the types of other families; a serializer reads and replaces exactly the
// field its property names, leaves the given Value alone, and refuses other properties,
// other datatypes and new values of the wrong type.

#include "fuzz/FuzzSupport.hpp"

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/DatatypeSerializers.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>

#include <boost/optional.hpp>

#include <exception>
#include <functional>
#include <vector>

namespace {

using namespace tavro::internal::clang;
namespace values = tavro::internal::clang::values;
using lattix::Value;

MetaPackageClangbridge_lattix& mp() {
    return *MetaPackageClangbridge_lattix::getInstance();
}

// The order matters: the fuzzer picks a datatype as LOCATION plus 0 to 2, so UNALIGNED and PAIR
// must follow it directly. KINDS is the number of kinds and stays last.
enum Kind { NUMBER, TEXT, OPTIONAL_TEXT, LOCATION, UNALIGNED, PAIR, LANGUAGE, TRACE, KINDS };
/// Kinds whose Values may be read as one another.
int family(int kind) {
    switch (kind) {
    case NUMBER:
    case LANGUAGE:
    case TRACE:
        return 0;
    case TEXT:
    case OPTIONAL_TEXT:
        return 1;
    default:
        // LOCATION, UNALIGNED and PAIR are families of their own. Their values 3 to 5 cannot
        // collide with the 0 and 1 returned above.
        return kind;
    }
}

/// One native value of each kind, from the input.
struct Natives {
    unsigned long number;
    std::u16string text;
    boost::optional<std::u16string> optionalText;
    CodeLocation location;
    UnalignedCodeLocation unaligned;
    CodeLocationPair pair;
    LanguageStandard language;
    TraceLinkSupport trace;

    // Consumes the input in a fixed order, so the same bytes give the same natives. `optionalText`
    // stays unset when its byte is even, and then takes no text from the input.
    explicit Natives(fuzz::Reader& in) {
        number = in.smallOrAny();
        text = in.text16();
        if (in.byte() % 2)
            optionalText = in.text16();
        location = CodeLocation{in.smallOrAny(), in.smallOrAny(), in.smallOrAny(),
                                in.smallOrAny(), in.smallOrAny(), in.smallOrAny()};
        unaligned = UnalignedCodeLocation{in.smallOrAny(), in.smallOrAny()};
        pair = CodeLocationPair{UnalignedCodeLocation{in.smallOrAny(), in.smallOrAny()},
                                CodeLocation{in.smallOrAny(), in.smallOrAny(), in.smallOrAny(),
                                             in.smallOrAny(), in.smallOrAny(), in.smallOrAny()}};
        // Takes any 32-bit value, including ones that no enumerator names, whereas `trace` is kept
        // to 0 to 2.
        language = static_cast<LanguageStandard>(static_cast<std::int32_t>(in.u32()));
        trace = static_cast<TraceLinkSupport>(static_cast<std::int32_t>(in.byte() % 3));
    }
};

lattix::meta::Type standard(char16_t const* name) {
    return lattix::meta::MetaRegistry::getInstance().getType(name);
}

// Enumerations go through `makeEnumSingle` with their own metamodel type, the other kinds through
// `makeSingle`. Any kind not listed is boxed as TRACE.
Value box(Natives const& n, int kind) {
    auto& m = mp();
    switch (kind) {
    case NUMBER:
        return values::makeSingle(standard(u"UInteger64"), n.number);
    case TEXT:
        return values::makeSingle(standard(u"String"), n.text);
    case OPTIONAL_TEXT:
        // An absent text still becomes a Value typed String, only without content.
        return n.optionalText ? values::makeSingle(standard(u"String"), *n.optionalText)
                              : values::makeEmpty(standard(u"String"));
    case LOCATION:
        return values::makeSingle(m.tavro_internal_clang_CodeLocation, n.location);
    case UNALIGNED:
        return values::makeSingle(m.tavro_internal_clang_UnalignedCodeLocation, n.unaligned);
    case PAIR:
        return values::makeSingle(m.tavro_internal_clang_CodeLocationPair, n.pair);
    case LANGUAGE:
        return values::makeEnumSingle(m.tavro_internal_clang_LanguageStandard, n.language);
    default:
        return values::makeEnumSingle(m.tavro_internal_clang_TraceLinkSupport, n.trace);
    }
}

/// Reads v as `kind`; true when it read, and then whether it equals the native of that kind.
bool readAs(Value const& v, int kind, Natives const& n, bool& equal) {
    // `equal` is written only when the read succeeds; after a refusal it keeps what the caller put
    // there.
    try {
        switch (kind) {
        case NUMBER:
            // The number is read only to see whether that throws. The Value may hold an
            // enumeration, whose cell need not match `n.number`, so for NUMBER `equal` says no
            // more than that the read worked.
            v.getValue<unsigned long>();
            equal = true; // enumerations read as their cells
            break;
        case TEXT:
            equal = v.getValue<std::u16string>() == n.text;
            break;
        case OPTIONAL_TEXT:
            equal = v.getValue<boost::optional<std::u16string>>() == n.optionalText;
            break;
        case LOCATION:
            equal = v.getValue<CodeLocation>() == n.location;
            break;
        case UNALIGNED:
            equal = v.getValue<UnalignedCodeLocation>() == n.unaligned;
            break;
        case PAIR:
            equal = v.getValue<CodeLocationPair>() == n.pair;
            break;
        case LANGUAGE:
            equal = values::readEnumCell<LanguageStandard>(v) == n.language;
            break;
        default:
            equal = values::readEnumCell<TraceLinkSupport>(v) == n.trace;
        }
        return true;
    } catch (std::exception const&) {
        return false;
    }
}

/// A field of a datatype: its serializer's kind, property, the kind of its values, and
/// the field of a native.
struct Field {
    // The kind of the datatype that has the property, or -1 for a property of a class, which no
    // serializer owns.
    int owner;
    lattix::meta::Property property;
    int kind;
};

// Built once, on the first call. Positions carry meaning: 0 to 7 must match `unsignedField`, 8 and
// 9 are the two halves of a pair, as `checkSerializer` assumes, and 10 is the class property that
// each serializer must refuse.
std::vector<Field> const& fields() {
    static std::vector<Field> const all = [] {
        auto& m = mp();
        return std::vector<Field>{
            {LOCATION, m.tavro_internal_clang_CodeLocation_StartOffset, NUMBER},
            {LOCATION, m.tavro_internal_clang_CodeLocation_EndOffset, NUMBER},
            {LOCATION, m.tavro_internal_clang_CodeLocation_StartLine, NUMBER},
            {LOCATION, m.tavro_internal_clang_CodeLocation_StartColumn, NUMBER},
            {LOCATION, m.tavro_internal_clang_CodeLocation_EndLine, NUMBER},
            {LOCATION, m.tavro_internal_clang_CodeLocation_EndColumn, NUMBER},
            {UNALIGNED, m.tavro_internal_clang_UnalignedCodeLocation_Line, NUMBER},
            {UNALIGNED, m.tavro_internal_clang_UnalignedCodeLocation_Column, NUMBER},
            {PAIR, m.tavro_internal_clang_CodeLocationPair_UnalignedLocation, UNALIGNED},
            {PAIR, m.tavro_internal_clang_CodeLocationPair_AlignedLocation, LOCATION},
            {-1, m.tavro_internal_clang_CompileCommand_SrcFile, TEXT},
        };
    }();
    return all;
}

// Returns a pointer into `n`, valid as long as `n` is, or null from index 8 on, where the fields
// are not numbers. A new number field has to be added here and in `fields` at the same position.
std::uint64_t* unsignedField(Natives& n, std::size_t index) {
    std::uint64_t* const all[] = {&n.location.startOffset, &n.location.endOffset,
                                  &n.location.startLine,   &n.location.startColumn,
                                  &n.location.endLine,     &n.location.endColumn,
                                  &n.unaligned.line,       &n.unaligned.column};
    return index < 8 ? all[index] : nullptr;
}

// The serializers are shared by all calls. Any kind other than LOCATION and UNALIGNED gets the
// pair serializer, so callers must pass one of the three datatypes.
lattix::meta::DatatypeSerializer const& serializerOf(int kind) {
    static CodeLocationDatatypeSerializer const location;
    static UnalignedCodeLocationDatatypeSerializer const unaligned;
    static CodeLocationPairDatatypeSerializer const pair;
    // The casts give the branches a common type; the serializer classes themselves would not
    // convert to one another.
    return kind == LOCATION    ? static_cast<lattix::meta::DatatypeSerializer const&>(location)
           : kind == UNALIGNED ? static_cast<lattix::meta::DatatypeSerializer const&>(unaligned)
                               : pair;
}

template <class F> bool throws(F const& f) {
    try {
        f();
        return false;
    } catch (std::exception const&) {
        return true;
    }
}

// `made` is the kind boxed and `read` the kind asked for. Two different kinds of one family, such
// as LANGUAGE read as NUMBER, may either read or fail, except for the present optional text below.
void checkBoxing(Natives const& n, int made, int read) {
    Value const v = box(n, made);
    Value const copy = v;
    bool equal = false;
    bool const ok = readAs(v, read, n, equal);
    if (made == read)
        fuzz::check(ok && equal, "a Value reads back as what it was made of");
    // An absent optional read as plain text is left out: no outcome is demanded for it.
    if (made == OPTIONAL_TEXT && read == TEXT && n.optionalText)
        fuzz::check(!throws([&] {
            fuzz::check(v.getValue<std::u16string>() == *n.optionalText, "text of an optional");
        }),
                    "a present optional text reads as text");
    if (family(made) != family(read))
        fuzz::check(!ok, "a Value refuses the types of another family");
    bool copyEqual = false;
    // The copy was taken before the reads above, so this also shows that they did not disturb what
    // it holds.
    fuzz::check(readAs(copy, made, n, copyEqual) && copyEqual, "a copy reads like the original");
}

// `n` supplies the Value worked on and `other` the replacement. The field may belong to another
// datatype and `newKind` may not suit it; those combinations test the refusals.
void checkSerializer(Natives& n, int datatype, std::size_t fieldIndex, int newKind,
                     Natives& other) {
    lattix::meta::DatatypeSerializer const& serializer = serializerOf(datatype);
    Field const& field = fields()[fieldIndex];
    Value const v = box(n, datatype);
    // With LOCATION and field 6, the owner is UNALIGNED, so both the read and the replacement must
    // throw.
    bool const owned = field.owner == datatype;

    bool readOk = false;
    Value got;
    readOk = !throws([&] { got = serializer.getPropertyValue(v, field.property); });
    fuzz::check(readOk == owned, "a serializer reads its own fields only");

    Value const replacement = box(other, newKind);
    Value made;
    bool const setOk =
        !throws([&] { made = serializer.setPropertyValue(v, field.property, replacement); });
    // A replacement of the same family but another kind, such as an enumeration for a number
    // field, may be taken or refused.
    if (!owned || family(newKind) != family(field.kind))
        fuzz::check(!setOk, "a serializer refuses other properties and values of the wrong type");
    // Comes after both the read and the replacement, so a serializer that wrote into its argument
    // would show up here.
    bool same = false;
    fuzz::check(readAs(v, datatype, n, same) && same, "the given Value is left alone");
    if (!owned || !setOk)
        return;
    // Always differs from `datatype`: UNALIGNED for a location, LOCATION for the other two.
    int const otherDatatype = datatype == LOCATION ? UNALIGNED : LOCATION;
    fuzz::check(throws([&] { serializer.getPropertyValue(box(n, otherDatatype), field.property); }),
                "a serializer refuses a Value of another datatype");
    // Only with the exact kind is the expected native known. A number field filled from an
    // enumeration, for example, would not hold `other.number`.
    if (newKind == field.kind) {
        // The expected native: n with one field replaced.
        Natives expected = n;
        // Changes the copy, so `n` can serve the following rounds. The pointer is not null here
        // because the index is below 8; field 10 never gets this far, as no datatype owns it.
        if (fieldIndex < 8)
            *unsignedField(expected, fieldIndex) = other.number;
        else if (fieldIndex == 8)
            expected.pair.unalignedLocation = other.unaligned;
        else
            expected.pair.alignedLocation = other.location;
        bool equal = false;
        fuzz::check(readAs(made, datatype, expected, equal) && equal,
                    "exactly the named field is replaced");
        // Reads from the new Value instead of `v`, and compares with `other`, where the
        // replacement came from.
        Value const back = serializer.getPropertyValue(made, field.property);
        Natives& source = other;
        fuzz::check(readAs(back, field.kind, source, equal) && equal,
                    "the replaced field reads back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    mp();
    fuzz::Reader in(data, size);
    // Both sets of natives are read up front and serve the whole run; the bytes after them only
    // choose which checks to make.
    Natives n(in);
    Natives other(in);
    while (!in.empty()) {
        std::uint8_t const op = in.byte();
        if (op % 2 == 0) {
            checkBoxing(n, in.byte() % KINDS, in.byte() % KINDS);
        } else {
            // Gives LOCATION, UNALIGNED or PAIR, the kinds that `serializerOf` can tell apart.
            int const datatype = LOCATION + in.byte() % 3;
            checkSerializer(n, datatype, in.byte() % fields().size(), in.byte() % KINDS, other);
        }
    }
    return 0;
}

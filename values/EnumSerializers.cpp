/*
 * Converts enumeration values between boxed form and text. The base template handles the boxes and
 * leaves the text to two virtual methods, which the three derived templates implement by name, by
 * number and by public identifier. They look literals up in the enumeration handle held by the
 * base. A missing literal appears as a handle without an implementation, which parsing turns into
 * boost::bad_lexical_cast; writing by name or public identifier turns it into empty text.
 */
#include "tavro/internal/clang/values/EnumSerializers.hpp"

#include <boost/lexical_cast.hpp>

#include "br/i18n/Convert.hpp"
#include "lattix/meta/Impl.hpp"

namespace lattix::meta {

namespace {

using tavro::internal::clang::values::makeEmpty;
using tavro::internal::clang::values::makeEnumSingle;
using tavro::internal::clang::values::makeUnmanagedCollection;
using tavro::internal::clang::values::readEnumCell;

/// The first literal, in the literal map's order (by name), whose value is `value`.
EnumLiteral literalWithValue(Enum const& enumeration, std::int32_t value) {
    // If literals A and B both have value 1, the scan stops at A, so 1 is written as A whichever
    // of the two was parsed.
    for (auto const& entry : enumeration.getImpl()->getLiterals()) {
        EnumLiteral const& literal = entry.second;
        if (literal.getImpl()->getValue() == value)
            return literal;
    }
    return EnumLiteral();
}

// Gives unknown literals the same exception type that lexical_cast throws for malformed numbers,
// so callers have one failure to handle.
template <class E> E valueOf(EnumLiteral const& literal) {
    if (!literal.getImpl())
        throw boost::bad_lexical_cast();
    return static_cast<E>(literal.getImpl()->getValue());
}

std::u16string widen(std::string const& narrow) {
    std::u16string wide;
    wide.reserve(narrow.size());
    // Going through unsigned char prevents sign extension: where char is signed, byte 0xA0 would
    // otherwise become 0xFFA0 instead of 0x00A0.
    for (char c : narrow)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

} // namespace

template <class E>
std::u16string DefaultPropertySerializer<E>::serializeValue(Value const& value) const {
    return serializeEnumValue(readEnumCell<E>(value));
}

template <class E>
Value DefaultPropertySerializer<E>::parseValue(std::u16string const& text, Type const& type) const {
    // Parsing comes first, so a bad text throws before any box is made.
    return makeEnumSingle(type, parseEnumValue(text));
}

template <class E>
Value DefaultPropertySerializer<E>::parseOptionalValue(std::u16string const& text,
                                                       Type const& type) const {
    return makeEnumSingle<E, boost::optional<E>>(type, parseEnumValue(text));
}

template <class E>
Value DefaultPropertySerializer<E>::createEmptyOptionalValue(Type const& type) const {
    return makeEmpty(type);
}

template <class E> Value DefaultPropertySerializer<E>::createDefaultValue(Type const& type) const {
    // Zero need not belong to a literal; if it doesn't, the name form writes this default as empty
    // text.
    return makeEnumSingle(type, static_cast<E>(0));
}

template <class E>
Value DefaultPropertySerializer<E>::combineAsUnmanagedSequenceValue(
    Type const& type, std::vector<Value> const& values) const {
    std::vector<E> out;
    out.reserve(values.size());
    for (Value const& v : values)
        out.push_back(readEnumCell<E>(v));
    return makeUnmanagedCollection(type, std::move(out));
}

template <class E>
Value DefaultPropertySerializer<E>::combineAsUnmanagedSetValue(
    Type const& type, std::vector<Value> const& values) const {
    std::set<E> out;
    for (Value const& v : values)
        out.insert(readEnumCell<E>(v));
    return makeUnmanagedCollection(type, std::move(out));
}

template <class E>
std::u16string EnumPropertySerializerAsName<E>::serializeEnumValue(E const& value) const {
    EnumLiteral literal = literalWithValue(this->m_enum, static_cast<std::int32_t>(value));
    return literal.getImpl() ? literal.getImpl()->getName() : std::u16string();
}

template <class E>
E EnumPropertySerializerAsName<E>::parseEnumValue(std::u16string const& text) const {
    // An unknown name makes the map's operator[] yield a default handle, which valueOf rejects.
    return valueOf<E>(this->m_enum.getImpl()->getLiterals()[text]);
}

template <class E>
std::u16string EnumPropertySerializerAsValue<E>::serializeEnumValue(E const& value) const {
    // lexical_cast groups the digits as the process-wide locale does.
    return widen(boost::lexical_cast<std::string>(static_cast<int>(value)));
}

template <class E>
E EnumPropertySerializerAsValue<E>::parseEnumValue(std::u16string const& text) const {
    // Two checks apply: the text must be a whole number, and that number must belong to a literal.
    // With literals 0 and 1, "x" fails here and "7" fails in valueOf, although serializeEnumValue
    // would write a 7.
    int number = boost::lexical_cast<int>(br::i18n::ustring_to_utf8(text));
    return valueOf<E>(literalWithValue(this->m_enum, number));
}

template <class E>
std::u16string EnumPropertySerializerAsPublicId<E>::serializeEnumValue(E const& value) const {
    EnumLiteral literal = literalWithValue(this->m_enum, static_cast<std::int32_t>(value));
    if (!literal.getImpl())
        return std::u16string();
    boost::optional<std::u16string> publicId = literal.getImpl()->getPublicId();
    return publicId ? *publicId : literal.getImpl()->getName();
}

template <class E>
E EnumPropertySerializerAsPublicId<E>::parseEnumValue(std::u16string const& text) const {
    return valueOf<E>(this->m_enum.getImpl()->getLiteralByPublicId(text));
}

// The member bodies are visible only in this source file, so other files can link only to the
// instantiations listed here. A further enumeration needs a line here and in the header's matching
// extern list.
#define TAVRO_CLANG_ENUM_SERIALIZERS(E)                                                            \
    template class DefaultPropertySerializer<E>;                                                   \
    template class EnumPropertySerializerAsName<E>;                                                \
    template class EnumPropertySerializerAsValue<E>;                                               \
    template class EnumPropertySerializerAsPublicId<E>;
TAVRO_CLANG_ENUM_SERIALIZERS(tavro::internal::clang::LanguageStandard)
TAVRO_CLANG_ENUM_SERIALIZERS(tavro::internal::clang::TraceLinkSupport)
#undef TAVRO_CLANG_ENUM_SERIALIZERS

} // namespace lattix::meta

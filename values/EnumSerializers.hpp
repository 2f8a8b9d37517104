#pragma once

// Text forms of the package's enumerations: by literal name, by decimal value ("ID") and
// by public identifier ("PublicID"). Instantiated on LanguageStandard and TraceLinkSupport.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lattix/Value.hpp"
#include "lattix/meta/Handles.hpp"
#include "lattix/meta/Serializers.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/LanguageStandard.hpp"
#include "tavro/internal/clang/TraceLinkSupport.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

namespace lattix::meta {

/// What the three text forms share: the Value side. Holds a counted handle on the
/// enumeration until it is destroyed.
template <class E> class TAVRO_CLANG_API DefaultPropertySerializer : public PropertySerializer {
public:
    explicit DefaultPropertySerializer(Enum const& enumeration) : m_enum(enumeration) {}
    ~DefaultPropertySerializer() override = default;

    /// The text of a single Value of E (low 32 bits of its cell, 0 without payload).
    std::u16string serializeValue(Value const& value) const override;
    /// A single Value of `type` holding the parsed value; checked on E after parsing.
    Value parseValue(std::u16string const& text, Type const& type) const override;
    /// As parseValue, checked as an optional; an empty text is parsed, not taken as absent.
    Value parseOptionalValue(std::u16string const& text, Type const& type) const override;
    Value createEmptyOptionalValue(Type const& type) const override;
    /// A single Value of `type` holding 0.
    Value createDefaultValue(Type const& type) const override;
    Value combineAsUnmanagedSequenceValue(Type const& type,
                                          std::vector<Value> const& values) const override;
    /// Ordered by the signed value; the first of equal values stays.
    Value combineAsUnmanagedSetValue(Type const& type,
                                     std::vector<Value> const& values) const override;

    virtual std::u16string serializeEnumValue(E const& value) const = 0;
    /// Throws boost::bad_lexical_cast for a text that names no literal.
    virtual E parseEnumValue(std::u16string const& text) const = 0;

protected:
    Enum m_enum;
};

/// The literal's name; the empty text for a value of no literal.
template <class E>
class TAVRO_CLANG_API EnumPropertySerializerAsName : public DefaultPropertySerializer<E> {
public:
    using DefaultPropertySerializer<E>::DefaultPropertySerializer;
    std::u16string serializeEnumValue(E const& value) const override;
    E parseEnumValue(std::u16string const& text) const override;
};

/// The value in decimal, grouped as the process-wide locale groups numbers.
template <class E>
class TAVRO_CLANG_API EnumPropertySerializerAsValue : public DefaultPropertySerializer<E> {
public:
    using DefaultPropertySerializer<E>::DefaultPropertySerializer;
    std::u16string serializeEnumValue(E const& value) const override;
    E parseEnumValue(std::u16string const& text) const override;
};

/// The literal's public identifier, or its name when it has none.
template <class E>
class TAVRO_CLANG_API EnumPropertySerializerAsPublicId : public DefaultPropertySerializer<E> {
public:
    using DefaultPropertySerializer<E>::DefaultPropertySerializer;
    std::u16string serializeEnumValue(E const& value) const override;
    E parseEnumValue(std::u16string const& text) const override;
};

// Instantiated once, in values/EnumSerializers.cpp.
#define TAVRO_CLANG_ENUM_SERIALIZERS(E)                                                            \
    extern template class DefaultPropertySerializer<E>;                                            \
    extern template class EnumPropertySerializerAsName<E>;                                         \
    extern template class EnumPropertySerializerAsValue<E>;                                        \
    extern template class EnumPropertySerializerAsPublicId<E>;
TAVRO_CLANG_ENUM_SERIALIZERS(tavro::internal::clang::LanguageStandard)
TAVRO_CLANG_ENUM_SERIALIZERS(tavro::internal::clang::TraceLinkSupport)
#undef TAVRO_CLANG_ENUM_SERIALIZERS

} // namespace lattix::meta

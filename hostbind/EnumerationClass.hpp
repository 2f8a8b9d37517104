#pragma once

// What both enumeration host classes share: the registration with the text
// conversions, the definer steps after the constructor (literals, then the hidden
// methods "getValue", "getLiteral" and "getPublicIdentifier") and their calls.

#include "tavro/internal/clang/hostbind/ClassDefinition.hpp"
#include "tavro/internal/clang/hostbind/EnumHostClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixEnumInfo.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/impl/MethodImpl.hpp"

#include <lattix/meta/Handles.hpp>
#include <objsys/Class.hpp>
#include <objsys/Package.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavro::internal::clang::hostif {

/// Attributes of the three methods: hidden instance methods.
inline constexpr std::uint32_t enumerationMethodAttributes =
    objsys::factory::MethodAttributes::Hidden | objsys::factory::MethodAttributes::Instance;

/// Replaces the host's conversions from "any" to the class name, to the name followed by
/// " property" and by " scalar" with conversions reading text as a literal name. Asks the
/// class for its members first, so that it is defined before the conversions go in.
void installTextConversions(char const* fullName, lattix::meta::Enum const& metaEnum);

/// The literal's name for a value; empty text when no literal has it.
std::u16string literalName(lattix::meta::Enum const& metaEnum, std::int32_t value);
/// The literal's public identifier, or its name when it has none; empty text when no
/// literal has the value.
std::u16string literalPublicIdentifier(lattix::meta::Enum const& metaEnum, std::int32_t value);

/// Body of "getValue" (both classes): the value itself.
std::int32_t enumerationValueBody(std::int32_t value);

/// Declares the literals of the table in its order, then the three methods.
void defineEnumerationMembers(objsys::OBSClassBuilder* builder, char const* fullName,
                              EnumLiteralRow const* literals, std::size_t count,
                              objsys::factory::ObjsysMethod* (*makeValue)(),
                              objsys::factory::ObjsysMethod* (*makeLiteral)(),
                              objsys::factory::ObjsysMethod* (*makePublicIdentifier)(),
                              objsys::OBSEnumInfo* (*makeLiteralObject)(EnumLiteralRow const&,
                                                                        objsys::OBSClient const*),
                              objsys::OBSClient const* client);

/// Calls of the three methods: the object's value from in[0] (0 for anything but an
/// object of the class), validated, handed to the body; the result in out[0] when there
/// is room; one output reported when none was asked for. A missing self: "InvalidValue".
void storeValueResult(int& nOut, objsys::OBSValue* out, std::int32_t result);
void storeTextResult(int& nOut, objsys::OBSValue* out, std::u16string const& result);
std::int32_t selfEnumerationValue(char const* className, int nIn, objsys::OBSValue const* in);

template <class E> struct EnumerationMethods {
    using ValueBody = std::int32_t (*)(std::int32_t);
    using TextBody = std::u16string (*)(std::int32_t);
    using ValueMethod = objsys::factory::impl::MethodImpl<ValueBody>;
    using TextMethod = objsys::factory::impl::MethodImpl<TextBody>;

    static std::u16string literal(std::int32_t value) {
        return literalName(EnumHostMeta<E>::metaEnum(), value);
    }
    static std::u16string publicIdentifier(std::int32_t value) {
        return literalPublicIdentifier(EnumHostMeta<E>::metaEnum(), value);
    }

    static void invokeValue(typename ValueMethod::Call const& call, objsys::OBSClient const*,
                            int& nOut, objsys::OBSValue* out, int nIn, objsys::OBSValue const* in) {
        std::int32_t value = selfEnumerationValue(EnumHostClass<E>::name, nIn, in);
        objsys::factory::impl::validateSelfPointer(&value, call);
        storeValueResult(nOut, out, call.body(value));
    }
    static void invokeText(typename TextMethod::Call const& call, objsys::OBSClient const*,
                           int& nOut, objsys::OBSValue* out, int nIn, objsys::OBSValue const* in) {
        std::int32_t value = selfEnumerationValue(EnumHostClass<E>::name, nIn, in);
        objsys::factory::impl::validateSelfPointer(&value, call);
        storeTextResult(nOut, out, call.body(value));
    }

    static objsys::factory::ObjsysMethod* makeValue() {
        return new ValueMethod("getValue",
                               objsys::factory::MethodAttributes(enumerationMethodAttributes),
                               &invokeValue, &enumerationValueBody);
    }
    static objsys::factory::ObjsysMethod* makeLiteral() {
        return new TextMethod("getLiteral",
                              objsys::factory::MethodAttributes(enumerationMethodAttributes),
                              &invokeText, &literal);
    }
    static objsys::factory::ObjsysMethod* makePublicIdentifier() {
        return new TextMethod("getPublicIdentifier",
                              objsys::factory::MethodAttributes(enumerationMethodAttributes),
                              &invokeText, &publicIdentifier);
    }
    static objsys::OBSEnumInfo* makeLiteralObject(EnumLiteralRow const& row,
                                                  objsys::OBSClient const* client) {
        return new lattix::hostif::LattixEnumValueInfo<E>(row.name, client, row.value);
    }
};

/// The whole definer of enumeration `E`'s class over its literal table.
template <class E, std::size_t N>
void defineEnumerationClass(lattix::hostif::LattixEnumInfo<E>& info,
                            objsys::OBSClassBuilder* builder, objsys::OBSClient const* client,
                            EnumLiteralRow const (&literals)[N]) {
    info.defineSuperclassAndConstructor(builder);
    using Methods = EnumerationMethods<E>;
    defineEnumerationMembers(builder, EnumHostClass<E>::name, literals, N, &Methods::makeValue,
                             &Methods::makeLiteral, &Methods::makePublicIdentifier,
                             &Methods::makeLiteralObject, client);
}

} // namespace tavro::internal::clang::hostif

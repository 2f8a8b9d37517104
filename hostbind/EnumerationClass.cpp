/*
 * Supplies the parts of an enumeration host class that do not depend on the C++ enumeration type.
 * The templates in the header pass in the typed pieces as class names and function pointers. While
 * a class is being defined, defineEnumerationMembers adds its literals and methods to the builder.
 * In a method call, selfEnumerationValue reads the number from the first input, a body such as
 * literalName turns it into a result, and a store function writes that to the output.
 * installTextConversions finds the class by name, so the host must already know it by then.
 */
#include "tavro/internal/clang/hostbind/EnumerationClass.hpp"

#include "tavro/internal/clang/hostbind/Conversions.hpp"
#include "tavro/internal/clang/hostbind/HostSupport.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"

#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <lattix/hostif/FromAnyAsStringTypeConverter.hpp>
#include <lattix/meta/Impl.hpp>
#include <objsys/TypeRepository.hpp>
#include <objsys/factory/detail/StringTypes.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace tavro::internal::clang::hostif {

namespace api = matrix::detail::noninlined::hx_array_api;

void raiseMissingHostClass(char const* className) {
    throw bedrock::core::except::detail::AnonymousInternalException<std::runtime_error>(
        std::runtime_error(std::string("host class not registered: ") + className));
}

void installTextConversions(char const* fullName, lattix::meta::Enum const& metaEnum) {
    objsys::OBSClass* cls = objsys::OBSClass::getClass(internClassName(fullName), nullptr);
    if (cls == nullptr)
        raiseMissingHostClass(fullName);
    cls->getMemberIterator();
    objsys::OBSInternedBase const from = internClassName("any");
    for (char const* suffix : {"", " property", " scalar"}) {
        // Each target name gets a converter of its own, because the repository takes them over one
        // by one; a shared object would be deleted more than once when its entries are replaced.
        // For "p.E" the targets are "p.E", "p.E property" and "p.E scalar".
        std::unique_ptr<objsys::OBSTypeConversion> converter(
            new lattix::hostif::FromAnyAsStringTypeConverter(cls, metaEnum));
        objsys::OBSInternedBase const to =
            internClassName((std::string(fullName) + suffix).c_str());
        // A converter already held for this pair is taken out and deleted, so installing again
        // replaces it.
        if (objsys::OBSTypeRepository::getConversion(from, to) != nullptr)
            delete objsys::OBSTypeRepository::removeConversion(from, to);
        objsys::OBSTypeRepository::addConversion(from, to, converter.get());
        // Ownership is given up only after addConversion has returned; if that throws, the
        // converter is still freed here.
        converter.release();
    }
}

namespace {

// Gives null when no literal has the value; both callers turn that into empty text.
lattix::meta::EnumLiteral::Impl const* literalOf(lattix::meta::Enum const& metaEnum,
                                                 std::int32_t value) {
    return metaEnum.getImpl()->getLiteralByValue(value).getImpl();
}

} // namespace

std::u16string literalName(lattix::meta::Enum const& metaEnum, std::int32_t value) {
    auto const* literal = literalOf(metaEnum, value);
    return literal != nullptr ? literal->getName() : std::u16string();
}

std::u16string literalPublicIdentifier(lattix::meta::Enum const& metaEnum, std::int32_t value) {
    auto const* literal = literalOf(metaEnum, value);
    if (literal == nullptr)
        return std::u16string();
    return literal->getPublicId().value_or(literal->getName());
}

std::int32_t enumerationValueBody(std::int32_t value) {
    return value;
}

void defineEnumerationMembers(objsys::OBSClassBuilder* builder, char const* fullName,
                              EnumLiteralRow const* literals, std::size_t count,
                              objsys::factory::ObjsysMethod* (*makeValue)(),
                              objsys::factory::ObjsysMethod* (*makeLiteral)(),
                              objsys::factory::ObjsysMethod* (*makePublicIdentifier)(),
                              objsys::OBSEnumInfo* (*makeLiteralObject)(EnumLiteralRow const&,
                                                                        objsys::OBSClient const*),
                              objsys::OBSClient const* client) {
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_ptr<objsys::OBSEnumInfo> literal(makeLiteralObject(literals[i], client));
        builder->addEnumerationValue(literal.get());
        // The builder has the literal by now; releasing it earlier would leak it if
        // addEnumerationValue threw.
        literal.release();
    }
    objsys::factory::detail::initStringDataTypes();
    addMethod(builder, std::unique_ptr<objsys::factory::ObjsysMethod>(makeValue()), "",
              "int32 scalar", nullptr, fullName);
    addMethod(builder, std::unique_ptr<objsys::factory::ObjsysMethod>(makeLiteral()), "",
              "ObjsysFactoryString scalar", nullptr, fullName);
    addMethod(builder, std::unique_ptr<objsys::factory::ObjsysMethod>(makePublicIdentifier()), "",
              "ObjsysFactoryString scalar", nullptr, fullName);
}

std::int32_t selfEnumerationValue(char const* className, int nIn, objsys::OBSValue const* in) {
    // refuseInvalidValue does not return, so in[0] is read only when at least one input cell
    // exists.
    if (nIn < 1 || in == nullptr)
        refuseInvalidValue();
    return enumerationFromHxArray(className, in[0].asArray());
}

void storeValueResult(int& nOut, objsys::OBSValue* out, std::int32_t result) {
    setFirstOutput(nOut, out, objsys::OBSValue::fromSigned(result));
}

void storeTextResult(int& nOut, objsys::OBSValue* out, std::u16string const& result) {
    // The string array is created only when there is a cell to receive it, so none is left without
    // an owner. The test is on out alone: a count of 0 with a non-null out still stores the text
    // and then reports 1.
    if (out != nullptr)
        out[0] = objsys::OBSValue::fromArray(api::hxCreateString_UTF16(result));
    if (nOut == 0)
        nOut = 1;
}

} // namespace tavro::internal::clang::hostif

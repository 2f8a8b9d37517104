#include "Detail.hpp"

#include "br/i18n/Convert.hpp"
#include "hx/matrix/UniqueHx.hpp"
#include "lattix/hostif/FromAnyAsStringTypeConverter.hpp"
#include "lattix/meta/Impl.hpp"
#include "objsys/Class.hpp"
#include "objsys/Functions.hpp"

#include <vector>

namespace api = matrix::detail::noninlined::hx_array_api;

namespace lattix::hostif {

namespace {

// The length comes from the element count, since host char data needs no terminator.
std::u16string textOf(hxArray_tag const* array) {
    return std::u16string(api::hxGetChars(array), api::hxGetNumberOfElements(array));
}

/// The texts of a char array, a string array or a cell of char arrays.
std::vector<std::u16string> textsOf(hxArray_tag const* value) {
    std::vector<std::u16string> texts;
    switch (api::hxGetClassID(value)) {
    case api::hxCHAR_CLASS:
        texts.push_back(textOf(value));
        break;
    case api::hxSTRING_CLASS:
        for (std::size_t i = 0; i < api::hxGetNumberOfElements(value); ++i) {
            texts.push_back(api::hxGetStringElement(value, i));
        }
        break;
    case api::hxCELL_CLASS:
        for (std::size_t i = 0; i < api::hxGetNumberOfElements(value); ++i) {
            hxArray_tag const* cell = api::hxGetCell(value, i);
            if (!api::hxIsChar(cell)) {
                fail("lattix:hostif:NotText", "cell " + std::to_string(i) + " holds no text");
            }
            texts.push_back(textOf(cell));
        }
        break;
    default:
        fail("lattix:hostif:NotText",
             std::string("text expected, not ") +
                 (value == nullptr ? "nothing" : api::hxGetClassName(value)));
    }
    return texts;
}

} // namespace

FromAnyAsStringTypeConverter::FromAnyAsStringTypeConverter(objsys::OBSClass* cls,
                                                           meta::Enum const& enumeration)
    : m_enum(enumeration) {
    if (cls == nullptr || enumeration.getImpl() == nullptr) {
        fail("lattix:hostif:NoClass",
             "a text conversion needs its enumeration class and meta enumeration");
    }
    m_class = cls->getInternedName();
}

FromAnyAsStringTypeConverter::~FromAnyAsStringTypeConverter() = default;

hxArray_tag* FromAnyAsStringTypeConverter::convert(hxArray_tag const* value) const {
    std::vector<std::u16string> const texts = textsOf(value);
    if (texts.empty()) {
        return obCreateOBJSYSEmpty(m_class);
    }
    matrix::unique_hx values(
        api::hxCreateNumericMatrix(1, texts.size(), api::hxINT32_CLASS, api::hxREAL));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        meta::EnumLiteral const literal = m_enum->getLiterals()[texts[i]];
        if (literal.getImpl() == nullptr) {
            fail("lattix:hostif:NoSuchLiteral", "\"" + br::i18n::ustring_to_utf8(texts[i]) +
                                                    "\" names no literal of " + m_class.str());
        }
        api::hxGetInt32s(values.get())[i] = literal->getValue();
    }
    return obCreateBuiltinBasedArrayFromUnderlyingArray(m_class, values.get());
}

} // namespace lattix::hostif

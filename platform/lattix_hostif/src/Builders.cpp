// Builders and identities taken from host values.

#include "Detail.hpp"

#include "br/i18n/Convert.hpp"
#include "hx/matrix/detail/noninlined/HxArrayApi.hpp"
#include "lattix/hostif/TypeMarshalerRegistrar.hpp"
#include "lattix/hostif/detail/Builders.hpp"
#include "lattix/meta/Impl.hpp"
#include "lattix/meta/StandardTypes.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace api = matrix::detail::noninlined::hx_array_api;

namespace lattix::hostif::detail {

namespace {

// Payload functions of the Values made here: a heap copy of the value.
template <class T> struct Payload {
    static void destroy(void* p) { delete static_cast<T*>(p); }
    static void* clone(void const* p) {
        return p == nullptr ? nullptr : new T(*static_cast<T const*>(p));
    }
    static bool equal(void const* a, void const* b) {
        if (a == nullptr || b == nullptr) {
            return a == b;
        }
        return *static_cast<T const*>(a) == *static_cast<T const*>(b);
    }
    static std::size_t hash(void const* p) { return std::hash<T>()(*static_cast<T const*>(p)); }
};

template <class T> Value singleValue(meta::Property const& property, T value) {
    ValueMeta m;
    m.type = property->getType();
    m.property = property;
    m.kind = ValueMeta::KIND_SINGLE;
    Value v(m);
    // The payload and its four functions belong together: all use the same T, and the deleter
    // frees what is allocated here.
    v.payload = new T(std::move(value));
    v.deleter = &Payload<T>::destroy;
    v.cloner = &Payload<T>::clone;
    v.comparator = &Payload<T>::equal;
    v.hasher = &Payload<T>::hash;
    return v;
}

/// The text of a char array or string scalar, else none.
boost::optional<std::u16string> textOf(hxArray_tag const* a) {
    if (api::hxIsChar(a)) {
        // The length is passed explicitly, so embedded zero characters are kept. A char array with
        // several rows is read as one run in storage order.
        return std::u16string(api::hxGetChars(a), api::hxGetNumberOfElements(a));
    }
    if (api::hxGetClassID(a) == api::hxSTRING_CLASS && api::hxGetNumberOfElements(a) == 1) {
        return api::hxGetStringElement(a, 0);
    }
    return boost::none;
}

/// Every text of a cell of texts or of a string array, else none.
boost::optional<std::vector<std::u16string>> textsOf(hxArray_tag const* a) {
    std::vector<std::u16string> texts;
    if (api::hxGetClassID(a) == api::hxSTRING_CLASS) {
        for (std::size_t i = 0; i < api::hxGetNumberOfElements(a); ++i) {
            texts.push_back(api::hxGetStringElement(a, i));
        }
        return texts;
    }
    if (api::hxIsCell(a)) {
        for (std::size_t i = 0; i < api::hxGetNumberOfElements(a); ++i) {
            boost::optional<std::u16string> text = textOf(api::hxGetCell(a, i));
            if (!text) {
                // One cell that is not a text rejects the whole list, so no partial list is
                // returned.
                return boost::none;
            }
            texts.push_back(std::move(*text));
        }
        return texts;
    }
    // A plain char array counts as one text, so 'abc' gives a single entry and not three.
    if (boost::optional<std::u16string> one = textOf(a)) {
        texts.push_back(std::move(*one));
        return texts;
    }
    return boost::none;
}

/// An integral real numeric scalar in the range of uint64, else none.
boost::optional<std::uint64_t> uint64Of(hxArray_tag const* a) {
    if (!api::hxIsNumeric(a) || api::hxGetNumberOfElements(a) != 1) {
        return boost::none;
    }
    switch (api::hxGetClassID(a)) {
    case api::hxUINT64_CLASS:
        // Read directly and not through double, which would round values above 2^53, such as 2^53
        // + 1.
        return api::hxGetUint64s(a)[0];
    case api::hxINT32_CLASS: {
        std::int32_t const i = api::hxGetInt32s(a)[0];
        // A negative number must be refused before the cast, which would turn -1 into 2^64-1.
        return i < 0 ? boost::none : boost::optional<std::uint64_t>(static_cast<std::uint64_t>(i));
    }
    default: {
        double const d = api::hxGetDoubles(a)[0];
        // 2^64 is the first double above the range.
        if (!std::isfinite(d) || std::floor(d) != d || d < 0 || d >= 18446744073709551616.0) {
            return boost::none;
        }
        // Only whole numbers from 0 up to below 2^64 get here, so the cast is exact; outside that
        // range it would be undefined. 3.0 gives 3, while 3.5 was refused above.
        return static_cast<std::uint64_t>(d);
    }
    }
}

// Does not return, which lets callers dereference their optional right after the check.
[[noreturn]] void badValue(std::string const& field, char const* wanted) {
    fail("lattix:hostif:BadFieldValue", "field \"" + field + "\" needs " + wanted);
}

void fill(ModelElement::Builder& builder, hxArray_tag const* structure, std::size_t index,
          meta::Class const& cls) {
    meta::Type const stringType = meta::internal::getPrimitiveTypeFromMetaRegistry(u"String");
    meta::Type const uint64Type = meta::internal::getPrimitiveTypeFromMetaRegistry(u"UInteger64");
    std::size_t const fields = api::hxGetNumberOfFields(structure);
    for (std::size_t f = 0; f < fields; ++f) {
        std::string const field = api::hxGetFieldNameByNumber(structure, f);
        hxArray_tag* value = api::hxGetField(structure, index, field.c_str());
        meta::Property const property = cls->findProperty(br::i18n::utf8_to_ustring(field));
        if (property.getImpl() == nullptr) {
            fail("lattix:hostif:NoSuchField",
                 "\"" + field + "\" is no property of " +
                     br::i18n::ustring_to_utf8(cls->getQualifiedName()));
        }
        if (value == nullptr || api::hxIsEmpty(value)) {
            continue;
        }
        meta::Type const type = property->getType();
        bool const many = property->isMany();
        if (type.getImpl() != nullptr && type == stringType) {
            if (many) {
                boost::optional<std::vector<std::u16string>> texts = textsOf(value);
                if (!texts) {
                    badValue(field, "texts");
                }
                for (std::u16string& text : *texts) {
                    builder.setOrAdd(property, singleValue(property, std::move(text)));
                }
            } else {
                boost::optional<std::u16string> text = textOf(value);
                if (!text) {
                    badValue(field, "a text");
                }
                builder.setOrAdd(property, singleValue(property, std::move(*text)));
            }
        } else if (type.getImpl() != nullptr && type == uint64Type && !many) {
            boost::optional<std::uint64_t> number = uint64Of(value);
            if (!number) {
                badValue(field, "an integral number from 0 to 2^64-1");
            }
            builder.setOrAdd(property, singleValue(property, static_cast<unsigned long>(*number)));
        } else if (ValueMarshaler* marshaler = TypeMarshalerRegistrar::find(type)) {
            if (many) {
                for (Value const& v : marshaler->toValueVector(value)) {
                    builder.setOrAdd(property, v);
                }
            } else {
                builder.setOrAdd(property, marshaler->fromHxArray(value));
            }
        } else {
            fail("lattix:hostif:UnsupportedField",
                 "field \"" + field + "\" has a type the host cannot give");
        }
    }
}

std::unique_ptr<ModelElement::Builder> build(hxArray_tag const* structure, std::size_t index,
                                             Model const& model, meta::Class const& cls,
                                             bool required) {
    if (!api::hxIsStruct(structure)) {
        fail("lattix:hostif:NotAStructure", "a structure array is needed");
    }
    if (cls.getImpl() == nullptr) {
        fail("lattix:hostif:NoClass", "no class to build");
    }
    if (index >= api::hxGetNumberOfElements(structure)) {
        if (!required) {
            return nullptr;
        }
        fail("lattix:hostif:NoSuchElement",
             "the structure has no element " + std::to_string(index));
    }
    std::unique_ptr<ModelElement::Builder> builder = cls->instantiateBuilder(model);
    fill(*builder, structure, index, cls);
    return builder;
}

// Gives 0 to 15, or -1 for any other character, including a hyphen in the wrong place.
int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

} // namespace

std::unique_ptr<ModelElement::Builder> createBuilderFromStruct(hxArray_tag const* structure,
                                                               std::size_t index,
                                                               Model const& model,
                                                               meta::Class const& cls) {
    return build(structure, index, model, cls, true);
}

std::unique_ptr<ModelElement::Builder> createBuilderFromStructFirst(hxArray_tag const* structure,
                                                                    std::size_t index,
                                                                    Model const& model,
                                                                    meta::Class const& cls) {
    return build(structure, index, model, cls, false);
}

boost::optional<boost::uuids::uuid> extractUuid(hxArray_tag const* array) {
    boost::optional<std::u16string> const text = textOf(array);
    // 36 is 32 hex digits plus 4 hyphens. Fixing the length first keeps every index below in
    // range; braces or surrounding spaces make the text too long.
    if (!text || text->size() != 36) {
        return boost::none;
    }
    boost::uuids::uuid id{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < 36;) {
        // The groups have 8, 4, 4, 4 and 12 digits. All are even, so reading digits in pairs lands
        // exactly on each hyphen and never straddles one.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if ((*text)[i] != u'-') {
                return boost::none;
            }
            ++i;
            continue;
        }
        int const high = hexDigit((*text)[i]);
        int const low = hexDigit((*text)[i + 1]);
        if (high < 0 || low < 0) {
            return boost::none;
        }
        // Two digits make one byte: "3f" gives 3 * 16 + 15 = 63. The 32 digits fill exactly the 16
        // bytes of the id, so byte cannot run past the end.
        id.data[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return id;
}

} // namespace lattix::hostif::detail

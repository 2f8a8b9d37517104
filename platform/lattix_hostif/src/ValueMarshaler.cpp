#include "Detail.hpp"

#include "hx/matrix/UniqueHx.hpp"
#include "lattix/hostif/ValueMarshaler.hpp"
#include "objsys/Functions.hpp"
#include "objsys/ext/Hooks.hpp"

namespace api = matrix::detail::noninlined::hx_array_api;

namespace lattix::hostif {

namespace {

// A marshaler may have no host class name; the null is replaced because an interned name is made
// from text.
objsys::OBSInternedBase hostClass(ValueMarshaler const& m) {
    char const* name = m.getHostClassName();
    return objsys::internal::makeInterned(name == nullptr ? "" : name);
}

/// One 1xN array of every element of `parts` (enumeration parts joined by
/// value, object parts by object).
hxArray_tag* join(std::vector<matrix::unique_hx> const& parts, objsys::OBSInternedBase const& cls) {
    bool enumerations = !parts.empty();
    std::size_t total = 0;
    for (auto const& part : parts) {
        total += obGetNumberOfElementsInUnderlyingArray(part.get());
        if (api::hxGetNumberOfElements(part.get()) != 0 &&
            obGetUnderlyingArray(part.get()) == nullptr) {
            enumerations = false;
        }
    }
    if (total == 0) {
        return obCreateOBJSYSEmpty(cls);
    }
    if (enumerations) {
        matrix::unique_hx values(
            api::hxCreateNumericMatrix(1, total, api::hxINT32_CLASS, api::hxREAL));
        std::size_t next = 0;
        for (auto const& part : parts) {
            hxArray_tag const* underlying = obGetUnderlyingArray(part.get());
            std::size_t const n = api::hxGetNumberOfElements(underlying);
            for (std::size_t i = 0; i < n; ++i) {
                api::hxGetInt32s(values.get())[next++] = api::hxGetInt32s(underlying)[i];
            }
        }
        return obCreateBuiltinBasedArrayFromUnderlyingArray(cls, values.get());
    }
    std::vector<objsys::OBSInterface*> objects;
    objects.reserve(total);
    for (auto const& part : parts) {
        std::size_t const n = api::hxGetNumberOfElements(part.get());
        for (std::size_t i = 0; i < n; ++i) {
            objects.push_back(obsiGetArrayElement(part.get(), i));
        }
    }
    return objsys::ext::objectArray(objects, 1, objects.size(), cls);
}

/// Element `i` of `array` alone in a new 1x1 array.
hxArray_tag* elementAlone(hxArray_tag const* array, std::size_t i) {
    if (hxArray_tag const* underlying = obGetUnderlyingArray(array)) {
        matrix::unique_hx one(api::hxCreateNumericMatrix(1, 1, api::hxINT32_CLASS, api::hxREAL));
        api::hxGetInt32s(one.get())[0] = api::hxGetInt32s(underlying)[i];
        return obCreateBuiltinBasedArrayFromUnderlyingArray(
            objsys::internal::makeInterned(api::hxGetClassName(array)), one.get());
    }
    switch (api::hxGetClassID(array)) {
    case api::hxOBJECT_CLASS: {
        objsys::OBSInterface* object = obsiGetArrayElement(array, i);
        return objsys::ext::objectArray({object}, 1, 1,
                                        objsys::internal::makeInterned(api::hxGetClassName(array)));
    }
    case api::hxCELL_CLASS: {
        hxArray_tag const* cell = api::hxGetCell(array, i);
        return cell == nullptr ? api::hxCreateNumericMatrix(0, 0, api::hxDOUBLE_CLASS, api::hxREAL)
                               : api::hxDuplicateArray(cell);
    }
    case api::hxSTRING_CLASS: {
        hxArray_tag* one = api::hxCreateStringMatrix(1, 1);
        api::hxSetStringElement(one, 0, api::hxGetStringElement(array, i));
        return one;
    }
    case api::hxDOUBLE_CLASS:
    case api::hxINT32_CLASS:
    case api::hxUINT64_CLASS:
    case api::hxLOGICAL_CLASS: {
        int const id = api::hxGetClassID(array);
        hxArray_tag* one = api::hxCreateNumericMatrix(1, 1, id, api::hxREAL);
        if (id == api::hxDOUBLE_CLASS) {
            api::hxGetDoubles(one)[0] = api::hxGetDoubles(array)[i];
        } else if (id == api::hxINT32_CLASS) {
            api::hxGetInt32s(one)[0] = api::hxGetInt32s(array)[i];
        } else if (id == api::hxUINT64_CLASS) {
            api::hxGetUint64s(one)[0] = api::hxGetUint64s(array)[i];
        } else {
            api::hxGetLogicals(one)[0] = api::hxGetLogicals(array)[i];
        }
        return one;
    }
    default:
        fail("lattix:hostif:NotConvertible",
             std::string("a ") + api::hxGetClassName(array) + " array has no separate elements");
    }
}

} // namespace

ValueMarshaler::~ValueMarshaler() = default;

void ValueMarshaler::initializeDependencies() {}

hxArray_tag* ValueMarshaler::fromCollection(AbstractPrimitiveCollection const& collection) const {
    return fromValueVector(collection.getAllValues());
}

// Each part is owned by parts as soon as it is made, so a conversion that throws midway frees the
// earlier ones.
hxArray_tag* ValueMarshaler::fromValueVector(std::vector<Value> const& values) const {
    std::vector<matrix::unique_hx> parts;
    parts.reserve(values.size());
    for (Value const& value : values) {
        parts.emplace_back(singleValueToHxArray(value));
    }
    return join(parts, hostClass(*this));
}

// Picks the route by kind: no value or a single one is converted directly, anything else goes
// through a vector of Values.
hxArray_tag* ValueMarshaler::toHxArray(Value const& value) const {
    if (value.kind == ValueMeta::KIND_NONE || value.kind == ValueMeta::KIND_SINGLE) {
        return singleValueToHxArray(value);
    }
    // A payload with none of the five functions set marks a Value that merely points at a
    // collection. One function set is enough to rule this out, and the payload is then not cast.
    bool const collectionReference = value.payload != nullptr && value.deleter == nullptr &&
                                     value.cloner == nullptr && value.comparator == nullptr &&
                                     value.extractor == nullptr && value.hasher == nullptr;
    if (collectionReference) {
        return fromCollection(*static_cast<AbstractPrimitiveCollection const*>(value.payload));
    }
    // Without an extractor there is no way to get at the elements, so this fails rather than
    // returning an empty array.
    if (value.extractor == nullptr) {
        fail("lattix:hostif:NotConvertible", "a sequence or set Value without an extractor");
    }
    return fromValueVector(value.extractor(value));
}

Value ValueMarshaler::fromHxArray(hxArray_tag* array) const {
    return hxArrayToSingleValue(array);
}

// Gives one Value per element, in index order; an array without elements gives an empty vector.
std::vector<Value> ValueMarshaler::toValueVector(hxArray_tag* array) const {
    std::vector<Value> values;
    if (api::hxIsChar(array)) {
        values.push_back(hxArrayToSingleValue(array)); // one text is one value
        return values;
    }
    std::size_t const n = obGetNumberOfElementsInUnderlyingArray(array);
    values.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Freed at the end of each pass, so the Value made from it must not point into it.
        matrix::unique_hx one(elementAlone(array, i));
        values.push_back(hxArrayToSingleValue(one.get()));
    }
    return values;
}

// The null checks come first because the later calls use both pointers; a marshaler without a host
// class name accepts no array.
bool ValueMarshaler::isCorrectType(hxArray_tag* array) const {
    char const* name = getHostClassName();
    return array != nullptr && name != nullptr && obIsOBJSYS(array) && api::hxIsA(array, name);
}

} // namespace lattix::hostif

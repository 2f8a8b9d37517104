/*
 * Recognises text arrays, converts them through the host's type repository and packs int32 values
 * into enumeration arrays for the enumeration marshaler.
 */
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/ValueMarshalers.hpp"

namespace tavro::internal::clang::hostif {

namespace api = matrix::detail::noninlined::hx_array_api;

bool isTextLike(hxArray_tag const* array) {
    // Only the outer class is tested, so a cell array counts as text whatever its cells hold.
    int const id = api::hxGetClassID(array);
    return id == api::hxCHAR_CLASS || id == api::hxCELL_CLASS || api::hxIsA(array, "string");
}

matrix::unique_hx convertFromAny(hxArray_tag const* array, char const* className) {
    objsys::OBSTypeConversion const* conversion = objsys::OBSTypeRepository::getConversion(
        internClassName("any"), internClassName(className));
    // Callers differ on null: toValueVector refuses the array, hxArrayToSingleValue goes on with
    // the unconverted one.
    if (conversion == nullptr)
        return nullptr;
    return matrix::from_hostlang(conversion->convert(array));
}

hxArray_tag* enumerationVector(char const* className, std::vector<std::int32_t> const& values) {
    objsys::OBSInternedBase const cls = internClassName(className);
    if (values.empty())
        return obCreateOBJSYSEmpty(cls);
    // Values keep the caller's order and duplicates: {2, 0, 2} becomes a 1x3 matrix 2, 0, 2.
    matrix::unique_hx numbers(
        api::hxCreateNumericMatrix(1, values.size(), api::hxINT32_CLASS, api::hxREAL));
    std::copy(values.begin(), values.end(), api::hxGetInt32s(numbers.get()));
    return obCreateBuiltinBasedArrayFromUnderlyingArray(cls, numbers.get());
}

} // namespace tavro::internal::clang::hostif

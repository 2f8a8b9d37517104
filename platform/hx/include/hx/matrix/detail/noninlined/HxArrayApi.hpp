#pragma once

// The host array API. Arrays have a class id, a class name, dimensions (linear
// element order is column-major) and one payload. Wrong-kind access and indices
// out of range throw hx::HostError "hx:BadAccess".

#include "hx/Export.hpp"
#include "hx/HxArray.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace matrix::detail::noninlined::hx_array_api {

/// Class ids.
enum : int {
    hxCELL_CLASS = 1,
    hxSTRUCT_CLASS = 2,
    hxLOGICAL_CLASS = 3,
    hxCHAR_CLASS = 4,
    hxDOUBLE_CLASS = 6,
    hxINT32_CLASS = 12,
    hxUINT64_CLASS = 14,
    hxOBJECT_CLASS = 64,
    hxSTRING_CLASS = 65,
};

/// Complexity 0 is real; any other complexity throws "hx:Complex".
enum : int { hxREAL = 0, hxCOMPLEX = 1 };

// Making arrays.

/// A zero-filled rows x cols array of class id 3, 6, 12 or 14 (else "hx:BadClass").
HX_API hxArray_tag* hxCreateNumericMatrix(std::size_t rows, std::size_t cols, int classId,
                                          int complexity);
/// A zero-filled 1x1 numeric array.
HX_API hxArray_tag* hxCreateNumericScalar(int classId, int complexity);
HX_API hxArray_tag* hxCreateDoubleScalar(double value);
HX_API hxArray_tag* hxCreateLogicalScalar(bool value);
/// A 1xN char array holding every code unit of `text` (1x0 for empty text).
HX_API hxArray_tag* hxCreateString_UTF16(std::u16string const& text);
/// A rows x cols cell array, every cell unset.
HX_API hxArray_tag* hxCreateCellMatrix(std::size_t rows, std::size_t cols);
/// A rows x cols structure array with these fields (names unique), every value unset.
HX_API hxArray_tag* hxCreateStructMatrix(std::size_t rows, std::size_t cols,
                                         std::vector<std::string> const& fieldNames);
/// A rows x cols string array, every string empty.
HX_API hxArray_tag* hxCreateStringMatrix(std::size_t rows, std::size_t cols);
/// A deep copy; object arrays share their objects (one more reference each).
/// Null gives null.
HX_API hxArray_tag* hxDuplicateArray(hxArray_tag const* array);
/// Destroys an array and everything it owns; null does nothing.
HX_API void hxDestroyArray(hxArray_tag* array);

// Kind and shape. A null array has class id 0, class name "" and no elements.

HX_API int hxGetClassID(hxArray_tag const* array);
HX_API char const* hxGetClassName(hxArray_tag const* array);
/// Exact class: "double", "int32", "uint64", "logical", "char", "cell",
/// "struct", "string", or an object array's class.
HX_API bool hxIsClass(hxArray_tag const* array, char const* className);
/// The exact class or one of its superclasses (asked through objsys's hook).
HX_API bool hxIsA(hxArray_tag const* array, char const* className);
HX_API bool hxIsNumeric(hxArray_tag const* array); ///< double, int32 or uint64
HX_API bool hxIsLogical(hxArray_tag const* array);
HX_API bool hxIsChar(hxArray_tag const* array);
HX_API bool hxIsCell(hxArray_tag const* array);
HX_API bool hxIsStruct(hxArray_tag const* array);
HX_API bool hxIsComplex(hxArray_tag const* array); ///< always false: no complex arrays
/// True when the array has no element (null included).
HX_API bool hxIsEmpty(hxArray_tag const* array);
HX_API std::size_t hxGetNumberOfElements(hxArray_tag const* array);
HX_API std::size_t hxGetNumberOfDimensions(hxArray_tag const* array);
HX_API std::size_t const* hxGetDimensions(hxArray_tag const* array);
HX_API std::size_t hxGetM(hxArray_tag const* array); ///< rows
HX_API std::size_t hxGetN(hxArray_tag const* array); ///< product of the other dimensions

// Data.

HX_API std::int32_t* hxGetInt32s(hxArray_tag const* array);
HX_API double* hxGetDoubles(hxArray_tag const* array);
HX_API std::uint64_t* hxGetUint64s(hxArray_tag const* array);
HX_API bool* hxGetLogicals(hxArray_tag const* array);
HX_API char16_t* hxGetChars(hxArray_tag const* array);
/// The first element of a non-empty numeric or logical array, as a double.
HX_API double hxGetScalar(hxArray_tag const* array);
/// The first element of a non-empty logical array.
HX_API bool hxIsLogicalScalarTrue(hxArray_tag const* array);
/// A heap copy of a char array's code units followed by a 0, freed with
/// `hxFreeEx`; null unless `array` is a char array.
HX_API char16_t* hxArrayToString_UTF16(hxArray_tag const* array);
HX_API void hxFreeEx(void* memory);

// Cells.

/// Stores `value` in cell `index`; the array owns it once this returns (the
/// previous value is destroyed). On a throw the caller still owns it.
HX_API void hxSetCell(hxArray_tag* array, std::size_t index, hxArray_tag* value);
/// The value of cell `index`, borrowed; null when unset.
HX_API hxArray_tag* hxGetCell(hxArray_tag const* array, std::size_t index);

// Structures.

HX_API std::size_t hxGetNumberOfFields(hxArray_tag const* array);
HX_API char const* hxGetFieldNameByNumber(hxArray_tag const* array, std::size_t field);
/// The field's number, or -1 when the structure has no such field.
HX_API int hxGetFieldNumber(hxArray_tag const* array, char const* name);
/// Stores `value` in field `name` of element `index`, adding the field when
/// missing; ownership as for `hxSetCell`.
HX_API void hxSetField(hxArray_tag* array, std::size_t index, char const* name, hxArray_tag* value);
/// The value, borrowed; null when unset or when there is no such field.
HX_API hxArray_tag* hxGetField(hxArray_tag const* array, std::size_t index, char const* name);

// String arrays.

HX_API void hxSetStringElement(hxArray_tag* array, std::size_t index, std::u16string const& text);
HX_API std::u16string const& hxGetStringElement(hxArray_tag const* array, std::size_t index);

} // namespace matrix::detail::noninlined::hx_array_api

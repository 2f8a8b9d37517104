/*
 * Implements the host arrays as one struct with a separate store for each kind of data, of which
 * the class id selects the one in use. The creation functions build an array under a unique_ptr
 * and pass it through `publish`, which counts it and gives the raw pointer to the caller;
 * `hxDestroyArray` is the matching end, and it also walks nested arrays. Accessors first go
 * through `checked` and, where they take an index, `checkIndex`, so a wrong kind or position
 * throws before anything is read or changed. The live and created counters and the class hook are
 * process-wide atomics; the arrays themselves carry no lock.
 */
#include "hx/test/Arrays.hpp"
#include "hx/HostError.hpp"
#include "hx/ext/Payload.hpp"
#include "hx/matrix/detail/noninlined/HxArrayApi.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace api = matrix::detail::noninlined::hx_array_api;

// The implicit destructor frees the flat stores and the payload, but not the arrays that `cells`
// and `fieldValues` point to. Those are raw pointers, so a published array must end in
// `hxDestroyArray`; a plain delete would leak its children and leave the live count too high.
struct hxArray_tag {
    // The plain class id, without the flag bit. Kind checks compare this field, so a flagged
    // structure still counts as a structure.
    int classId = 0;
    std::string className;
    // Rows, then columns: the creation functions here store exactly two entries, and `hxGetM`
    // reads the first without checking. The element count is not stored but multiplied out by
    // `count` when needed.
    std::vector<std::size_t> dims;
    /// Makes a structure array report class id 18.
    bool flagged = false;

    std::vector<std::int32_t> int32s;
    std::vector<double> doubles;
    std::vector<std::uint64_t> uint64s;
    // A plain array rather than std::vector<bool>, which packs its bits and could not give
    // `hxGetLogicals` a bool pointer. As a unique_ptr it has to be copied by hand in
    // `hxDuplicateArray`.
    std::unique_ptr<bool[]> logicals;
    std::u16string chars;
    /// Cells, owned; null when unset.
    std::vector<hxArray_tag*> cells;
    // Runs parallel to `fieldValues`: the name at position f belongs to the value row at position
    // f, so both must grow together.
    std::vector<std::string> fieldNames;
    /// values[field][element], owned; null when unset.
    std::vector<std::vector<hxArray_tag*>> fieldValues;
    std::vector<std::u16string> strings;
    std::unique_ptr<hx::ext::Payload> payload;
};

namespace {

// Relaxed order is enough for both counters, since they are mere tallies and no other data is
// published through them. Nested arrays are counted one by one, like top-level ones.
std::atomic<std::size_t> liveArrays{0};
std::atomic<std::size_t> createdArrays{0};
std::atomic<hx::ext::IsAHook> isAHook{nullptr};

// Being noreturn lets callers such as `hxGetScalar` end a branch here without returning a value.
[[noreturn]] void badAccess(std::string const& what) {
    throw hx::HostError("hx:BadAccess", what);
}

// The product of the dimensions, so any zero dimension gives 0: 2x3 gives 6, 0x5 gives 0.
std::size_t count(std::vector<std::size_t> const& dims) {
    std::size_t n = 1;
    for (std::size_t d : dims) {
        n *= d;
    }
    return n;
}

char const* builtinName(int classId) {
    switch (classId) {
    case api::hxCELL_CLASS:
        return "cell";
    case api::hxSTRUCT_CLASS:
        return "struct";
    case api::hxLOGICAL_CLASS:
        return "logical";
    case api::hxCHAR_CLASS:
        return "char";
    case api::hxDOUBLE_CLASS:
        return "double";
    case api::hxINT32_CLASS:
        return "int32";
    case api::hxUINT64_CLASS:
        return "uint64";
    case api::hxSTRING_CLASS:
        return "string";
    default:
        return "";
    }
}

/// A new array of a built-in class, counted; data left empty.
std::unique_ptr<hxArray_tag> make(int classId, std::size_t rows, std::size_t cols) {
    auto array = std::make_unique<hxArray_tag>();
    array->classId = classId;
    array->className = builtinName(classId);
    array->dims = {rows, cols};
    return array;
}

// The last step of creation: nothing may throw after the counters move, or the array would be
// counted without an owner. A creation that fails earlier is freed by its unique_ptr and leaves
// both counters alone.
hxArray_tag* publish(std::unique_ptr<hxArray_tag> array) {
    liveArrays.fetch_add(1, std::memory_order_relaxed);
    createdArrays.fetch_add(1, std::memory_order_relaxed);
    return array.release();
}

void checkComplexity(int complexity) {
    if (complexity != api::hxREAL) {
        throw hx::HostError("hx:Complex", "complex arrays are not supported");
    }
}

// Rejects null as well as a wrong class, so callers may use the array freely afterwards.
hxArray_tag const& checked(hxArray_tag const* array, int classId, char const* what) {
    if (array == nullptr || array->classId != classId) {
        badAccess(std::string("not a ") + what + " array");
    }
    return *array;
}

// Indices are zero-based and linear: a 2x3 array accepts 0 to 5, and an empty array accepts none.
void checkIndex(hxArray_tag const& array, std::size_t index) {
    if (index >= count(array.dims)) {
        badAccess("index " + std::to_string(index) + " out of range");
    }
}

} // namespace

namespace matrix::detail::noninlined::hx_array_api {

hxArray_tag* hxCreateNumericMatrix(std::size_t rows, std::size_t cols, int classId,
                                   int complexity) {
    checkComplexity(complexity);
    std::size_t const n = rows * cols;
    auto array = make(classId, rows, cols);
    switch (classId) {
    case hxLOGICAL_CLASS:
        // make_unique value-initialises the elements, so they all start as false.
        array->logicals = std::make_unique<bool[]>(n);
        break;
    case hxDOUBLE_CLASS:
        array->doubles.assign(n, 0.0);
        break;
    case hxINT32_CLASS:
        array->int32s.assign(n, 0);
        break;
    case hxUINT64_CLASS:
        array->uint64s.assign(n, 0);
        break;
    default:
        // Thrown before `publish`, so the half-made array is released here and never counted.
        throw hx::HostError("hx:BadClass",
                            "class id " + std::to_string(classId) + " is not numeric");
    }
    return publish(std::move(array));
}

hxArray_tag* hxCreateNumericScalar(int classId, int complexity) {
    return hxCreateNumericMatrix(1, 1, classId, complexity);
}

hxArray_tag* hxCreateDoubleScalar(double value) {
    hxArray_tag* array = hxCreateNumericScalar(hxDOUBLE_CLASS, hxREAL);
    array->doubles[0] = value;
    return array;
}

hxArray_tag* hxCreateLogicalScalar(bool value) {
    hxArray_tag* array = hxCreateNumericScalar(hxLOGICAL_CLASS, hxREAL);
    array->logicals[0] = value;
    return array;
}

hxArray_tag* hxCreateString_UTF16(std::u16string const& text) {
    // One column per UTF-16 code unit, so a character outside the basic plane takes two columns.
    auto array = make(hxCHAR_CLASS, 1, text.size());
    array->chars = text;
    return publish(std::move(array));
}

hxArray_tag* hxCreateCellMatrix(std::size_t rows, std::size_t cols) {
    auto array = make(hxCELL_CLASS, rows, cols);
    array->cells.assign(rows * cols, nullptr);
    return publish(std::move(array));
}

hxArray_tag* hxCreateStructMatrix(std::size_t rows, std::size_t cols,
                                  std::vector<std::string> const& fieldNames) {
    auto array = make(hxSTRUCT_CLASS, rows, cols);
    for (std::string const& name : fieldNames) {
        if (std::find(array->fieldNames.begin(), array->fieldNames.end(), name) !=
            array->fieldNames.end()) {
            throw hx::HostError("hx:DuplicateField", "field \"" + name + "\" given twice");
        }
        array->fieldNames.push_back(name);
        // Each field gets its own row with a slot for every element: a 2x3 structure with two
        // fields holds two rows of six null pointers.
        array->fieldValues.emplace_back(rows * cols, nullptr);
    }
    return publish(std::move(array));
}

hxArray_tag* hxCreateStringMatrix(std::size_t rows, std::size_t cols) {
    auto array = make(hxSTRING_CLASS, rows, cols);
    array->strings.assign(rows * cols, std::u16string());
    return publish(std::move(array));
}

// Flat data and the payload are copied first, then nested arrays by recursion. Each nested copy is
// published on its own, so duplicating a 1x2 cell array whose two cells hold plain numbers raises
// both counters by 3.
hxArray_tag* hxDuplicateArray(hxArray_tag const* source) {
    if (source == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<hxArray_tag>();
    copy->classId = source->classId;
    copy->className = source->className;
    copy->dims = source->dims;
    copy->flagged = source->flagged;
    copy->int32s = source->int32s;
    copy->doubles = source->doubles;
    copy->uint64s = source->uint64s;
    if (source->logicals) {
        std::size_t const n = count(source->dims);
        copy->logicals = std::make_unique<bool[]>(n);
        std::copy(source->logicals.get(), source->logicals.get() + n, copy->logicals.get());
    }
    copy->chars = source->chars;
    copy->fieldNames = source->fieldNames;
    copy->strings = source->strings;
    if (source->payload) {
        copy->payload = source->payload->clone();
    }
    // Nested arrays last: on a throw the partial copy destroys what it holds.
    struct Guard {
        // The copy being filled, or null once it is complete. The guard is declared after `copy`
        // and therefore runs before it on a throw: it destroys the nested arrays already
        // published, then the unique_ptr deletes the outer one, which was never counted.
        hxArray_tag* array;
        ~Guard() {
            if (array != nullptr) {
                for (hxArray_tag* cell : array->cells) {
                    hxDestroyArray(cell);
                }
                for (auto& field : array->fieldValues) {
                    for (hxArray_tag* value : field) {
                        hxDestroyArray(value);
                    }
                }
            }
        }
    } guard{copy.get()};
    // All slots are null before the first copy is made, so a throw midway leaves only finished
    // copies and nulls, and `hxDestroyArray` ignores nulls.
    copy->cells.assign(source->cells.size(), nullptr);
    for (std::size_t i = 0; i < source->cells.size(); ++i) {
        copy->cells[i] = hxDuplicateArray(source->cells[i]);
    }
    copy->fieldValues.assign(source->fieldValues.size(), {});
    for (std::size_t f = 0; f < source->fieldValues.size(); ++f) {
        copy->fieldValues[f].assign(source->fieldValues[f].size(), nullptr);
        for (std::size_t i = 0; i < source->fieldValues[f].size(); ++i) {
            copy->fieldValues[f][i] = hxDuplicateArray(source->fieldValues[f][i]);
        }
    }
    // Disarms the guard; otherwise it would destroy the nested arrays of the copy that is being
    // returned.
    guard.array = nullptr;
    return publish(std::move(copy));
}

// Children go first, while the vectors that hold their pointers still exist. Each recursive call
// lowers the live count for its own array, which balances the count made in `publish`. Borrowed
// pointers to nested values are dangling afterwards.
void hxDestroyArray(hxArray_tag* array) {
    if (array == nullptr) {
        return;
    }
    for (hxArray_tag* cell : array->cells) {
        hxDestroyArray(cell);
    }
    for (auto& field : array->fieldValues) {
        for (hxArray_tag* value : field) {
            hxDestroyArray(value);
        }
    }
    delete array;
    liveArrays.fetch_sub(1, std::memory_order_relaxed);
}

int hxGetClassID(hxArray_tag const* array) {
    if (array == nullptr) {
        return 0;
    }
    // A flagged structure reports 2 | 16 = 18; the stored id stays 2.
    return array->flagged ? (array->classId | 16) : array->classId;
}

char const* hxGetClassName(hxArray_tag const* array) {
    return array == nullptr ? "" : array->className.c_str();
}

bool hxIsClass(hxArray_tag const* array, char const* className) {
    return array != nullptr && className != nullptr && array->className == className;
}

bool hxIsA(hxArray_tag const* array, char const* className) {
    if (hxIsClass(array, className)) {
        return true;
    }
    if (array == nullptr || className == nullptr || array->classId != hxOBJECT_CLASS) {
        return false;
    }
    // Read once into a local, so the null test and the call use the same pointer even if another
    // thread replaces the hook in between.
    hx::ext::IsAHook hook = isAHook.load();
    return hook != nullptr && hook(array->className.c_str(), className);
}

bool hxIsNumeric(hxArray_tag const* array) {
    return array != nullptr &&
           (array->classId == hxDOUBLE_CLASS || array->classId == hxINT32_CLASS ||
            array->classId == hxUINT64_CLASS);
}
bool hxIsLogical(hxArray_tag const* array) {
    return array != nullptr && array->classId == hxLOGICAL_CLASS;
}
bool hxIsChar(hxArray_tag const* array) {
    return array != nullptr && array->classId == hxCHAR_CLASS;
}
bool hxIsCell(hxArray_tag const* array) {
    return array != nullptr && array->classId == hxCELL_CLASS;
}
bool hxIsStruct(hxArray_tag const* array) {
    return array != nullptr && array->classId == hxSTRUCT_CLASS;
}
bool hxIsComplex(hxArray_tag const*) {
    return false;
}

bool hxIsEmpty(hxArray_tag const* array) {
    return hxGetNumberOfElements(array) == 0;
}

std::size_t hxGetNumberOfElements(hxArray_tag const* array) {
    return array == nullptr ? 0 : count(array->dims);
}

std::size_t hxGetNumberOfDimensions(hxArray_tag const* array) {
    return array == nullptr ? 0 : array->dims.size();
}

std::size_t const* hxGetDimensions(hxArray_tag const* array) {
    return array == nullptr ? nullptr : array->dims.data();
}

std::size_t hxGetM(hxArray_tag const* array) {
    return array == nullptr ? 0 : array->dims[0];
}

// Multiplies from the second dimension on, so `hxGetM` times `hxGetN` equals the number of
// elements.
std::size_t hxGetN(hxArray_tag const* array) {
    if (array == nullptr) {
        return 0;
    }
    std::size_t n = 1;
    for (std::size_t i = 1; i < array->dims.size(); ++i) {
        n *= array->dims[i];
    }
    return n;
}

// This and the next accessors return a writable pointer into the array's own store, even through a
// const array. It is borrowed and ends with the array.
std::int32_t* hxGetInt32s(hxArray_tag const* array) {
    return const_cast<std::int32_t*>(checked(array, hxINT32_CLASS, "int32").int32s.data());
}
double* hxGetDoubles(hxArray_tag const* array) {
    return const_cast<double*>(checked(array, hxDOUBLE_CLASS, "double").doubles.data());
}
std::uint64_t* hxGetUint64s(hxArray_tag const* array) {
    return const_cast<std::uint64_t*>(checked(array, hxUINT64_CLASS, "uint64").uint64s.data());
}
bool* hxGetLogicals(hxArray_tag const* array) {
    return checked(array, hxLOGICAL_CLASS, "logical").logicals.get();
}
char16_t* hxGetChars(hxArray_tag const* array) {
    return const_cast<char16_t*>(checked(array, hxCHAR_CLASS, "char").chars.data());
}

double hxGetScalar(hxArray_tag const* array) {
    // Null counts as empty, so this test also protects the dereference below.
    if (hxIsEmpty(array)) {
        badAccess("no scalar in an empty array");
    }
    switch (array->classId) {
    case hxDOUBLE_CLASS:
        return array->doubles[0];
    case hxINT32_CLASS:
        return array->int32s[0];
    case hxUINT64_CLASS:
        // A double holds integers exactly only up to 2^53, so larger values may be rounded:
        // 9007199254740993 becomes 9007199254740992.
        return static_cast<double>(array->uint64s[0]);
    case hxLOGICAL_CLASS:
        return array->logicals[0] ? 1.0 : 0.0;
    default:
        badAccess("not a numeric or logical array");
    }
}

bool hxIsLogicalScalarTrue(hxArray_tag const* array) {
    checked(array, hxLOGICAL_CLASS, "logical");
    if (hxIsEmpty(array)) {
        badAccess("no scalar in an empty array");
    }
    return array->logicals[0];
}

char16_t* hxArrayToString_UTF16(hxArray_tag const* array) {
    if (!hxIsChar(array)) {
        return nullptr;
    }
    std::size_t const n = array->chars.size();
    // Allocated with malloc because `hxFreeEx` releases it with free. Three code units need 4 * 2
    // = 8 bytes with the terminator.
    auto* text = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
    if (text == nullptr) {
        throw std::bad_alloc();
    }
    // Copies by length, so embedded 0 units survive; a reader that stops at the first 0 sees less
    // than the whole text.
    std::memcpy(text, array->chars.data(), n * sizeof(char16_t));
    text[n] = 0;
    return text;
}

void hxFreeEx(void* memory) {
    std::free(memory);
}

void hxSetCell(hxArray_tag* array, std::size_t index, hxArray_tag* value) {
    checked(array, hxCELL_CLASS, "cell");
    checkIndex(*array, index);
    // Storing the value that is already there must do nothing: destroying it first would leave the
    // cell pointing at freed memory. A null value empties the cell.
    if (array->cells[index] != value) {
        hxDestroyArray(array->cells[index]);
        array->cells[index] = value;
    }
}

hxArray_tag* hxGetCell(hxArray_tag const* array, std::size_t index) {
    checked(array, hxCELL_CLASS, "cell");
    checkIndex(*array, index);
    return array->cells[index];
}

std::size_t hxGetNumberOfFields(hxArray_tag const* array) {
    return checked(array, hxSTRUCT_CLASS, "structure").fieldNames.size();
}

char const* hxGetFieldNameByNumber(hxArray_tag const* array, std::size_t field) {
    auto const& s = checked(array, hxSTRUCT_CLASS, "structure");
    if (field >= s.fieldNames.size()) {
        badAccess("field " + std::to_string(field) + " out of range");
    }
    // Borrowed from the name list; adding a field can move the strings, so the pointer should not
    // be kept across `hxSetField`.
    return s.fieldNames[field].c_str();
}

int hxGetFieldNumber(hxArray_tag const* array, char const* name) {
    auto const& s = checked(array, hxSTRUCT_CLASS, "structure");
    if (name == nullptr) {
        return -1;
    }
    // A linear search with exact, case-sensitive comparison.
    auto it = std::find(s.fieldNames.begin(), s.fieldNames.end(), name);
    return it == s.fieldNames.end() ? -1 : static_cast<int>(it - s.fieldNames.begin());
}

void hxSetField(hxArray_tag* array, std::size_t index, char const* name, hxArray_tag* value) {
    checked(array, hxSTRUCT_CLASS, "structure");
    checkIndex(*array, index);
    if (name == nullptr || *name == 0) {
        badAccess("a field needs a name");
    }
    int field = hxGetFieldNumber(array, name);
    if (field < 0) {
        // The new field gets a slot for every element, not just this one: adding it at element 1
        // of a 1x3 structure leaves elements 0 and 2 unset.
        array->fieldValues.emplace_back(count(array->dims), nullptr);
        array->fieldNames.emplace_back(name);
        field = static_cast<int>(array->fieldNames.size() - 1);
    }
    // Taken only after the field exists, because adding a row may move the others. As in
    // `hxSetCell`, an unchanged value is left alone.
    hxArray_tag*& slot = array->fieldValues[static_cast<std::size_t>(field)][index];
    if (slot != value) {
        hxDestroyArray(slot);
        slot = value;
    }
}

hxArray_tag* hxGetField(hxArray_tag const* array, std::size_t index, char const* name) {
    checked(array, hxSTRUCT_CLASS, "structure");
    checkIndex(*array, index);
    // The index was checked first, so a bad index throws even when the field does not exist; a
    // null name simply finds no field.
    int const field = hxGetFieldNumber(array, name);
    return field < 0 ? nullptr : array->fieldValues[static_cast<std::size_t>(field)][index];
}

void hxSetStringElement(hxArray_tag* array, std::size_t index, std::u16string const& text) {
    checked(array, hxSTRING_CLASS, "string");
    checkIndex(*array, index);
    array->strings[index] = text;
}

// The reference points into the array: a later `hxSetStringElement` on the same index changes the
// text behind it, and destroying the array ends it.
std::u16string const& hxGetStringElement(hxArray_tag const* array, std::size_t index) {
    checked(array, hxSTRING_CLASS, "string");
    checkIndex(*array, index);
    return array->strings[index];
}

} // namespace matrix::detail::noninlined::hx_array_api

namespace hx::ext {

// Defined out of line so that the class's vtable is emitted in this library rather than in each
// user of the header.
Payload::~Payload() = default;

// One payload stands for the whole array, whatever its dimensions; it is freed when the array is
// deleted.
hxArray_tag* createObjectArray(std::string const& className, std::size_t rows, std::size_t cols,
                               std::unique_ptr<Payload> payload) {
    if (!payload) {
        throw HostError("hx:BadAccess", "an object array needs a payload");
    }
    auto array = std::make_unique<hxArray_tag>();
    array->classId = api::hxOBJECT_CLASS;
    array->className = className;
    array->dims = {rows, cols};
    array->payload = std::move(payload);
    return publish(std::move(array));
}

// Borrowed: the array keeps ownership, so the pointer must not be deleted or used after the array
// is destroyed.
Payload* payload(hxArray_tag const* array) {
    return array == nullptr ? nullptr : array->payload.get();
}

void setIsAHook(IsAHook hook) {
    isAHook.store(hook);
}

} // namespace hx::ext

namespace hx::test {

std::size_t liveArrayCount() {
    return liveArrays.load(std::memory_order_relaxed);
}

std::size_t createdArrayCount() {
    return createdArrays.load(std::memory_order_relaxed);
}

hxArray_tag* makeFlaggedStruct(std::size_t rows, std::size_t cols) {
    hxArray_tag* array = api::hxCreateStructMatrix(rows, cols, {});
    // Created as an ordinary structure, so it is counted, duplicated and destroyed like any other;
    // the flag alters only the reported id, and duplicates keep it.
    array->flagged = true;
    return array;
}

hxArray_tag* makeCharArray(std::u16string const& text) {
    return api::hxCreateString_UTF16(text);
}

} // namespace hx::test

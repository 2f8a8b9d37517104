#pragma once

// Small type-independent steps every host class uses: names, element counts, argument
// cells and the native object behind a host array.

#include <objsys/Interned.hpp>
#include <objsys/Value.hpp>

#include <cstddef>
#include <string>

struct hxArray_tag;

namespace objsys {
class OBSClassBuilder;
}

namespace tavro::internal::clang::hostif {

/// The interned class name; null or "" give the null name.
objsys::OBSInternedBase internClassName(char const* name);

/// The numbers that follow the name in objsys::OBSClassBuilder::addSuperclass, and the
/// one that follows the class description in objsys::OBSPackage::addClass. The host gives
/// them their meaning; the binding passes them as the host expects them.
struct SuperclassArguments {
    int a;
    int b;
    int c;
};
inline constexpr SuperclassArguments handleClassSuperclass{1, 0, 1};
inline constexpr SuperclassArguments enumerationSuperclass{0, 0, 1};
inline constexpr int addClassFlags = 2;

/// Declares the superclass `name` of the class being defined.
void addSuperclass(objsys::OBSClassBuilder* builder, char const* name,
                   SuperclassArguments arguments);

/// Product of the array's dimensions: 0 when one of them is 0; null has none.
std::size_t hxArrayNumberOfElements(hxArray_tag const* array);

/// Input cell `i` as an array when the host passed it (`i < nIn`), else null.
hxArray_tag const* inputArray(int nIn, objsys::OBSValue const* in, int i);

/// The native object of class `cls` behind the array's first element; null for a null
/// or empty array and for an element of another class.
void* firstNative(hxArray_tag const* array, objsys::OBSInternedBase const& cls);

/// Stores `value` in the first output cell when there is one; `nOut` becomes at least 1.
void setFirstOutput(int& nOut, objsys::OBSValue* out, objsys::OBSValue value);

/// Raises "CannotCastIncompatibleTypes" naming the host class expected.
[[noreturn]] void refuseIncompatible(char const* hostClassName);

/// Raises "InvalidValue".
[[noreturn]] void refuseInvalidValue();

} // namespace tavro::internal::clang::hostif

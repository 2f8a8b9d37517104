/*
 * Builds and reads the object arrays that carry enumeration values as property cells. The header's
 * templates cast between the C++ enumeration and int32 and leave the array work to the two
 * functions here, so a value written as 3 reads back as 3 under the same class name.
 */
#include "tavro/internal/clang/hostbind/EnumerationCells.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"

#include <hx/matrix/UniqueHx.hpp>
#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <objsys/Class.hpp>
#include <objsys/Functions.hpp>

#include <stdexcept>
#include <string>

namespace tavro::internal::clang::hostif {

namespace api = matrix::detail::noninlined::hx_array_api;

void raiseMissingHostClass(char const* className) {
    throw bedrock::core::except::detail::AnonymousInternalException<std::runtime_error>(
        std::runtime_error(std::string("host class ") + className + " is not registered"));
}

hxArray_tag* enumerationArray(char const* className, std::int32_t value) {
    objsys::OBSClass* cls = objsys::OBSClass::getClass(internClassName(className), nullptr);
    if (cls == nullptr)
        raiseMissingHostClass(className);
    matrix::unique_hx numbers(api::hxCreateNumericMatrix(1, 1, api::hxINT32_CLASS, api::hxREAL));
    api::hxGetInt32s(numbers.get())[0] = value;
    return obCreateBuiltinBasedArrayFromUnderlyingArray(cls->getInternedName(), numbers.get());
}

std::int32_t enumerationValue(hxArray_tag const* array, char const* className) {
    // The order matters: emptiness and object type are settled before the class is compared, and
    // the underlying array is fetched only for a matching object.
    if (hxArrayNumberOfElements(array) == 0 || !obIsOBJSYS(array) ||
        !api::hxIsClass(array, className))
        return 0;
    hxArray_tag const* underlying = obGetUnderlyingArray(array);
    // An object array can pass the tests above and still have no numbers beneath it; reading its
    // first int32 would then run past the data.
    if (hxArrayNumberOfElements(underlying) == 0)
        return 0;
    return api::hxGetInt32s(underlying)[0];
}

} // namespace tavro::internal::clang::hostif

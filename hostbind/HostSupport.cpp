/*
 * Holds the small helpers that the host classes use to read input cells, write the first output
 * and report errors. The readers answer missing input with null or 0 instead of raising, which
 * leaves the choice of error to the caller.
 */
#include "tavro/internal/clang/hostbind/HostSupport.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"

#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <objsys/Class.hpp>
#include <objsys/Functions.hpp>
#include <objsys/Interface.hpp>

namespace tavro::internal::clang::hostif {

namespace api = matrix::detail::noninlined::hx_array_api;

objsys::OBSInternedBase internClassName(char const* name) {
    if (name == nullptr || *name == '\0')
        return objsys::OBSInternedBase();
    return objsys::internal::makeInterned(std::string(name));
}

void addSuperclass(objsys::OBSClassBuilder* builder, char const* name,
                   SuperclassArguments arguments) {
    builder->addSuperclass(internClassName(name), arguments.a, arguments.b, arguments.c);
}

// A 2x3 array gives 6, and a 2x0 array gives 0.
std::size_t hxArrayNumberOfElements(hxArray_tag const* array) {
    if (array == nullptr)
        return 0;
    std::size_t const n = api::hxGetNumberOfDimensions(array);
    std::size_t const* dimensions = api::hxGetDimensions(array);
    std::size_t count = 1;
    for (std::size_t i = 0; i < n; ++i)
        count *= dimensions[i];
    return count;
}

// With nIn = 2, indices 0 and 1 reach a cell and index 2 gives null.
hxArray_tag const* inputArray(int nIn, objsys::OBSValue const* in, int i) {
    if (in == nullptr || i >= nIn)
        return nullptr;
    return in[i].asArray();
}

void* firstNative(hxArray_tag const* array, objsys::OBSInternedBase const& cls) {
    // Null and empty arrays both count 0 elements, so element 0 is requested only where it exists.
    if (hxArrayNumberOfElements(array) == 0)
        return nullptr;
    return obGetArrayElement(array, 0)->getNativeObject(cls);
}

void setFirstOutput(int& nOut, objsys::OBSValue* out, objsys::OBSValue value) {
    if (out != nullptr)
        out[0] = value;
    // A count of 0 becomes 1; a larger one is kept.
    if (nOut == 0)
        nOut = 1;
}

// Declared noreturn, so this relies on reportException throwing.
void refuseIncompatible(char const* hostClassName) {
    lattix::reportException(
        lattix::messages::CannotCastIncompatibleTypes(std::string(hostClassName)));
}

void refuseInvalidValue() {
    lattix::reportException(lattix::messages::InvalidValue());
}

} // namespace tavro::internal::clang::hostif

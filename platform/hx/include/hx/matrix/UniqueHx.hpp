#pragma once

#include "hx/matrix/detail/noninlined/HxArrayApi.hpp"

#include <memory>

namespace matrix {

namespace detail {

/// Destroys a host array with `hxDestroyArray`.
struct hxDestroy_deleter {
    void operator()(hxArray_tag* array) const noexcept {
        noninlined::hx_array_api::hxDestroyArray(array);
    }
};

} // namespace detail

/// An owned host array.
using unique_hx = std::unique_ptr<hxArray_tag, detail::hxDestroy_deleter>;

/// Takes ownership of an array the host handed over.
inline unique_hx from_hostlang(hxArray_tag* array) noexcept {
    return unique_hx(array);
}

} // namespace matrix

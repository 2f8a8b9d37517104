#pragma once

/// A host array. Its layout belongs to libhx; everything reaches it through the
/// functions of `hx/matrix/detail/noninlined/HxArrayApi.hpp`.
struct hxArray_tag;

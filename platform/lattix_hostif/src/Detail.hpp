#pragma once

#include "hx/HostError.hpp"
#include "lattix/meta/Handles.hpp"

#include <string>

namespace lattix::hostif {

[[noreturn]] inline void fail(char const* id, std::string const& text) {
    throw hx::HostError(id, text);
}

/// The UTF-8 qualified name of a type ("" for an empty handle).
std::string qualifiedName(meta::Type const& type);

} // namespace lattix::hostif

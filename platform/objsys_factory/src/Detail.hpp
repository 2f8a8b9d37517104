#pragma once

#include "hx/HostError.hpp"

#include <string>

namespace objsys::factory {

[[noreturn]] inline void fail(char const* id, std::string const& text) {
    throw hx::HostError(id, text);
}

/// Installs this library's reset and object-gone hooks in libobjsys (once).
void installHooks();
/// Empties the error log and switch (reset hook part).
void resetStrings();

} // namespace objsys::factory

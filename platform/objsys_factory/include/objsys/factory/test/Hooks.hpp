#pragma once

// Test hooks of libobjsys_factory. `objsys::test::reset()` clears them too.

#include "objsys/factory/Export.hpp"

#include <string>
#include <vector>

namespace objsys::factory::test {

/// One call of `errorMustBeCellArray` (index -1) or `errorMustBeString`.
struct ErrorCall {
    std::string id;
    int index;
};

/// Makes the `errorMustBe…` functions record and return instead of throwing.
OBJSYS_FACTORY_API void errorsReturn(bool on);
/// The calls of the `errorMustBe…` functions since the last reset.
OBJSYS_FACTORY_API std::vector<ErrorCall> const& errorCalls();

} // namespace objsys::factory::test

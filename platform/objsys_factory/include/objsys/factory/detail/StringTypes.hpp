#pragma once

#include "objsys/factory/Export.hpp"

namespace objsys::factory::detail {

/// Makes the types "ObjsysFactoryString scalar" and "ObjsysFactoryString
/// vector" known (until the host's next reset). Idempotent.
OBJSYS_FACTORY_API void initStringDataTypes();

} // namespace objsys::factory::detail

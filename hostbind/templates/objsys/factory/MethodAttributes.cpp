#include "tavro/internal/clang/hostbind/templates/objsys/factory/MethodAttributes.hpp"

namespace objsys::factory {

// Out of line: the one home of the class's type information.
MethodAttributes::~MethodAttributes() = default;

} // namespace objsys::factory

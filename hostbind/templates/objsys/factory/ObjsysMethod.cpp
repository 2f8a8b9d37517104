/*
 * Anchors the method base's virtual destructor in one translation unit.
 */
#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysMethod.hpp"

namespace objsys::factory {

ObjsysMethod::~ObjsysMethod() = default;

} // namespace objsys::factory

/*
 * Anchors the class description's virtual destructor in one translation unit.
 */
#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysFactoryClassInfo.hpp"

namespace objsys::factory {

ObjsysFactoryClassInfo::~ObjsysFactoryClassInfo() = default;

} // namespace objsys::factory

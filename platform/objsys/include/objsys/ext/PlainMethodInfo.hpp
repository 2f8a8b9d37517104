#pragma once

// For the stand-ins' own methods and for test fixtures: the plain answers of a method
// that is nobody's product method (public, visible, instance, not abstract).

#include <objsys/MethodInfo.hpp>

namespace objsys::ext {

class PlainMethodInfo : public OBSMethodInfo {
public:
    bool isStatic() const override { return false; }
    bool isAbstract() const override { return false; }
    bool isSealed() const override { return false; }
    bool isVisible() const override { return true; }
    bool isDestructible() const override { return true; }
    bool isLocked() const override { return true; }
    bool isExplicit() const override { return false; }
    bool doesMethodOverrideAllSignatures() const override { return false; }
};

} // namespace objsys::ext

#pragma once

// Test hooks of liblattix_hostif. They survive `objsys::test::reset()`: the
// registrar is filled when the product loads.

#include "lattix/hostif/Export.hpp"
#include "lattix/hostif/ValueMarshaler.hpp"

#include <string>
#include <vector>

namespace lattix::hostif::test {

/// One registrar call: op "register", "refuse" (type had one), "unregister",
/// "unregisterUnknown".
struct RegistrarEntry {
    std::string op;
    /// UTF-8 qualified name of the type.
    std::string qualifiedName;
    /// The marshaler's host class name ("" when there is no marshaler).
    std::string hostClassName;
    ValueMarshaler const* marshaler;
};

LATTIX_HOSTIF_API std::vector<RegistrarEntry> registrarLog();
LATTIX_HOSTIF_API void clearRegistrarLog();
/// The call of `registerTypeMarshaler` after `n` more successful ones throws
/// "lattix:hostif:RegisterFailed" (once); a negative `n` disarms.
LATTIX_HOSTIF_API void failRegisterAt(int n);
/// While on, `unregisterTypeMarshaler` throws "lattix:hostif:UnregisterFailed".
LATTIX_HOSTIF_API void failUnregister(bool on);
/// Types with a marshaler.
LATTIX_HOSTIF_API std::size_t registeredCount();

} // namespace lattix::hostif::test

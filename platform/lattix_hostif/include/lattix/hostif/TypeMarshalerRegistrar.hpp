#pragma once

#include "lattix/hostif/Export.hpp"
#include "lattix/hostif/ValueMarshaler.hpp"
#include "lattix/meta/Handles.hpp"

#include <memory>

namespace lattix::hostif {

/// One value marshaler per type. Never emptied (usable at exit); locked.
class LATTIX_HOSTIF_API TypeMarshalerRegistrar {
public:
    /// Takes `marshaler` (it is moved from). A type that has one already:
    /// `marshaler` stays with the caller and the call returns normally. An
    /// injected failure throws "lattix:hostif:RegisterFailed", `marshaler` untouched.
    static void registerTypeMarshaler(meta::Type const& type,
                                      std::unique_ptr<ValueMarshaler>&& marshaler);
    /// Deletes the type's marshaler; an unknown type is a logged no-op. An
    /// injected failure throws "lattix:hostif:UnregisterFailed".
    static void unregisterTypeMarshaler(meta::Type const& type);
    /// The type's marshaler, borrowed, or null.
    static ValueMarshaler* find(meta::Type const& type);
};

} // namespace lattix::hostif

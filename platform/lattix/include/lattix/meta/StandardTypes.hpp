#pragma once

// Process-wide handles of the standard types, and small lookups.

#include "lattix/meta/Handles.hpp"

#include <string>

namespace lattix {
namespace meta {

/// Empty at start; the library fills them on first use.
struct LATTIX_API StandardTypes {
    static PrimitiveType integerMeta;
    static PrimitiveType uinteger64Meta;
    static PrimitiveType stringMeta;
};

namespace internal {
LATTIX_API PrimitiveType getPrimitiveTypeFromMetaRegistry(std::u16string const& name);
LATTIX_API PrimitiveType getPrimitiveTypeFromMetaRegistry(std::string const& name);
} // namespace internal

} // namespace meta

namespace internal {
/// The type is an enumeration.
LATTIX_API bool isEnumType(meta::Type const& type);
} // namespace internal

} // namespace lattix

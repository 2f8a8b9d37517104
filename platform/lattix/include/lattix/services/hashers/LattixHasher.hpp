#pragma once

// Hashers of framework value types.

#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_hash.hpp>

#include <cstddef>

namespace lattix {
namespace services {
namespace hashers {

template <class T, class = void> struct LattixHasher;

/// Deterministic within a process; callers must not rely on the values.
template <> struct LattixHasher<boost::uuids::uuid> {
    std::size_t operator()(boost::uuids::uuid const& id) const noexcept {
        return boost::uuids::hash_value(id);
    }
};

} // namespace hashers
} // namespace services
} // namespace lattix

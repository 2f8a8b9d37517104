#pragma once

// A small counting filter of element identities.

#include "lattix/Fwd.hpp"

#include <boost/uuid/uuid.hpp>

#include <array>
#include <cstdint>

namespace lattix {

class LATTIX_API SaturatedBloomFilter {
public:
    void add(boost::uuids::uuid const& id);
    void remove(boost::uuids::uuid const& id);
    /// False only when id was never added (or every add was removed).
    bool mayContain(boost::uuids::uuid const& id) const;

private:
    std::array<std::uint8_t, 256> m_counts{};
};

} // namespace lattix

#pragma once

// An unaligned position together with the aligned code range it belongs to.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "tavro/internal/clang/CodeLocation.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/UnalignedCodeLocation.hpp"

namespace tavro::internal::clang {

/// Plain value; value-initialised it is all zero, which is also its default value.
struct TAVRO_CLANG_API CodeLocationPair {
    UnalignedCodeLocation unalignedLocation; ///< the position as the tool reported it
    CodeLocation alignedLocation;            ///< the code range it belongs to

    /// Key of the keyed value map of location maps.
    UnalignedCodeLocation const& getUnalignedLocation() const { return unalignedLocation; }
    CodeLocation const& getAlignedLocation() const { return alignedLocation; }
    CodeLocationPair& setUnalignedLocation(UnalignedCodeLocation const& v) {
        unalignedLocation = v;
        return *this;
    }
    CodeLocationPair& setAlignedLocation(CodeLocation const& v) {
        alignedLocation = v;
        return *this;
    }

    /// Lexicographic on (UnalignedLocation, AlignedLocation).
    std::int32_t compareWith(CodeLocationPair const& o) const {
        if (unalignedLocation.compareWith(o.unalignedLocation) < 0)
            return -1;
        if (o.unalignedLocation.compareWith(unalignedLocation) < 0)
            return 1;
        if (alignedLocation.compareWith(o.alignedLocation) < 0)
            return -1;
        if (o.alignedLocation.compareWith(alignedLocation) < 0)
            return 1;
        return 0;
    }
    bool operator==(CodeLocationPair const& o) const {
        return unalignedLocation == o.unalignedLocation && alignedLocation == o.alignedLocation;
    }
    bool operator!=(CodeLocationPair const& o) const { return !(*this == o); }
    bool operator<(CodeLocationPair const& o) const { return compareWith(o) < 0; }
};

} // namespace tavro::internal::clang

namespace std {
/// From seed 0: one combine step with the hash of UnalignedLocation, one with that of
/// AlignedLocation.
template <> struct TAVRO_CLANG_API hash<tavro::internal::clang::CodeLocationPair> {
    std::size_t operator()(tavro::internal::clang::CodeLocationPair const& v) const noexcept;
};
} // namespace std

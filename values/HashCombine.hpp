#pragma once

// The 64-bit combine step shared by the value-type and container hashes. Written out
// here so the result does not depend on the installed Boost version.

#include <cstdint>

namespace tavro::internal::clang::values {

/// One combine step of the value k into the seed h; all arithmetic modulo 2^64.
constexpr std::uint64_t hashCombine(std::uint64_t h, std::uint64_t k) {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    k *= m;
    k ^= k >> 47;
    k *= m;
    h ^= k;
    h *= m;
    h += 0xe6546b64;
    return h;
}

} // namespace tavro::internal::clang::values

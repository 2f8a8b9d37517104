#pragma once

// Hash of a proxy identity, the key of the proxy tables. Only the two strings of the
// element identity enter it: identities that differ only in the other-model part hash
// alike and are told apart by equality.

#include <lattix/ProxyId.hpp>

#include "tavro/internal/clang/values/HashCombine.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

template <> struct std::hash<lattix::ProxyId> {
    std::size_t operator()(lattix::ProxyId const& id) const noexcept {
        std::uint64_t const first = std::hash<std::u16string>{}(id.id.first);
        std::uint64_t second = 0;
        for (char16_t unit : id.id.second) {
            second = tavro::internal::clang::values::hashCombine(second,
                                                                 static_cast<std::uint64_t>(unit));
        }
        return static_cast<std::size_t>(tavro::internal::clang::values::hashCombine(first, second));
    }
};

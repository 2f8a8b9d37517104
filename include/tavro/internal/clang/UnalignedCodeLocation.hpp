#pragma once

// A single (line, column) position in a source file.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "tavro/internal/clang/Export.hpp"

namespace tavro::internal::clang {

/// Plain value; value-initialised it is all zero, which is also its default value.
struct TAVRO_CLANG_API UnalignedCodeLocation {
    std::uint64_t line;   ///< line of the position
    std::uint64_t column; ///< column of the position

    std::uint64_t const& getLine() const { return line; }
    std::uint64_t const& getColumn() const { return column; }
    UnalignedCodeLocation& setLine(std::uint64_t v) {
        line = v;
        return *this;
    }
    UnalignedCodeLocation& setColumn(std::uint64_t v) {
        column = v;
        return *this;
    }

    /// -1, 0 or 1: fields in declared order, unsigned, the first difference decides.
    std::int32_t compareWith(UnalignedCodeLocation const& o) const {
        if (line != o.line)
            return line < o.line ? -1 : 1;
        if (column != o.column)
            return column < o.column ? -1 : 1;
        return 0;
    }
    bool operator==(UnalignedCodeLocation const& o) const {
        return line == o.line && column == o.column;
    }
    bool operator!=(UnalignedCodeLocation const& o) const { return !(*this == o); }
    bool operator<(UnalignedCodeLocation const& o) const { return compareWith(o) < 0; }
};

} // namespace tavro::internal::clang

namespace std {
/// Line then Column through the 64-bit combine step, from seed 0; stable across runs.
template <> struct TAVRO_CLANG_API hash<tavro::internal::clang::UnalignedCodeLocation> {
    std::size_t operator()(tavro::internal::clang::UnalignedCodeLocation const& v) const noexcept;
};
} // namespace std

#pragma once

// An aligned range of source code, by offsets and by line and column of both ends.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "tavro/internal/clang/Export.hpp"

namespace tavro::internal::clang {

/// Plain value; value-initialised it is all zero, which is also its default value.
/// No field is checked: an end before its start is stored as given.
struct TAVRO_CLANG_API CodeLocation {
    std::uint64_t startOffset; ///< offset of the first character of the range
    std::uint64_t endOffset;   ///< offset of the end of the range
    std::uint64_t startLine;   ///< line of the start
    std::uint64_t startColumn; ///< column of the start
    std::uint64_t endLine;     ///< line of the end
    std::uint64_t endColumn;   ///< column of the end

    std::uint64_t const& getStartOffset() const { return startOffset; }
    std::uint64_t const& getEndOffset() const { return endOffset; }
    std::uint64_t const& getStartLine() const { return startLine; }
    std::uint64_t const& getStartColumn() const { return startColumn; }
    std::uint64_t const& getEndLine() const { return endLine; }
    std::uint64_t const& getEndColumn() const { return endColumn; }
    CodeLocation& setStartOffset(std::uint64_t v) {
        startOffset = v;
        return *this;
    }
    CodeLocation& setEndOffset(std::uint64_t v) {
        endOffset = v;
        return *this;
    }
    CodeLocation& setStartLine(std::uint64_t v) {
        startLine = v;
        return *this;
    }
    CodeLocation& setStartColumn(std::uint64_t v) {
        startColumn = v;
        return *this;
    }
    CodeLocation& setEndLine(std::uint64_t v) {
        endLine = v;
        return *this;
    }
    CodeLocation& setEndColumn(std::uint64_t v) {
        endColumn = v;
        return *this;
    }

    /// -1, 0 or 1: fields in declared order, unsigned, the first difference decides.
    std::int32_t compareWith(CodeLocation const& o) const {
        static constexpr std::uint64_t CodeLocation::*fields[] = {
            &CodeLocation::startOffset, &CodeLocation::endOffset, &CodeLocation::startLine,
            &CodeLocation::startColumn, &CodeLocation::endLine,   &CodeLocation::endColumn};
        for (auto field : fields) {
            if (this->*field != o.*field)
                return this->*field < o.*field ? -1 : 1;
        }
        return 0;
    }
    bool operator==(CodeLocation const& o) const { return compareWith(o) == 0; }
    bool operator!=(CodeLocation const& o) const { return !(*this == o); }
    bool operator<(CodeLocation const& o) const { return compareWith(o) < 0; }
};

} // namespace tavro::internal::clang

namespace std {
/// The six fields in declared order through the 64-bit combine step, from seed 0.
template <> struct TAVRO_CLANG_API hash<tavro::internal::clang::CodeLocation> {
    std::size_t operator()(tavro::internal::clang::CodeLocation const& v) const noexcept;
};
} // namespace std

/*
 * Formats locations as short text for GoogleTest failure output. GoogleTest finds these overloads
 * by argument-dependent lookup, so they must stay in the namespace of the types they print. A pair
 * nests both forms, for example {(3, 7), (10, 25, 3, 7, 3, 22)}.
 */
#pragma once

// How test failures show the value types.

#include <ostream>

#include "tavro/internal/clang/CodeLocationPair.hpp"

namespace tavro::internal::clang {
inline void PrintTo(UnalignedCodeLocation const& v, std::ostream* os) {
    *os << "(" << v.line << ", " << v.column << ")";
}
inline void PrintTo(CodeLocation const& v, std::ostream* os) {
    *os << "(" << v.startOffset << ", " << v.endOffset << ", " << v.startLine << ", "
        << v.startColumn << ", " << v.endLine << ", " << v.endColumn << ")";
}
inline void PrintTo(CodeLocationPair const& v, std::ostream* os) {
    *os << "{";
    PrintTo(v.unalignedLocation, os);
    *os << ", ";
    PrintTo(v.alignedLocation, os);
    *os << "}";
}
} // namespace tavro::internal::clang

/*
 * Hashes the location types by folding their fields, in a fixed order, into a running value that
 * starts at 0. The pair folds in the finished hashes of its two parts, so a change to either
 * part's hash changes the pair's too.
 */
#include "tavro/internal/clang/CodeLocationPair.hpp"
#include "tavro/internal/clang/values/HashCombine.hpp"

using tavro::internal::clang::values::hashCombine;

namespace std {

size_t hash<tavro::internal::clang::CodeLocation>::operator()(
    tavro::internal::clang::CodeLocation const& v) const noexcept {
    uint64_t h = 0;
    // The braced list compiles only while all six fields share one type.
    for (uint64_t field :
         {v.startOffset, v.endOffset, v.startLine, v.startColumn, v.endLine, v.endColumn})
        h = hashCombine(h, field);
    return h;
}

size_t hash<tavro::internal::clang::UnalignedCodeLocation>::operator()(
    tavro::internal::clang::UnalignedCodeLocation const& v) const noexcept {
    return hashCombine(hashCombine(0, v.line), v.column);
}

size_t hash<tavro::internal::clang::CodeLocationPair>::operator()(
    tavro::internal::clang::CodeLocationPair const& v) const noexcept {
    uint64_t h =
        hashCombine(0, hash<tavro::internal::clang::UnalignedCodeLocation>()(v.unalignedLocation));
    return hashCombine(h, hash<tavro::internal::clang::CodeLocation>()(v.alignedLocation));
}

} // namespace std

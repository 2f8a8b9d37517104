/*
 * Defines the exception's virtual members out of line, in one translation unit.
 */
#include "tavro/internal/clang/model/SingleContainment.hpp"

namespace tavro::internal::clang::model {

UnexpectedIndex::~UnexpectedIndex() = default;

char const* UnexpectedIndex::what() const noexcept {
    // A literal, so the pointer outlives the exception.
    return "Unexpected index";
}

} // namespace tavro::internal::clang::model

/*
 * Supplies the out-of-memory exception as a value that the caller throws, wrapped so that Boost
 * can clone and rethrow it.
 */
#include "bedrock/core/except/BadAlloc.hpp"

namespace bedrock::core::except {
namespace detail {

bad_alloc_impl::internal::internal() = default;
bad_alloc_impl::internal::internal(internal const& other) = default;
bad_alloc_impl::internal::~internal() noexcept = default;

boost::exception_detail::clone_base const* bad_alloc_impl::internal::clone() const {
    return new internal(*this);
}

void bad_alloc_impl::internal::rethrow() const {
    // Throws a copy typed as this class, so handlers for it or its bases still match.
    throw *this;
}

char const* bad_alloc_impl::internal::what() const noexcept {
    return "out of memory";
}

} // namespace detail

boost::exception_detail::clone_impl<detail::bad_alloc_impl> bad_alloc() {
    return boost::exception_detail::clone_impl<detail::bad_alloc_impl>(detail::bad_alloc_impl());
}

} // namespace bedrock::core::except

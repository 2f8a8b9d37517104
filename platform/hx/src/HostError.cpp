/*
 * Builds the host error, whose `what()` reads "id: text".
 */
#include "hx/HostError.hpp"

#include <utility>

namespace hx {

// The base is initialized before `m_id`, so `id` is read before it is moved away.
HostError::HostError(std::string id, std::string const& text)
    : std::runtime_error(id + ": " + text), m_id(std::move(id)) {}

HostError::~HostError() = default;

} // namespace hx

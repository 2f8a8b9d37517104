#pragma once

// The tooling library's own failure: not a standard exception, so callers catch it by
// name.

#include "tavro/tooling/Export.hpp"

#include <string>
#include <utility>

namespace tavro::tooling {

class CLANGBRIDGE_API LLVMException {
public:
    explicit LLVMException(std::string message) : m_message(std::move(message)) {}
    /// UTF-8.
    std::string const& getMessage() const { return m_message; }

private:
    std::string m_message;
};

} // namespace tavro::tooling

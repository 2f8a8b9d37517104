#pragma once

#include "hx/Export.hpp"

#include <stdexcept>
#include <string>

namespace hx {

/// The error every host stand-in throws: an id such as "hx:BadAccess" or
/// "objsys:UnknownClass" and a text for people.
class HX_API HostError : public std::runtime_error {
public:
    HostError(std::string id, std::string const& text);
    ~HostError() override;

    std::string const& id() const noexcept { return m_id; }

private:
    std::string m_id;
};

} // namespace hx

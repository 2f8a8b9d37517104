#pragma once

#include "objsys/Export.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace objsys {

struct InternPool;

/// An interned name: a pointer into a pool that is never freed, so names compare
/// by identity and stay valid during static initialization and at exit. The
/// default value is the null name.
class OBJSYS_API OBSInternedBase {
public:
    OBSInternedBase() = default;

    /// The text; "" for the null name.
    char const* c_str() const noexcept { return m_text == nullptr ? "" : m_text->c_str(); }
    std::string const& str() const noexcept;
    bool isNull() const noexcept { return m_text == nullptr; }
    explicit operator bool() const noexcept { return m_text != nullptr; }

    friend bool operator==(OBSInternedBase a, OBSInternedBase b) noexcept {
        return a.m_text == b.m_text;
    }
    friend bool operator!=(OBSInternedBase a, OBSInternedBase b) noexcept {
        return a.m_text != b.m_text;
    }

    std::size_t hash() const noexcept { return std::hash<void const*>()(m_text); }

private:
    friend struct InternPool;
    explicit OBSInternedBase(std::string const* text) noexcept : m_text(text) {}

    std::string const* m_text = nullptr;
};

namespace internal {

/// The interned form of `name`; "" gives the null name. Thread-safe.
OBJSYS_API OBSInternedBase makeInterned(std::string const& name);

} // namespace internal

} // namespace objsys

template <> struct std::hash<objsys::OBSInternedBase> {
    std::size_t operator()(objsys::OBSInternedBase name) const noexcept { return name.hash(); }
};

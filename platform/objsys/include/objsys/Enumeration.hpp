#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace objsys {

/// A sequence of items handed out by the host; empty by default.
template <typename T> class Enumeration {
public:
    Enumeration() = default;
    explicit Enumeration(std::vector<T> items) : m_items(std::move(items)) {}

    std::size_t size() const noexcept { return m_items.size(); }
    bool empty() const noexcept { return m_items.empty(); }
    auto begin() const noexcept { return m_items.begin(); }
    auto end() const noexcept { return m_items.end(); }

private:
    std::vector<T> m_items;
};

} // namespace objsys

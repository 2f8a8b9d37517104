#pragma once

// Shared by the fuzz targets: a failed property aborts with a message, and a small reader
// that takes typed values off the front of the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

/// Aborts, so that the fuzzer keeps the input, when a property does not hold.
inline void check(bool ok, char const* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

/// Reads values off the input; past its end every read gives zeros.
class Reader {
public:
    Reader(std::uint8_t const* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    std::size_t left() const { return empty() ? 0 : m_size - m_pos; }

    std::uint8_t byte() { return empty() ? 0 : m_data[m_pos++]; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    std::uint32_t u32() { return u16() | (static_cast<std::uint32_t>(u16()) << 16); }
    std::uint64_t u64() { return u32() | (static_cast<std::uint64_t>(u32()) << 32); }
    /// A small number: often 0 or 1, sometimes large.
    std::uint64_t smallOrAny() {
        std::uint8_t const b = byte();
        return b < 200 ? b % 8 : u64();
    }

    /// Up to `max` UTF-16 code units of any value.
    std::u16string text16(std::size_t max = 16) {
        std::size_t const n = byte() % (max + 1);
        std::u16string s;
        for (std::size_t i = 0; i < n && !empty(); ++i)
            s.push_back(static_cast<char16_t>(u16()));
        return s;
    }
    /// Up to `max` bytes.
    std::string bytes(std::size_t max = 16) {
        std::size_t const n = byte() % (max + 1);
        std::string s;
        for (std::size_t i = 0; i < n && !empty(); ++i)
            s.push_back(static_cast<char>(byte()));
        return s;
    }
    /// The rest of the input.
    std::string rest() {
        std::string s(reinterpret_cast<char const*>(m_data) + (empty() ? m_size : m_pos), left());
        m_pos = m_size;
        return s;
    }

private:
    std::uint8_t const* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace fuzz

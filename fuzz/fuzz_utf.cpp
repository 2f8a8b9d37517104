// UTF-8 and UTF-16 conversion against a strict decoder written here: well-formed text
// converts exactly both ways, the output is always well-formed, and ill-formed input
// leaves a replacement character.

#include "fuzz/FuzzSupport.hpp"

#include <br/i18n/Convert.hpp>

#include <optional>
#include <vector>

namespace {

/// The code points of well-formed UTF-8; nothing for ill-formed input.
std::optional<std::vector<char32_t>> decodeStrict(std::string const& s) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < s.size()) {
        // Plain `char` may be signed, in which case bytes from 0x80 up would be negative and miss
        // every range below.
        auto const b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
        unsigned char const c = b(i);
        std::size_t n = 0;
        char32_t cp = 0;
        // Limits for the second byte only; later bytes may always be 0x80 to 0xBF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // 0xC0 and 0xC1 are left out above because they could only start overlong forms of
            // ASCII.
            n = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2, cp = c & 0x0F;
            // A smaller second byte would encode something below U+0800, which fits in two bytes.
            if (c == 0xE0)
                lo = 0xA0;
            // A larger second byte would give a surrogate, U+D800 to U+DFFF.
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3, cp = c & 0x07;
            // Below 0x90 the result would be under U+10000 and overlong.
            if (c == 0xF0)
                lo = 0x90;
            // Above 0x8F the result would pass U+10FFFF.
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return std::nullopt;
        }
        // `i + n` is the index of the last byte of the sequence, so this catches truncated text
        // before the loop reads it.
        if (i + n >= s.size())
            return std::nullopt;
        for (std::size_t k = 1; k <= n; ++k) {
            unsigned char const t = b(i + k);
            unsigned char const min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
            if (t < min || t > max)
                return std::nullopt;
            // For E2 82 AC, `cp` goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (t & 0x3F);
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

// Expects code points that `decodeStrict` let through; surrogates and values above U+10FFFF are
// not checked for.
std::u16string encode16(std::vector<char32_t> const& cps) {
    std::u16string out;
    for (char32_t cp : cps) {
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: the upper bits 0x3D give 0xD83D, the
            // lower ten, 0x200, give 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

bool isHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

/// The text with each unpaired surrogate replaced by U+FFFD.
std::u16string repaired(std::u16string const& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The pair is consumed whole, so its low half is not met again as unpaired. D83D D83D DE00
        // becomes FFFD D83D DE00.
        if (isHigh(s[i]) && i + 1 < s.size() && isLow(s[i + 1])) {
            out.push_back(s[i]);
            out.push_back(s[++i]);
        } else if (isHigh(s[i]) || isLow(s[i])) {
            out.push_back(u'\uFFFD');
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using br::i18n::ustring_to_utf8;
    using br::i18n::utf8_to_ustring;
    std::string const bytes(reinterpret_cast<char const*>(data), size);

    // The input as UTF-8.
    std::u16string const wide = utf8_to_ustring(bytes);
    // `repaired` changes only unpaired surrogates, so being equal to its own repair means there
    // are none.
    fuzz::check(repaired(wide) == wide, "UTF-8 input gives well-formed UTF-16");
    std::optional<std::vector<char32_t>> const cps = decodeStrict(bytes);
    if (cps) {
        fuzz::check(wide == encode16(*cps), "well-formed UTF-8 converts exactly");
        fuzz::check(ustring_to_utf8(wide) == bytes, "well-formed UTF-8 round-trips");
    } else {
        // Asks for one replacement character at least; how many, and where, is left open.
        fuzz::check(wide.find(u'\uFFFD') != std::u16string::npos, "ill-formed UTF-8 leaves U+FFFD");
    }

    // The input as UTF-16 code units.
    std::u16string units;
    // Units are little-endian: bytes 3D D8 give 0xD83D. An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    std::string const narrow = ustring_to_utf8(units);
    fuzz::check(decodeStrict(narrow).has_value(), "UTF-16 input gives well-formed UTF-8");
    fuzz::check(utf8_to_ustring(narrow) == repaired(units),
                "UTF-16 round-trips, unpaired surrogates as U+FFFD");
    return 0;
}

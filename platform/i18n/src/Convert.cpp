/*
 * Converts text between UTF-16 and UTF-8 in one forward pass each way, without state shared
 * between calls. Both directions go through a code point: surrogate pairs or byte sequences are
 * decoded into a char32_t, checked on the way, then encoded by a helper that does no checking
 * itself. Ill-formed input therefore has to become U+FFFD before it reaches a helper.
 */
#include "br/i18n/Convert.hpp"

#include <cstddef>

namespace br::i18n {
namespace {

constexpr char32_t replacement = 0xFFFD;

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Expects a code point up to 0x10FFFF that is not a surrogate; a surrogate would be written as
// three bytes that are not valid UTF-8. U+20AC gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

/// Writes c at `out` and returns the end; room for two units is there.
char16_t* putUtf16(char16_t* out, char32_t c) {
    if (c < 0x10000) {
        *out++ = static_cast<char16_t>(c);
    } else {
        // The offset leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, hence D83D DE00.
        c -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 | (c >> 10));
        *out++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
    return out;
}

} // namespace

std::string ustring_to_utf8(std::u16string_view text) {
    std::string out;
    // A lower bound, since each unit yields at least one byte; other text may still grow the
    // string.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test has to come before the read of the next unit.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = replacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf8_to_ustring(std::string_view text) {
    // Never more units than bytes: sized once, trimmed at the end.
    std::u16string out(text.size(), u'\0');
    // Stays valid because the string is not resized until the loop ends. A four-byte sequence
    // writes two units, and each U+FFFD uses up at least one byte, so the buffer suffices.
    char16_t* put = out.data();
    std::size_t i = 0;
    while (i < text.size()) {
        auto const lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            *put++ = lead;
            ++i;
            continue;
        }
        // Sequence length and the allowed range of the second byte, which rules
        // out overlong forms, surrogates and values above U+10FFFF.
        int length = 0;
        char32_t c = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            // ED A0 80 would decode to U+D800; A0 is above 9F, so the sequence ends after ED and
            // the input gives three U+FFFD.
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            *put++ = static_cast<char16_t>(replacement);
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++next) {
            if (next >= text.size()) {
                complete = false;
                break;
            }
            auto const byte = static_cast<unsigned char>(text[next]);
            if (byte < low || byte > high) {
                complete = false;
                break;
            }
            c = (c << 6) | (byte & 0x3F);
            // The narrowed range holds for the second byte only.
            low = 0x80;
            high = 0xBF;
        }
        put = putUtf16(put, complete ? c : replacement);
        // A byte that broke the sequence is not consumed but read again as a lead: E2 82 41 gives
        // U+FFFD, then "A".
        i = next;
    }
    out.resize(static_cast<std::size_t>(put - out.data()));
    return out;
}

} // namespace br::i18n

#pragma once

// Compact JSON text written directly: byte for byte what nlohmann::json's dump() writes
// for the same string or unsigned number, without building its tree, in UTF-8 or in the
// UTF-16 of that text.

#include <br/i18n/Convert.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavro::internal::clang::json {

/// Appends ASCII `text` to UTF-8 or UTF-16 text.
template <class Text> void appendAscii(Text& out, std::string_view text) {
    if constexpr (std::is_same_v<Text, std::string>) {
        out.append(text);
    } else {
        // Widened in pieces on the stack, then appended whole.
        typename Text::value_type wide[64];
        while (!text.empty()) {
            std::size_t const n = std::min(text.size(), sizeof wide / sizeof wide[0]);
            std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), wide);
            out.append(wide, n);
            text.remove_prefix(n);
        }
    }
}

/// Appends the escape of `byte`: a quotation mark, a backslash or a byte below 0x20.
template <class Text> void appendEscape(Text& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789abcdef";
    // The letter of a control character's short escape; 0 where \u00xx is written.
    static constexpr char letter[0x20] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};
    out.push_back('\\');
    if (byte == '"' || byte == '\\') {
        out.push_back(byte);
    } else if (letter[byte] != 0) {
        out.push_back(letter[byte]);
    } else {
        appendAscii(out, "u00");
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0xF]);
    }
}

/// Appends `text` as a quoted string: quotation mark and backslash escaped, 0x08, 0x09,
/// 0x0A, 0x0C and 0x0D as \b \t \n \f \r, other bytes below 0x20 as \u00xx, the rest as
/// it stands. Text with a byte above 0x7F is written by the library itself, so UTF-8 is
/// passed through and invalid UTF-8 raises its type error 316, as dump() does.
inline void appendString(std::string& out, std::string_view text) {
    std::size_t const start = out.size();
    out.push_back('"');
    std::size_t run = 0; // the first byte not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto const byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80)
            continue;
        if (byte >= 0x80) {
            out.resize(start);
            out += nlohmann::json(std::string(text)).dump();
            return;
        }
        out.append(text, run, i - run);
        run = i + 1;
        appendEscape(out, byte);
    }
    out.append(text, run, text.size() - run);
    out.push_back('"');
}

/// Appends UTF-16 `text` as `appendString` writes its UTF-8 form, to UTF-8 or (converted)
/// UTF-16 text. ASCII text is written as it stands, without a converted copy.
template <class Text> void appendString(Text& out, std::u16string_view text) {
    for (char16_t const unit : text) {
        if (unit >= 0x80) {
            std::string quoted;
            appendString(quoted, br::i18n::ustring_to_utf8(text));
            if constexpr (std::is_same_v<Text, std::string>)
                out += quoted;
            else
                out += br::i18n::utf8_to_ustring(quoted);
            return;
        }
    }
    out.push_back('"');
    if constexpr (std::is_same_v<Text, std::u16string>) {
        // The usual text needs no escape: copied whole.
        if (std::all_of(text.begin(), text.end(),
                        [](char16_t u) { return u >= 0x20 && u != u'"' && u != u'\\'; })) {
            out.append(text);
            out.push_back('"');
            return;
        }
    }
    for (char16_t const unit : text) {
        if (unit >= 0x20 && unit != u'"' && unit != u'\\')
            out.push_back(static_cast<typename Text::value_type>(unit));
        else
            appendEscape(out, static_cast<unsigned char>(unit));
    }
    out.push_back('"');
}

/// Appends `value` in decimal.
template <class Text> void appendUnsigned(Text& out, std::uint64_t value) {
    char digits[20];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    appendAscii(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

} // namespace tavro::internal::clang::json

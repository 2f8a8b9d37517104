#pragma once

// Conversion between UTF-16 and UTF-8.
//
// Well-formed text converts exactly, supplementary characters through surrogate
// pairs. Ill-formed input is not refused: each ill-formed part becomes U+FFFD.
// - UTF-16: an unpaired surrogate is one U+FFFD.
// - UTF-8: each maximal part of an invalid sequence is one U+FFFD (a stray
//   continuation byte, a truncated sequence, an overlong form, a surrogate, a
//   value above U+10FFFF, the bytes C0, C1 and F5 to FF).
// Input is read only within its bounds; embedded NULs are ordinary characters.

#include <string>
#include <string_view>

#define I18N_API __attribute__((visibility("default")))

namespace br::i18n {

I18N_API std::string ustring_to_utf8(std::u16string_view text);
I18N_API std::u16string utf8_to_ustring(std::string_view text);

} // namespace br::i18n

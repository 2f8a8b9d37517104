#pragma once

// UTF-8 and UTF-16 conversions of the service. Never fail: an invalid byte sequence or
// an unpaired surrogate becomes U+FFFD.

#include <string>
#include <string_view>

namespace tavro::tooling::compiler {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

} // namespace tavro::tooling::compiler

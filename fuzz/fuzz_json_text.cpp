// JSON strings written directly against the library's own dump() of the same bytes: the
// same text, or the same type error (id and message) for bytes that are not UTF-8; and the
// same bytes as UTF-16 through the UTF-16 writer.

#include "fuzz/FuzzSupport.hpp"
#include "tests/model/bridge/LinksTree.hpp"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    auto const [dumped, written] =
        linkstree::stringBothWays(std::string(reinterpret_cast<char const*>(data), size));
    fuzz::check(dumped == written, "the string or the error as dump() gives it");
    // The same bytes read as UTF-16 units, lone surrogates included, through the UTF-16
    // writer.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    auto const [dumped16, written16] = linkstree::utf16BothWays(units);
    fuzz::check(dumped16 == written16, "the UTF-16 of the string dump() gives");
    return 0;
}

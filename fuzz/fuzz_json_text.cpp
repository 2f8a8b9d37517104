// JSON strings written directly against the library's own dump() of the same bytes: the
// same text, or the same type error (id and message) for bytes that are not UTF-8.

#include "fuzz/FuzzSupport.hpp"
#include "tests/model/bridge/LinksTree.hpp"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    auto const [dumped, written] =
        linkstree::stringBothWays(std::string(reinterpret_cast<char const*>(data), size));
    fuzz::check(dumped == written, "the string or the error as dump() gives it");
    return 0;
}

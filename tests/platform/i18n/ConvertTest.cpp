/*
 * Pins down the conversion between UTF-8 and UTF-16 with tables of labelled pairs. Well-formed
 * text has to survive in both directions, while malformed input is checked one way, because it
 * turns into U+FFFD and the original cannot be recovered. The last test hands over views shorter
 * than their buffers to show that the given length is the limit.
 */
#include "br/i18n/Convert.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using br::i18n::ustring_to_utf8;
using br::i18n::utf8_to_ustring;
using namespace std::string_literals;

// Owning strings keep their length, so the embedded NUL case compares past the zero byte.
struct Pair {
    char const* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(ConvertTest, WellFormedTextConvertsExactlyBothWays) {
    std::vector<Pair> const cases = {
        {"empty", "", u""},
        {"ascii", "Define", u"Define"},
        {"embedded NUL", "a\0b"s, u"a\0b"s},
        {"last one-byte", "\x7f", u"\u007f"},
        {"first two-byte", "\xc2\x80", u"\u0080"},
        {"last two-byte", "\xdf\xbf", u"\u07ff"},
        {"first three-byte", "\xe0\xa0\x80", u"\u0800"},
        {"below surrogates", "\xed\x9f\xbf", u"\ud7ff"},
        {"above surrogates", "\xee\x80\x80", u"\ue000"},
        {"last BMP", "\xef\xbf\xbf", u"\uffff"},
        {"first supplementary", "\xf0\x90\x80\x80", u"\U00010000"},
        {"last code point", "\xf4\x8f\xbf\xbf", u"\U0010ffff"},
        {"mixed", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80!", u"caf\u00e9 \u20ac \U0001f600!"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ustring_to_utf8(c.utf16), c.utf8);
        EXPECT_EQ(utf8_to_ustring(c.utf8), c.utf16);
    }
}

TEST(ConvertTest, UnpairedSurrogatesBecomeReplacementCharacters) {
    // In the last case the first d83d has no partner and becomes U+FFFD, while the second pairs
    // with de00 to give U+1F600. The literal before "b" is split because b is a hex digit and
    // would extend the escape.
    std::vector<Pair> const cases = {
        {"high at end", "a\xef\xbf\xbd", u"a\xd83d"s},
        {"high before non-low",
         "\xef\xbf\xbd"
         "b",
         u"\xd83d"
         "b"s},
        {"lone low", "\xef\xbf\xbd", u"\xde00"s},
        {"reversed pair", "\xef\xbf\xbd\xef\xbf\xbd", u"\xde00\xd83d"s},
        {"high high low", "\xef\xbf\xbd\xf0\x9f\x98\x80", u"\xd83d\xd83d\xde00"s},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ustring_to_utf8(c.utf16), c.utf8);
    }
}

TEST(ConvertTest, InvalidUtf8BecomesOneReplacementPerMaximalPart) {
    // A byte that cannot continue the sequence ends it. After e0 the next byte must be a0 to bf,
    // so e0 80 80 gives three replacements, but e2 82 is a proper start cut short and gives one.
    std::vector<Pair> const cases = {
        {"stray continuation",
         "a\x80"
         "b",
         u"a\ufffd"
         "b"},
        {"overlong two-byte", "\xc0\x80", u"\ufffd\ufffd"},
        {"C1 lead", "\xc1\xbf", u"\ufffd\ufffd"},
        {"overlong three-byte", "\xe0\x80\x80", u"\ufffd\ufffd\ufffd"},
        {"encoded surrogate", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        {"lead F5", "\xf5\x80", u"\ufffd\ufffd"},
        {"lead FF", "\xff", u"\ufffd"},
        {"truncated at end", "x\xe2\x82", u"x\ufffd"},
        {"truncated before ASCII",
         "\xf0\x9f\x98"
         "A",
         u"\ufffd"
         "A"},
        {"broken by a lead byte", "\xe2\x28\xa1", u"\ufffd(\ufffd"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_to_ustring(c.utf8), c.utf16);
    }
}

TEST(ConvertTest, ReadsNothingPastTheGivenLength) {
    // The full buffer holds a euro sign; the views end inside it.
    std::string const euro = "\xe2\x82\xac";
    EXPECT_EQ(utf8_to_ustring(std::string_view(euro.data(), 2)), u"\ufffd");
    EXPECT_EQ(utf8_to_ustring(std::string_view(euro.data(), 1)), u"\ufffd");
    // The view ends after the high surrogate, which is then unpaired.
    std::u16string const smiley = u"\U0001f600";
    EXPECT_EQ(ustring_to_utf8(std::u16string_view(smiley.data(), 1)), "\xef\xbf\xbd");
}

} // namespace

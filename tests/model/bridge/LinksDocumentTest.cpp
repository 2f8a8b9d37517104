// The stored links result: the document of the allowed files, its counts and diagnostics.
// Every stored document is also compared, byte for byte, with the dump of the same
// document built as a tree.

#include "tests/model/bridge/BridgeSupport.hpp"
#include "tests/model/bridge/LinksTree.hpp"

#include <br/i18n/Convert.hpp>
#include <nlohmann/json.hpp>

#include <map>
#include <variant>

namespace bridgetest {
namespace {

using tooling::SourceLocation;
using tooling::SourceRange;

// The end offset is inclusive. The document turns it into an exclusive one, so 20 to 24 is written
// with TextEnd 25 and TextLength 5, and a range whose start equals its end has length 1.
SourceRange range(std::u16string const& file, std::uint64_t start, std::uint64_t end,
                  std::u16string const& text) {
    return SourceRange(SourceLocation(file, start), SourceLocation(file, end), text);
}

// Narrows each unit to one byte, which is right for ASCII alone; documents with other characters
// go through ustring_to_utf8 instead.
std::string utf8(std::u16string const& s) {
    std::string r;
    for (char16_t c : s)
        r.push_back(static_cast<char>(c));
    return r;
}

class LinksDocumentTest : public BridgeTest {
public:
    /// Stores the output through the analysis and gives back the stored element, whose
    /// document must be the tree's dump.
    LinksOutput store(LinksAnalysis const& a, tooling::LinksAnalysis::Output const& out) {
        a->fromVariantOutput(linksOutput(out));
        LinksInput const in = a->getInput();
        std::vector<std::u16string> const allowed(in->getAllowedFiles().begin(),
                                                  in->getAllowedFiles().end());
        bool const traces = in->getTraceLinkSupport() == TraceLinkSupport::INCLUDE_TRACE_LINKS;
        EXPECT_EQ(br::i18n::ustring_to_utf8(a->getOutput()->getLinks()),
                  linkstree::dump(out, allowed, traces));
        return a->getOutput();
    }
};

TEST_F(LinksDocumentTest, KeepsTheAllowedFilesAndWritesTheCompactSortedDocument) {
    tooling::LinksAnalysis::Output out;
    tooling::NavLinks& nav = out.links.getNavLinks();
    SourceRange const anchor = range(u"a.c", 10, 10, u"f");
    // Of these three references to one anchor, the one in x.c is dropped because that file is not
    // allowed, which leaves the two links counted below.
    nav.add(range(u"a.c", 20, 24, u"f(1)"), anchor);
    nav.add(range(u"b.h", 3, 5, u"f()"), anchor);
    nav.add(range(u"x.c", 1, 2, u"f"), anchor);
    // An anchor outside the allowed files takes its references and no number with it.
    nav.add(range(u"a.c", 40, 41, u"g"), range(u"x.c", 7, 7, u"g"));
    // The last two arguments are the script instance, 2, and the line number, 7. The text mixes a
    // quote, a backslash, a newline, a non-ASCII letter and a control character, to show which are
    // escaped and which are written as UTF-8.
    out.traceLinks.add(
        tooling::TraceLink(range(u"a.c", 50, 52, u"q\"b\\n\nx \u00e9\u0001"), u"s\"1", 2, 7));
    out.traceLinks.add(tooling::TraceLink(range(u"x.c", 0, 0, u"t"), u"s", 1, 1));
    // Four diagnostics but a count of 3: phase 2 is not counted, though its text is still written
    // with the others.
    out.diagnostics = diagnostics({{0, u"d0"}, {1, u"d1"}, {2, u"d2"}, {3, u"d3"}});

    // The path b.h is allowed twice and must still give one key and one copy of its reference. The
    // file empty.c has no entries and must still appear with empty arrays.
    LinksOutput const o = store(linksAnalysis({u"a.c", u"b.h", u"empty.c", u"b.h"}), out);

    // The keys are in sorted order at each level and there is no white space. The last pieces are
    // ordinary literals, not raw ones, because the UTF-8 bytes are given as hex escapes.
    std::string const expected =
        R"j({"Anchors":{"a.c":[{"Identifier":"0","Interval":{"TextEnd":11,"TextLength":1,"TextStart":10},)j"
        R"j("Owner":{"Path":"a.c"},"Text":"f","Type":"ANCHOR"}],"b.h":[],"empty.c":[]},)j"
        R"j("References":{"a.c":[{"Interval":{"TextEnd":25,"TextLength":5,"TextStart":20},)j"
        R"j("Owner":{"Path":"a.c"},"ReferentIdentifier":"0","Text":"f(1)","Type":"REFERENCE"}],)j"
        R"j("b.h":[{"Interval":{"TextEnd":6,"TextLength":3,"TextStart":3},"Owner":{"Path":"b.h"},)j"
        R"j("ReferentIdentifier":"0","Text":"f()","Type":"REFERENCE"}],"empty.c":[]},)j"
        R"j("Traces":{"a.c":[{"Interval":{"TextEnd":53,"TextLength":3,"TextStart":50},"LineNumber":7,)j"
        R"j("Owner":{"Path":"a.c"},"ScriptInstance":2,"ScriptName":"s\"1",)j"
        "\"Text\":\"q\\\"b\\\\n\\nx "
        "\xc3\xa9\\u0001\",\"Type\":\"TRACE\"}],\"b.h\":[],\"empty.c\":[]}}";
    EXPECT_EQ(br::i18n::ustring_to_utf8(o->getLinks()), expected);
    EXPECT_EQ(o->getNumLinks(), 2u);
    EXPECT_EQ(o->getNumDiags(), 3u);
    EXPECT_EQ(o->getDiags(), u"d0\nd1\nd2\nd3\n");
}

TEST_F(LinksDocumentTest, AnyTextGivesTheJsonLibrarysOwnCompactForm) {
    // Every control character, quote, backslash, slash, DEL, a surrogate pair and
    // unpaired surrogates (which become U+FFFD, so two such paths share one key).
    std::u16string text;
    for (char16_t c = 0; c < 0x20; ++c)
        text.push_back(c);
    text += u"\"\\/\x7f\U0001F600";
    // The x between the two halves keeps them apart; side by side they would form a valid pair and
    // test nothing about lone surrogates.
    text.push_back(0xD800);
    text += u"x";
    text.push_back(0xDC00);
    // The question mark is a placeholder that the next lines overwrite with a lone surrogate, a
    // high one in the first path and a low one in the second.
    std::u16string loneHigh = u"a?.c", loneLow = u"a?.c";
    loneHigh[1] = 0xD801;
    loneLow[1] = 0xDC01;
    // U+E000 and U+10000 sort differently in the two encodings. As UTF-16 the second begins with
    // 0xD800 and would come first, but as UTF-8 the bytes EE and F0 put U+E000 first. The expected
    // keys below follow the UTF-8 order.
    std::vector<std::u16string> const files{u"\uE000.c", u"\U00010000.c", loneHigh, loneLow};
    tooling::LinksAnalysis::Output out;
    tooling::NavLinks& nav = out.links.getNavLinks();
    for (std::size_t i = 0; i < files.size(); ++i) {
        SourceRange const anchor = range(files[i], i, i, text);
        nav.add(range(files[i], 10 + i, 12 + i, text + u"ref"), anchor);
    }
    out.traceLinks.add(tooling::TraceLink(range(files[0], 5, 9, text), text, 3, 4));

    std::string const links =
        br::i18n::ustring_to_utf8(store(linksAnalysis(files), out)->getLinks());
    nlohmann::json const doc = nlohmann::json::parse(links);
    // Parsing and dumping again must reproduce the same bytes, so key order, escapes and spacing
    // all have to match the library's.
    EXPECT_EQ(doc.dump(), links);
    std::vector<std::string> keys;
    for (auto const& [key, entries] : doc["Anchors"].items())
        keys.push_back(key);
    // Four allowed files give three keys, because both lone surrogates become U+FFFD.
    EXPECT_EQ(keys, (std::vector<std::string>{"a\xef\xbf\xbd.c", "\xee\x80\x80.c",
                                              "\xf0\x90\x80\x80.c"}));
    // The shared key must collect the entries of both paths; if the second replaced the first, the
    // size would be 1.
    EXPECT_EQ(doc["Anchors"]["a\xef\xbf\xbd.c"].size(), 2u);
    EXPECT_EQ(doc["References"]["a\xef\xbf\xbd.c"].size(), 2u);
    EXPECT_EQ(doc["Traces"]["\xee\x80\x80.c"].at(0)["ScriptName"].get<std::string>(),
              br::i18n::ustring_to_utf8(text));
}

TEST_F(LinksDocumentTest, EachReferenceRepeatsTheNumberOfItsAnchor) {
    tooling::LinksAnalysis::Output out;
    tooling::NavLinks& nav = out.links.getNavLinks();
    // The letter also serves as the offset, so p gives an anchor at 112 and a reference in a.c at
    // 212, and no two anchors share a position.
    for (char16_t name : {u'p', u'q', u'r'}) {
        std::u16string const text(1, name);
        SourceRange const anchor = range(u"a.c", name, name, text);
        nav.add(range(u"a.c", 100 + name, 100 + name, u"ref " + text), anchor);
        nav.add(range(u"b.c", name, name, u"ref " + text), anchor);
    }
    // An anchor without references is numbered as well, which makes four anchors for three
    // referenced names.
    nav.addSink(range(u"a.c", 1, 1, u"lonely"));
    LinksOutput const o = store(linksAnalysis({u"a.c", u"b.c"}), out);

    nlohmann::json const doc = nlohmann::json::parse(br::i18n::ustring_to_utf8(o->getLinks()));
    // Looks anchors up by number and does not fix which anchor gets which number. Two anchors with
    // the same number would collapse into one entry and make the size check fail.
    std::map<std::string, std::string> anchorByNumber;
    for (auto const& entry : doc["Anchors"]["a.c"])
        anchorByNumber[entry["Identifier"].get<std::string>()] = entry["Text"].get<std::string>();
    EXPECT_EQ(anchorByNumber.size(), 4u);
    for (std::string const number : {"0", "1", "2", "3"})
        EXPECT_EQ(anchorByNumber.count(number), 1u) << number;
    std::size_t references = 0;
    for (char const* file : {"a.c", "b.c"}) {
        for (auto const& entry : doc["References"][file]) {
            std::string const text = entry["Text"].get<std::string>();
            // For an unknown number the map lookup inserts an empty text, so the comparison fails
            // instead of passing unnoticed.
            EXPECT_EQ("ref " + anchorByNumber[entry["ReferentIdentifier"].get<std::string>()],
                      text);
            ++references;
        }
    }
    // Three anchors with one reference in each of two files make 6, and the stored link count must
    // be the same.
    EXPECT_EQ(references, 6u);
    EXPECT_EQ(o->getNumLinks(), 6u);
}

TEST_F(LinksDocumentTest, NoAllowedFilesGivesNullMapsExcludedTracesGiveEmptyArrays) {
    tooling::LinksAnalysis::Output out;
    out.links.getNavLinks().add(range(u"a.c", 2, 3, u"r"), range(u"a.c", 0, 0, u"a"));
    out.traceLinks.add(tooling::TraceLink(range(u"a.c", 0, 0, u"t"), u"s", 1, 1));
    out.diagnostics = diagnostics({{2, u"note"}});

    LinksOutput const none = store(linksAnalysis({}), out);
    // Without an allowed file no key is ever added, and the three maps are written as null, not as
    // empty objects.
    EXPECT_EQ(utf8(none->getLinks()), R"({"Anchors":null,"References":null,"Traces":null})");
    EXPECT_EQ(none->getNumLinks(), 0u);
    // The one diagnostic has phase 2, so the count stays at 0 while its text is kept.
    EXPECT_EQ(none->getNumDiags(), 0u);
    EXPECT_EQ(none->getDiags(), u"note\n");

    LinksOutput const excluded =
        store(linksAnalysis({u"a.c"}, TraceLinkSupport::EXCLUDE_TRACE_LINKS), out);
    nlohmann::json const doc = nlohmann::json::parse(utf8(excluded->getLinks()));
    // Leaving out the traces empties the array but keeps the file's key, so a reader finds the
    // same files in all three maps.
    EXPECT_EQ(doc["Traces"], nlohmann::json::parse(R"({"a.c":[]})"));
    EXPECT_EQ(doc["Anchors"]["a.c"].size(), 1u);
}

TEST_F(LinksDocumentTest, WrongAlternativeOrMissingInputChangesNothingASecondRunReplaces) {
    LinksAnalysis const a = linksAnalysis({u"a.c"});
    tooling::LinksAnalysis::Output first;
    first.diagnostics = diagnostics({{0, u"first"}});
    LinksOutput const stored = store(a, first);

    // Storing the first output wrote to the model, so the journal is emptied before checking that
    // the failed call writes nothing.
    lattix::test::Journal::clear();
    EXPECT_THROW(a->fromVariantOutput(traceOutput()), std::bad_variant_access);
    EXPECT_TRUE(changes().empty());
    EXPECT_EQ(a->getOutput(), stored);

    tooling::LinksAnalysis::Output second;
    second.diagnostics = diagnostics({{0, u"second"}});
    EXPECT_EQ(store(a, second)->getDiags(), u"second\n");
    // A second run puts a new output element in place of the old one instead of editing it, so a
    // handle kept from the first run is not the current output.
    EXPECT_NE(a->getOutput(), stored);

    LinksAnalysis const bare = LinksAnalysis::create(model, boost::uuids::uuid());
    lattix::test::Journal::clear();
    // Calls the analysis directly, because the store helper would read the input that is missing
    // here.
    expectMessage([&] { bare->fromVariantOutput(linksOutput()); }, LATTIX_MESSAGES, "InvalidValue",
                  {});
    EXPECT_TRUE(changes().empty());
    EXPECT_FALSE(bare->hasOutput());
}

TEST_F(LinksDocumentTest, WritesWhatTheTreeDumpsForEveryKindOfText) {
    // Names and texts with every escape, DEL, non-ASCII text, a supplementary character
    // and an unpaired surrogate; files given in no sorted order, some not allowed.
    std::u16string const names[] = {u"z.c",          u"a b.c",   u"\u00e9t\u00e9.c",
                                    u"\U0001F600.h", u"q\"\\.c", std::u16string(u"s\xd800.c"),
                                    u"no.c"};
    // The fourth text is built with its length of 3, since it starts with a NUL that would
    // otherwise end the string at once.
    std::u16string const texts[] = {u"",
                                    u"\"\\/",
                                    u"\b\f\n\r\t",
                                    std::u16string(u"\0\x1f\x7f", 3),
                                    u"caf\u00e9 \u4e2d",
                                    u"x\U0001F600y",
                                    std::u16string(u"\xdc00")};
    tooling::LinksAnalysis::Output out;
    tooling::NavLinks& nav = out.links.getNavLinks();
    std::uint64_t at = 0;
    for (std::u16string const& file : names) {
        for (std::u16string const& text : texts) {
            // The end is one past the last character when read as inclusive, so even the empty
            // text gives a valid range of length 1.
            SourceRange const anchor = range(file, at, at + text.size(), text);
            nav.addSink(anchor);
            for (std::u16string const& other : names)
                nav.add(range(other, at + 1, at + 1, text + u"r"), anchor);
            // Inverting the counter gives line numbers close to the largest 64-bit value, while
            // the script instance stays small.
            out.traceLinks.add(tooling::TraceLink(anchor, text + file, at, ~at));
            ++at;
        }
    }
    // The largest offsets: the exclusive end wraps around as unsigned arithmetic does.
    nav.addSink(range(u"z.c", ~std::uint64_t(0) - 1, ~std::uint64_t(0), u"end"));

    // Leaves out the last name, no.c, so anchors, references and traces in it must all disappear
    // from the document.
    std::vector<std::u16string> const allowed(std::begin(names), std::end(names) - 1);
    // The links left are 6 allowed anchor files times 7 texts times 6 allowed target files, which
    // is 252 of the 343 added. Excluding the traces must not alter that number, and the extra
    // anchor at the end has no reference to count.
    for (auto support :
         {TraceLinkSupport::INCLUDE_TRACE_LINKS, TraceLinkSupport::EXCLUDE_TRACE_LINKS})
        EXPECT_EQ(store(linksAnalysis(allowed, support), out)->getNumLinks(), 6u * 7u * 6u);
}

TEST_F(LinksDocumentTest, JsonStringsAndNumbersAreWrittenAsTheLibraryDumpsThem) {
    // Holds all 128 ASCII characters, NUL included, so each control character passes through the
    // escaping once.
    std::string all;
    for (int c = 0; c < 0x80; ++c)
        all.push_back(static_cast<char>(c));
    std::string const cases[] = {
        "", "plain", all, "\xc3\xa9", "\xf0\x9f\x98\x80", "a\"\xe4\xb8\xad\n",
        // Not UTF-8: a stray continuation byte, a truncated sequence, an overlong form,
        // a surrogate, a value above U+10FFFF, a lead byte at the end.
        "ab\x80", "\xe4\xb8", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "x\xc3"};
    for (std::string const& text : cases) {
        // The helper returns the library's text first and the bridge's own second, both made from
        // the same input.
        auto const [dumped, written] = linkstree::stringBothWays(text);
        EXPECT_EQ(written, dumped) << ::testing::PrintToString(text);
    }
    // The UTF-16 writer: ASCII without or with escapes, non-ASCII, lone surrogates.
    std::u16string allUnits;
    for (char16_t c = 0; c < 0x80; ++c)
        allUnits.push_back(c);
    std::u16string const texts[] = {u"",
                                    u"plain",
                                    allUnits,
                                    u"\u00e9",
                                    u"\U0001F600",
                                    u"a\"\u4e2d\n",
                                    u"tab\tend",
                                    std::u16string(1, 0xD800),
                                    u"x" + std::u16string(1, 0xDC00) + u"y"};
    for (std::u16string const& text : texts) {
        auto const [dumped, written] = linkstree::utf16BothWays(text);
        EXPECT_EQ(written, dumped) << ::testing::PrintToString(br::i18n::ustring_to_utf8(text));
    }
    // Covers the single digit zero, which a loop that stops at zero could leave out, inner and
    // trailing zeros in 1000, and the largest value with its 20 digits.
    for (std::uint64_t n :
         {std::uint64_t(0), std::uint64_t(7), std::uint64_t(1000), ~std::uint64_t(0)}) {
        std::string written;
        tavro::internal::clang::json::appendUnsigned(written, n);
        EXPECT_EQ(written, nlohmann::json(n).dump());
        // The same digits are also appended to a UTF-16 string, so both widths are held to the
        // library's output.
        std::u16string wide;
        tavro::internal::clang::json::appendUnsigned(wide, n);
        EXPECT_EQ(wide, br::i18n::utf8_to_ustring(nlohmann::json(n).dump()));
    }
}

} // namespace
} // namespace bridgetest

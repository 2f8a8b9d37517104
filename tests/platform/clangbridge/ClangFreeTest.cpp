// The clang-free parts of the service: the trace-marker grammar, the text conversions
// and the driver command line.

#include "clang/CommandLine.hpp"
#include "clang/TraceMarkers.hpp"
#include "clang/Utf.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace tavro::tooling::compiler;

TEST(TraceMarkerTest, GrammarOfBeginAndEnd) {
    struct Case {
        char const* comment;
        TraceMarker::Kind kind;
        char const* name;
        std::uint64_t instance, line;
        char const* problem;
    };
    Case const cases[] = {
        {"/* @trace-begin ctrl.script 1 12 */", TraceMarker::Begin, "ctrl.script", 1, 12, ""},
        {"// @trace-begin ctrl.script 1 12", TraceMarker::Begin, "ctrl.script", 1, 12, ""},
        {"/*@trace-begin\tx\t0\t0*/", TraceMarker::Begin, "x", 0, 0, ""},
        {R"(/* @trace-begin "dir with space/a \"q\" \\.script" 2 13 */)", TraceMarker::Begin,
         R"(dir with space/a "q" \.script)", 2, 13, ""},
        {"/* @trace-begin m 18446744073709551615 1 */", TraceMarker::Begin, "m",
         18446744073709551615ULL, 1, ""},
        {"/* @trace-end */", TraceMarker::End, "", 0, 0, ""},
        {"//@trace-end", TraceMarker::End, "", 0, 0, ""},
        {"/* plain comment */", TraceMarker::None, "", 0, 0, ""},
        {"/* see @trace-begin */", TraceMarker::None, "", 0, 0, ""},
        {"/* @trace-bogus */", TraceMarker::Malformed, "", 0, 0,
         "expected @trace-begin or @trace-end"},
        {"/* @trace-beginx m 1 2 */", TraceMarker::Malformed, "", 0, 0,
         "expected @trace-begin or @trace-end"},
        {"/* @trace-end now */", TraceMarker::Malformed, "", 0, 0, "text after @trace-end"},
        {"/* @trace-begin */", TraceMarker::Malformed, "", 0, 0, "expected a script name"},
        {R"(/* @trace-begin "open 1 2 */)", TraceMarker::Malformed, "", 0, 0,
         "expected a script name"},
        {R"(/* @trace-begin "" 1 2 */)", TraceMarker::Malformed, "", 0, 0,
         "expected a script name"},
        {"/* @trace-begin m x 2 */", TraceMarker::Malformed, "", 0, 0,
         "expected a script instance number"},
        {"/* @trace-begin m 1 */", TraceMarker::Malformed, "", 0, 0,
         "expected a script line number"},
        {"/* @trace-begin m 1 2x */", TraceMarker::Malformed, "", 0, 0,
         "expected a script line number"},
        {"/* @trace-begin m 1 18446744073709551616 */", TraceMarker::Malformed, "", 0, 0,
         "expected a script line number"},
        {"/* @trace-begin m 1 2 3 */", TraceMarker::Malformed, "", 0, 0,
         "text after the script line number"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.comment);
        TraceMarker const m = parseTraceMarker(c.comment);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.name, c.name);
        EXPECT_EQ(m.instance, c.instance);
        EXPECT_EQ(m.line, c.line);
        EXPECT_EQ(m.problem, c.problem);
    }
}

TEST(UtfTest, ConversionsReplaceWhatIsNotText) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    Case const both[] = {
        {"", u""},
        {"a.c", u"a.c"},
        {"\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
    };
    for (Case const& c : both) {
        EXPECT_EQ(toUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(toUtf8(c.utf16), c.utf8) << c.utf8;
    }
    Case const bad8[] = {
        {"\xff", u"\ufffd"},
        {"a\x80z", u"a\ufffdz"},
        {"\xc3", u"\ufffd"},                               // truncated
        {"\xe2\x82", u"\ufffd"},                           // truncated, one replacement
        {"\xc0\xaf", u"\ufffd\ufffd"},                     // overlong
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},           // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}, // beyond U+10FFFF
    };
    for (Case const& c : bad8)
        EXPECT_EQ(toUtf16(c.utf8), c.utf16);
    EXPECT_EQ(toUtf8(u"\xd800.c"), "\xef\xbf\xbd.c");
    EXPECT_EQ(toUtf8(u"x\xdc00"), "x\xef\xbf\xbd");
}

TEST(CommandLineTest, PathsDefinesAndLanguageReachTheDriver) {
    Command c;
    c.srcFile = "src/../a.c";
    c.workingDir = "/w//x/";
    c.language = 24;
    c.includeDirs = {"inc", "/abs/./inc", "inc"};
    c.defines = {{"A", false, ""}, {"B", true, ""}, {"C", true, "a \"b\" c"}};
    std::vector<std::string> const expected{"/llvm/bin/clang",
                                            "-fsyntax-only",
                                            "-resource-dir=/res",
                                            "-fno-caret-diagnostics",
                                            "-fno-color-diagnostics",
                                            "-x",
                                            "cuda",
                                            "--cuda-host-only",
                                            "-nocudainc",
                                            "-nocudalib",
                                            "--cuda-path=/__clangbridge__/no-cuda",
                                            "-include",
                                            cudaShimPath(),
                                            "-I/w/x/inc",
                                            "-I/abs/inc",
                                            "-I/w/x/inc",
                                            "-DA",
                                            "-DB=",
                                            "-DC=a \"b\" c",
                                            "/w/x/a.c"};
    EXPECT_EQ(commandLine(c, "/llvm/bin/clang", "/res"), expected);

    EXPECT_EQ(languageFlags(7), (std::vector<std::string>{"-x", "c", "-std=gnu17"}));
    EXPECT_EQ(languageFlags(11), (std::vector<std::string>{"-x", "c++", "-std=c++17"}));
    EXPECT_EQ(languageFlags(99), languageFlags(0));
    std::string const here = std::filesystem::current_path().string();
    EXPECT_EQ(absolutePath("a.c", ""), here + "/a.c");
    EXPECT_EQ(absolutePath("a.c", "rel/"), here + "/rel/a.c");
    EXPECT_EQ(absolutePath("/x/./y/../a.c", "/ignored"), "/x/a.c");
}

} // namespace

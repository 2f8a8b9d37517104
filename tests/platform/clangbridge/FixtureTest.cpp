// The clang service on small fixtures with exact expected links, trace links, maps and
// diagnostics.

#include "tests/platform/clangbridge/Fixtures.hpp"
#include "tests/platform/clangbridge/ServiceFixture.hpp"

#include <cstdio>
#include <sstream>

namespace {

using namespace clangbridgetest;
using tooling::CompileCommand;
using tooling::Define;

using FixtureTest = ServiceFixture;

// Counts the references over all anchors. An anchor without any adds nothing here but still counts
// in table.size(), so the two numbers together pin both sides of a table.
std::size_t referenceCount(LinkTable const& table) {
    std::size_t n = 0;
    for (auto const& [anchor, sources] : table)
        n += sources.size();
    return n;
}

// Source and header are compared as one table, so a link from a.c into inc/util.h counts as much
// as one within a.c.
TEST_F(FixtureTest, CLinksMacrosIncludesAndLabels) {
    write("a.c", A_C);
    write("inc/util.h", UTIL_H);
    auto const out = links({command("a.c", 7, {u"inc"})});
    std::set<std::string> const files{"a.c", "inc/util.h"};
    LinkTable const expected = expectedLinks(files);
    EXPECT_EQ(actualLinks(out.links.getNavLinks(), files), expected);
    // The expected table comes from the marks in the fixture texts. Pinning its size at 20 anchors
    // and 24 references keeps the comparison above from passing on two empty tables should the
    // marks be lost or misread.
    EXPECT_EQ(expected.size(), 20u);
    EXPECT_EQ(referenceCount(expected), 24u);
    EXPECT_TRUE(out.traceLinks.getLinks().empty());
    EXPECT_EQ(texts(out.diagnostics), std::vector<std::string>{});
}

TEST_F(FixtureTest, CxxLinksNamesOfSeveralTokensConstructorsTemplatesLambdas) {
    // Marks may nest where one piece of text plays two parts: the constructor's name is an anchor
    // and also a reference to its class, and the destructor's anchor takes in the tilde. A
    // constructor called without being named is referred to at the opening parenthesis, as in
    // sq(2.0), and operator+ at the plus sign. Names from the standard library, such as front,
    // carry no mark.
    write("b.cpp", R"(#include <vector>
namespace $geo[[geo]] {
struct $Shape[[Shape]] {
    virtual $dtor[[~$Shape.r[[Shape]]]]() = default;
    virtual double $area[[area]]() const = 0;
};
struct $Square[[Square]] : $Shape.r[[Shape]] {
    explicit $ctor[[$Square.r[[Square]]]](double $s[[s]]) : $side.r[[side]]($s.r[[s]]) {}
    double $area2[[area]]() const override { return $side.r[[side]] * $side.r[[side]]; }
    double $side[[side]];
};
template <typename $T[[T]]> $T.r[[T]] $twice[[twice]]($T.r[[T]] $v[[v]]) { return $v.r[[v]] + $v.r[[v]]; }
} // namespace geo

struct $Vec[[Vec]] { int $vv[[v]]; $Vec.r[[Vec]] $plus[[operator+]]($Vec.r[[Vec]] $o[[o]]) const { return {$vv.r[[v]] + $o.r[[o]].$vv.r[[v]]}; } };

int $main[[main]]() {
    $geo.r[[geo]]::$Square.r[[Square]] $sq[[sq]]$ctor.r[[(]]2.0);
    $geo.r[[geo]]::$Shape.r[[Shape]]& $s2[[s]] = $sq.r[[sq]];
    std::vector<$geo.r[[geo]]::$Square.r[[Square]]> $all[[all]]{$sq.r[[sq]]};
    double $d[[d]] = $geo.r[[geo]]::$twice.r[[twice]]($s2.r[[s]].$area.r[[area]]()) + $all.r[[all]].front().$side.r[[side]];
    $Vec.r[[Vec]] $a[[a]]{1}, $b[[b]]{2};
    $Vec.r[[Vec]] $c[[c]] = $a.r[[a]] $plus.r[[+]] $b.r[[b]];
    auto $f[[f]] = [&](int $k[[k]]) { return $k.r[[k]] + $c.r[[c]].$vv.r[[v]]; };
    return static_cast<int>($d.r[[d]]) + $f.r[[f]](1) + $geo.r[[geo]]::$twice.r[[twice]](3);
}
)");
    // Ordinal 9 is strict C++11, the oldest of the C++ ordinals with lambdas and auto that this
    // text can use.
    auto const out = links({command("b.cpp", 9)});
    LinkTable const expected = expectedLinks({"b.cpp"});
    EXPECT_EQ(actualLinks(out.links.getNavLinks(), {"b.cpp"}), expected);
    // The 26 anchors and 43 references guard the marks themselves. When the text above gains or
    // loses a mark, these numbers must change with it.
    EXPECT_EQ(expected.size(), 26u);
    EXPECT_EQ(referenceCount(expected), 43u);
    EXPECT_TRUE(out.diagnostics.getDiagnostics().empty());
}

// Each case is a small source of its own, compiled alone, in which a name is declared at one place
// and brought in or spelled at another. The marks show which of the two places the links have to
// lead to.
TEST_F(FixtureTest, NamesBroughtInByUsingDeclarationsAndDeclarationsInMacroBodies) {
    // The language is the ordinal that command takes: 7 is C17 with GNU extensions, 11 is strict
    // C++17.
    struct Case {
        char const* file;
        int language;
        char const* text;
    };
    // In using.cpp the name in a using-declaration is an anchor and a reference to the original at
    // once, while later uses of B lead to the struct and not to the using-declaration. In macro.c
    // the field len is anchored where HEADER is used, once in A and once in B, so a->len and
    // b->len lead to different places. In shadow.cpp the call in the template f refers to both
    // isnan functions, but isnan(1.0) in g, where the argument is known to be a double, refers to
    // the first alone.
    Case const cases[] = {
        // A class, a typedef and an enumeration brought in by using-declarations.
        {"using.cpp", 11, R"(namespace $n[[n]] {
struct $B[[B]] {
    $ctor[[$B.r[[B]]]](int $i[[i]]) {}
};
typedef int $T[[T]];
enum $E[[E]] { $e1[[e1]] };
} // namespace n
using $n.r[[n]]::$uB[[$B.r[[B]]]];
using $n.r[[n]]::$uT[[$T.r[[T]]]];
using $n.r[[n]]::$uE[[$E.r[[E]]]];

int $main[[main]]() {
    $B.r[[B]] $b[[b]]$ctor.r[[(]]4);
    $B.r[[B]]* $p[[p]] = &$b.r[[b]];
    $T.r[[T]] $t[[t]] = $T.r[[T]](4);
    $E.r[[E]] $e[[e]] = $n.r[[n]]::$e1.r[[e1]];
    (void)$B.r[[B]]$ctor.r[[(]]4);
    return $t.r[[t]] + ($p.r[[p]] != nullptr) + $e.r[[e]];
}
)"},
        // Fields written in a macro's body belong to each expansion; a name passed as
        // an argument stays where it is written.
        {"macro.c", 7, R"(#define $HEADER[[HEADER]] int len
#define $FIELD[[FIELD]](name) int name
struct $A[[A]] { $lenA[[$HEADER.r[[HEADER]]]]; };
struct $B[[B]] { $lenB[[$HEADER.r[[HEADER]]]]; $FIELD.r[[FIELD]]($k[[k]]); };
int $f[[f]](struct $A.r[[A]] *$a[[a]], struct $B.r[[B]] *$b[[b]]) {
    return $a.r[[a]]->$lenA.r[[len]] + $b.r[[b]]->$lenB.r[[len]] + $b.r[[b]]->$k.r[[k]];
}
)"},
        // The members one expansion declares: one anchor each at the expansion, told
        // apart in the order they are declared.
        {"members.c", 7, R"(#define $COMMON[[COMMON]] int refcount; unsigned char marked
struct $O[[O]] { $refO[[$markedO#1[[$COMMON.r[[COMMON]]]]]]; int $len[[len]]; };
struct $S[[S]] { $refS[[$markedS#1[[$COMMON.r[[COMMON]]]]]]; };
int $f[[f]](struct $O.r[[O]] *$o[[o]], struct $S.r[[S]] *$s[[s]]) {
    $o.r[[o]]->$markedO#1.r[[marked]] = $s.r[[s]]->$markedS#1.r[[marked]];
    return $o.r[[o]]->$refO.r[[refcount]] + $o.r[[o]]->$len.r[[len]];
}
)"},
        // Macros named in the bodies and arguments of other macros, nested, also in the
        // argument of a system header's macro; tested, undefined and defined again.
        {"nested.c", 7, R"(#include <assert.h>
#define $ONE[[ONE]] 1
#define $TWO[[TWO]] ($ONE.r[[ONE]] + $ONE.r[[ONE]])
#define $TWICE[[TWICE]](x) ($TWO.r[[TWO]] * (x))
#define $QUAD[[QUAD]](x) $TWICE.r[[TWICE]]($TWICE.r[[TWICE]](x))
int $f[[f]](int $n[[n]]) {
    assert($QUAD.r[[QUAD]]($ONE.r[[ONE]]) > $n.r[[n]]);
    return $QUAD.r[[QUAD]]($TWO.r[[TWO]]) + $TWICE.r[[TWICE]]($n.r[[n]]);
}
#ifndef $TWO.r[[TWO]]
#elif defined($ONE.r[[ONE]])
#undef $ONE.r[[ONE]]
#define $ONE2[[ONE]] 2
int $g[[g]] = $ONE2.r[[ONE]];
#endif
)"},
        // An unqualified call in a template, its name brought in by a using-declaration
        // (also a member's): a reference to every function the name stands for.
        {"shadow.cpp", 11, R"(namespace $n[[n]] {
bool $isnanD[[isnan]](double $d[[d]]);
bool $isnanF[[isnan]](float $x[[x]]);
bool $other[[other]](int $i[[i]]);
} // namespace n
using $n.r[[n]]::$u1[[$isnanD.r[[$isnanF.r[[isnan]]]]]];
using $n.r[[n]]::$u2[[$other.r[[other]]]];
template <class $T[[T]]> bool $f[[f]]($T.r[[T]] $v[[v]]) {
    return $isnanD.r[[$isnanF.r[[isnan]]]]($v.r[[v]]) || $other.r[[other]]($v.r[[v]]);
}
bool $g[[g]]() { return $isnanD.r[[isnan]](1.0) && $f.r[[f]](2.0); }
struct $Base[[Base]] { void $set[[set]](int $j[[j]]); };
template <class $U[[U]]> struct $D[[D]] : $Base.r[[Base]] {
    using $Base.r[[Base]]::$u3[[$set.r[[set]]]];
    void $h[[h]]($U.r[[U]] $t[[t]]) { $set.r[[set]]($t.r[[t]]); }
};
)"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.text);
        auto const out = links({command(c.file, c.language)});
        // An empty list is asked for, so a warning fails the case as an error would; a source that
        // does not compile could otherwise yield half of its links.
        EXPECT_EQ(texts(out.diagnostics), std::vector<std::string>{});
        // Only the case's own file is looked at, so anchors in assert.h, which nested.c includes,
        // play no part.
        EXPECT_EQ(actualLinks(out.links.getNavLinks(), {c.file}), expectedLinks({c.file}));
    }
}

// Runs one source through the nine CUDA ordinals and expects the same links from each, whatever
// the C++ standard.
TEST_F(FixtureTest, CudaParsesHostSideForEveryCudaOrdinal) {
    // The source includes nothing, yet __global__, threadIdx and the launch with <<<1, 1>>> have
    // to be understood without a diagnostic. The kernel's body must be linked as well, although
    // the parse is for the host side: p is referred to inside it. The p in main has the label p2,
    // as it is another variable.
    write("k.cu", R"(__global__ void $k[[k]](int *$p[[p]]) { $p.r[[p]][threadIdx.x] = 1; }
int $main[[main]]() { int *$p2[[p]] = 0; $k.r[[k]]<<<1, 1>>>($p2.r[[p]]); return 0; }
)");
    for (int ordinal = 16; ordinal <= 24; ++ordinal) {
        SCOPED_TRACE(ordinal);
        auto const out = links({command("k.cu", ordinal)});
        EXPECT_EQ(texts(out.diagnostics), std::vector<std::string>{});
        EXPECT_EQ(actualLinks(out.links.getNavLinks(), {"k.cu"}), expectedLinks({"k.cu"}));
    }
}

TEST_F(FixtureTest, TraceMarkersGiveOneLinkPerRegionAndWarnAtBadMarkers) {
    write("gen.c", GEN_C);
    auto const out = links({command("gen.c")});
    // Each link becomes one line of name, instance, script line and marked source. Collected in a
    // set, the lines do not depend on the order in which the links are stored.
    std::set<std::string> actual;
    for (auto const& link : out.traceLinks.getLinks())
        actual.insert(utf8(link.getScriptName()) + " " + std::to_string(link.getScriptInstance()) +
                      " " + std::to_string(link.getScriptLine()) + " " + shown(link.getSource()));
    // The first and the last entry share the script ctrl_1 and instance 1 and differ in the script
    // line, 12 and 14, and in the source. Links merged by name and instance alone would leave
    // three. The second entry has spaces in its name, so a marker cannot simply be split at each
    // blank.
    std::set<std::string> const expected{
        "ctrl_1 1 12 " + shown("gen.c", "t1"),
        "dir with space/ctrl_1 2 13 " + shown("gen.c", "t2"),
        "sub_1 1 4 " + shown("gen.c", "t3"),
        "ctrl_1 1 14 " + shown("gen.c", "t4"),
    };
    EXPECT_EQ(actual, expected);
    // Two bad markers cost one warning each, at their own line, and leave the four good regions
    // alone.
    EXPECT_EQ(
        texts(out.diagnostics),
        (std::vector<std::string>{
            "1 " + path("gen.c") + ":17:1: warning: @trace-end without an open @trace-begin",
            "1 " + path("gen.c") +
                ":18:1: warning: malformed trace marker: expected @trace-begin or @trace-end"}));
}

TEST_F(FixtureTest, TraceMarkersInHeadersAndRegionsLeftOpen) {
    // A region left open closes at the end of its file; a region with no token gives
    // no link; the regions of a header are found through the command that includes it.
    write("m.h", "/* @trace-begin h_1 3 4 */\n$h1[[int from_header;]]\n");
    // The end marker follows the begin marker at once, so the region c_1 holds no token; "int x;"
    // comes after it and belongs to no region.
    write("m.c", "#include \"m.h\"\n// @trace-begin c_1 1 1\n// @trace-end\nint x;\n");
    // The command is given twice, yet the header's link and its warning are expected once.
    auto const out = links({command("m.c"), command("m.c")});
    // Must hold before the next statement, which dereferences begin().
    ASSERT_EQ(out.traceLinks.getLinks().size(), 1u);
    auto const& link = *out.traceLinks.getLinks().begin();
    EXPECT_EQ(utf8(link.getScriptName()) + " " + shown(link.getSource()),
              "h_1 " + shown("m.h", "h1"));
    EXPECT_EQ(link.getScriptInstance(), 3u);
    EXPECT_EQ(link.getScriptLine(), 4u);
    EXPECT_EQ(texts(out.diagnostics),
              (std::vector<std::string>{"1 " + path("m.h") +
                                        ":1:1: warning: @trace-begin not closed before the end "
                                        "of the file"}));
}

// Every token start of gen.c and the extent it maps to: line:column -> [start..end]
// startLine:startColumn-endLine:endColumn.
char const GEN_C_MAP[] = R"(2:1 -> [28..42] 2:1-2:15
2:5 -> [28..42] 2:1-2:15
2:9 -> [36..36] 2:9-2:9
2:10 -> [37..41] 2:10-2:14
2:14 -> [37..41] 2:10-2:14
2:15 -> [42..42] 2:15-2:15
2:16 -> [43..43] 2:16-2:16
4:1 -> [46..366] 4:1-16:1
4:5 -> [46..366] 4:1-16:1
4:9 -> [54..54] 4:9-4:9
4:10 -> [55..59] 4:10-4:14
4:14 -> [55..59] 4:10-4:14
4:15 -> [60..60] 4:15-4:15
4:17 -> [62..366] 4:17-16:1
6:5 -> [103..122] 6:5-6:24
6:9 -> [103..121] 6:5-6:23
6:11 -> [109..109] 6:11-6:11
6:13 -> [111..117] 6:13-6:19
6:17 -> [115..115] 6:17-6:17
6:18 -> [116..116] 6:18-6:18
6:19 -> [117..117] 6:19-6:19
6:21 -> [111..121] 6:13-6:23
6:23 -> [121..121] 6:23-6:23
6:24 -> [122..122] 6:24-6:24
9:5 -> [198..276] 9:5-11:5
9:8 -> [201..201] 9:8-9:8
9:9 -> [202..202] 9:9-9:9
9:11 -> [202..206] 9:9-9:13
9:13 -> [206..206] 9:13-9:13
9:14 -> [207..207] 9:14-9:14
9:16 -> [209..276] 9:16-11:5
10:38 -> [248..248] 10:38-10:38
10:40 -> [248..252] 10:38-10:42
10:42 -> [252..252] 10:42-10:42
10:43 -> [253..253] 10:43-10:43
11:5 -> [276..276] 11:5-11:5
14:5 -> [335..342] 14:5-14:12
14:12 -> [342..342] 14:12-14:12
14:13 -> [343..343] 14:13-14:13
16:1 -> [366..366] 16:1-16:1
19:1 -> [404..408] 19:1-19:5
19:2 -> [404..408] 19:1-19:5
19:5 -> [404..408] 19:1-19:5
21:1 -> [465..470] 21:1-21:6
21:2 -> [465..470] 21:1-21:6
)";

TEST_F(FixtureTest, TraceMapTakesEachTokenToTheConstructItDesignates) {
    write("gen.c", GEN_C);
    auto const out = trace({command("gen.c")});
    ASSERT_EQ(out.locations.size(), 1u);
    auto const& map = out.locations.at(upath("gen.c"));
    std::ostringstream actual;
    // Copied into a map ordered by line and column, because the expected text lists the positions
    // in that order.
    std::map<std::pair<std::uint64_t, std::uint64_t>, tooling::CodeLocation> sorted;
    for (auto const& [at, aligned] : map)
        sorted[{at.Line, at.Column}] = aligned;
    // Writes the layout of GEN_C_MAP. Both ends of an extent are inclusive: [36..36] is one
    // character, and [28..42] covers the 15 columns 2:1 to 2:15. In the expected text an operator
    // takes in its operands, as 9:11 maps to 9:9-9:13, while the operand at 9:9 maps to itself
    // alone.
    for (auto const& [at, a] : sorted)
        actual << at.first << ":" << at.second << " -> [" << a.StartOffset << ".." << a.EndOffset
               << "] " << a.StartLine << ":" << a.StartColumn << "-" << a.EndLine << ":"
               << a.EndColumn << "\n";
    EXPECT_EQ(actual.str(), GEN_C_MAP);
    // Counted on the map itself, since positions that fell together while being sorted would leave
    // fewer lines than entries. GEN_C_MAP has 45 lines.
    EXPECT_EQ(map.size(), 45u);
    // Markers are read for links only.
    EXPECT_EQ(texts(out.diagnostics), std::vector<std::string>{});
}

TEST_F(FixtureTest, TraceMapOfAFileOfTwoUnitsHoldsThePositionsOfBoth) {
    write("two.c", R"(#ifdef WIDE
#define T long
long w;
#else
#define T int
#endif
T v = (T)1;
)");
    tooling::CompileCommand const wide = command("two.c", 7, {}, {Define(u"WIDE")});
    tooling::CompileCommand const narrow = command("two.c");
    // Each unit is traced alone first. These two maps are what the merged one is checked against,
    // so no position needs to be written out by hand.
    tooling::PositionMap const wideAlone = trace({wide}).locations.at(upath("two.c"));
    tooling::PositionMap const narrowAlone = trace({narrow}).locations.at(upath("two.c"));
    // Run in both orders, as the entry kept for a shared position is that of the command that
    // comes first.
    for (bool const wideFirst : {true, false}) {
        SCOPED_TRACE(wideFirst ? "wide first" : "narrow first");
        tooling::PositionMap const& first = wideFirst ? wideAlone : narrowAlone;
        tooling::PositionMap const& second = wideFirst ? narrowAlone : wideAlone;
        auto const out = trace(wideFirst ? std::vector<CompileCommand>{wide, narrow}
                                         : std::vector<CompileCommand>{narrow, wide});
        ASSERT_EQ(out.locations.size(), 1u);
        tooling::PositionMap expected = first;
        // try_emplace leaves an entry that is already there untouched. That is the rule under
        // test: the second unit adds only the positions the first did not have.
        for (auto const& [at, aligned] : second)
            expected.try_emplace(at, aligned);
        EXPECT_EQ(out.locations.at(upath("two.c")), expected);
    }
}

// The expected diagnostics name lines and columns of this text: redecl at 3:6, the use of DIV at
// 5:13, the assignment at 6:11 and undeclared at 7:12. A line added above any of them, or a
// changed indent, shifts those numbers.
char const D_C[] = R"(#include "bad.h"
#define DIV(a, b) ((a) / (b))
long redecl(int);
int f(int *p) {
    int k = DIV(1, 0);
    if (p = 0) return 1;
    return undeclared + k;
}
)";

// Runs a command line through the shell and returns what it prints, one entry per line.
// Diagnostics go to the error stream, so that is joined to the output. If the pipe cannot be
// opened the result is empty, and the exit status is not looked at, since the sources compiled
// here contain errors on purpose.
std::vector<std::string> compilerDiagnostics(std::string const& line) {
    std::vector<std::string> out;
    FILE* pipe = ::popen((line + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    // fgets keeps the line end, which is taken off below. A line longer than the buffer would come
    // back as two entries.
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Leaves out the lines that are not diagnostics themselves: the include trail and the
        // closing count, such as "1 warning generated."
        if (text.rfind("In file included from ", 0) != 0 &&
            text.find(" generated.") == std::string::npos)
            out.push_back(text);
    }
    ::pclose(pipe);
    return out;
}

TEST_F(FixtureTest, DiagnosticsAreTheCompilersLinesWithTheirPhases) {
    write("d.c", D_C);
    // The header declares redecl as int and D_C as long, which gives the conflict and its note at
    // 2:5. The static function that is never called must give no warning.
    write("inc/bad.h", "static int unused_in_header(int x) { return x; }\nint redecl(int);\n");
    auto const out = links({command("d.c", 7, {u"inc"})});
    std::string const d = path("d.c"), h = path("inc/bad.h");
    std::vector<std::string> const expected{
        "1 " + d + ":3:6: error: conflicting types for 'redecl'",
        "2 " + h + ":2:5: note: previous declaration is here",
        "1 " + d +
            ":6:11: warning: using the result of an assignment as a condition without "
            "parentheses [-Wparentheses]",
        "2 " + d + ":6:11: note: place parentheses around the assignment to silence this warning",
        "2 " + d + ":6:11: note: use '==' to turn this assignment into an equality comparison",
        "1 " + d + ":7:12: error: use of undeclared identifier 'undeclared'",
        "1 " + d + ":5:13: warning: division by zero is undefined [-Wdivision-by-zero]",
        "2 " + d + ":2:24: note: expanded from macro 'DIV'",
    };
    EXPECT_EQ(texts(out.diagnostics), expected);

    // Where clang-14 is installed, the list above is also held against the real compiler.
    // Elsewhere this part is passed over without a skip.
    if (std::system("command -v clang-14 > /dev/null 2>&1") == 0) {
        std::vector<std::string> lines;
        for (auto const& e : expected)
            lines.push_back(e.substr(2));
        // The options repeat what ordinal 7 stands for, C with -std=gnu17, and the same include
        // directory. Source excerpts and colours are switched off, so that each diagnostic is one
        // plain line.
        EXPECT_EQ(compilerDiagnostics("clang-14 -fsyntax-only -fno-caret-diagnostics "
                                      "-fno-color-diagnostics -x c -std=gnu17 -I" +
                                      path("inc") + " " + d),
                  lines);
    }
}

TEST_F(FixtureTest, DiagnosticsNameTheCommandLineStopAtTheErrorLimitAndFollowTheMarkers) {
    write("redefined.c", "#define X 2\n");
    std::string body = "void g(void) {\n";
    for (int i = 0; i < 25; ++i)
        body += "    u" + std::to_string(i) + ";\n";
    write("many.c", body + "}\n");
    write("many2.c", body + "}\n");
    write("open.c",
          "// @trace-begin outer.script 1 1\nint a;\n// @trace-begin inner.script 1 2\nint b;\n");
    // Four commands in one call: a define that the source contradicts, two sources with the same
    // surplus of errors, and one with two open regions. The expected list follows this order.
    auto const out = links({command("redefined.c", 7, {}, {Define(u"X", u"1")}), command("many.c"),
                            command("many2.c"), command("open.c")});
    std::string const many = path("many.c"), many2 = path("many2.c"), open = path("open.c");
    // The note has no file of its own: the earlier definition came from the command's define,
    // which the compiler places in "<command line>".
    std::vector<std::string> expected{
        "1 " + path("redefined.c") + ":1:9: warning: 'X' macro redefined [-Wmacro-redefined]",
        "2 <command line>:1:9: note: previous definition is here",
    };
    // The compiler's limit of 20 errors per command, its own fatal error the last of them:
    // a line without a file, so a call reports it once.
    for (std::string const& file : {many, many2}) {
        // Name i stands on line i + 2, after the line that opens the function, so u0 is reported
        // at 2:5 and u18 at 20:5. These are 19 errors; the fatal line is the twentieth.
        for (int i = 0; i < 19; ++i)
            expected.push_back("1 " + file + ":" + std::to_string(i + 2) +
                               ":5: error: use of undeclared identifier 'u" + std::to_string(i) +
                               "'");
        if (file == many)
            expected.push_back(
                "1 fatal error: too many errors emitted, stopping now [-ferror-limit=]");
    }
    // Both regions of open.c are still open at its end, and each is reported at its own begin
    // marker, the outer one first.
    for (char const* at : {":1:1", ":3:1"})
        expected.push_back("1 " + open + at +
                           ": warning: @trace-begin not closed before the end of the file");
    EXPECT_EQ(texts(out.diagnostics), expected);

    if (std::system("command -v clang-14 > /dev/null 2>&1") == 0) {
        std::vector<std::string> lines;
        // The first 22 entries are the 2 of redefined.c and the 20 of many.c. The rest is not held
        // against the compiler: many2.c lacks the fatal line here, and the warnings about markers
        // are not the compiler's.
        for (std::size_t i = 0; i < 22; ++i)
            lines.push_back(expected[i].substr(2));
        std::string const clang = "clang-14 -fsyntax-only -fno-caret-diagnostics "
                                  "-fno-color-diagnostics -x c -std=gnu17 ";
        // The define is passed as -DX=1, which is what makes the compiler name the command line in
        // its note.
        std::vector<std::string> compiled =
            compilerDiagnostics(clang + "-DX=1 " + path("redefined.c"));
        // The two sources are compiled in separate runs and their lines joined in the order of the
        // commands.
        for (auto& line : compilerDiagnostics(clang + many))
            compiled.push_back(std::move(line));
        EXPECT_EQ(compiled, lines);
    }
}

TEST_F(FixtureTest, MissingSourceIsReportedAndNeverStopsTheOthers) {
    write("gen.c", GEN_C);
    fs::create_directories(m_dir / "folder");
    // The first command names its source relative to the working directory, while the helper gives
    // absolute paths, so both spellings of a missing source are covered. The third names a folder,
    // which exists but is no source and is to be reported as not found.
    std::vector<CompileCommand> const commands{
        CompileCommand(u"gone.c", utf16(m_dir.string()), tooling::LanguageStandard::C11, {}, {}),
        command("gen.c"),
        command("folder"),
    };
    auto const outputs = service()->analyze(
        commands, {tooling::LinksAnalysis::Input{}, tooling::TraceAnalysis::Input{}});
    ASSERT_EQ(outputs.size(), 2u);
    auto const& l = std::get<tooling::LinksAnalysis::Output>(outputs[0]);
    auto const& t = std::get<tooling::TraceAnalysis::Output>(outputs[1]);
    // The messages follow the order of the commands, with those of gen.c between the two missing
    // ones. A missing source is named as its command named it: gone.c stays relative.
    std::vector<std::string> const expected{
        "0 file not found: gone.c",
        "1 " + path("gen.c") + ":17:1: warning: @trace-end without an open @trace-begin",
        "1 " + path("gen.c") +
            ":18:1: warning: malformed trace marker: expected @trace-begin or @trace-end",
        "0 file not found: " + path("folder"),
    };
    EXPECT_EQ(texts(l.diagnostics), expected);
    // The marker warnings appear in the trace output too, because this call asks for links as
    // well; both outputs carry the diagnostics of the whole call.
    EXPECT_EQ(texts(t.diagnostics), expected);
    EXPECT_EQ(l.traceLinks.getLinks().size(), 4u);
    // A missing source still has an entry in the map, an empty one under the name its command
    // gave, so a caller can look up any of its commands with at().
    ASSERT_EQ(t.locations.size(), 3u);
    EXPECT_TRUE(t.locations.at(u"gone.c").empty());
    EXPECT_TRUE(t.locations.at(upath("folder")).empty());
    EXPECT_EQ(t.locations.at(upath("gen.c")).size(), 45u);
}

TEST_F(FixtureTest, TextsHoldingANulAreRefusedAsAMissingSourceIs) {
    // Were any of these texts cut at its NUL, bad.c would be parsed: its links and errors.
    write("gen.c", GEN_C);
    // Parsed, this file would leave clear traces: an anchor for kept and a syntax error for the
    // parenthesis that is not closed.
    write("bad.c", "int kept = 1;\nint broken(\n");
    write("inc/h.h", "int header;\n");
    std::u16string const dir = utf16(m_dir.string());
    std::u16string const nul(1, u'\0');
    // Puts a NUL between two pieces of text. With the default ending, cutting at the NUL would
    // turn the name into a valid one, as bad.c followed by NUL and zz would become bad.c; an empty
    // ending puts the NUL last.
    auto nulIn = [&](char16_t const* before, char16_t const* after = u"zz") {
        return before + nul + after;
    };
    auto bad = [&](std::u16string src, std::u16string workingDir,
                   std::vector<std::u16string> includes, std::vector<Define> defines) {
        return CompileCommand(std::move(src), std::move(workingDir), tooling::LanguageStandard::C11,
                              std::move(includes), std::move(defines));
    };
    struct Case {
        char const* what;
        CompileCommand command;
        std::vector<std::string> diagnostics;
    };
    // The first five cases put the NUL into one text each, and only that text is reported: the
    // good include directory inc and the good define A=1 are not mentioned. The last case spoils
    // every text and expects one message for each, in the order file, working directory, include
    // directory, define. Its source name also holds a backslash, which is shown doubled so that it
    // cannot be mistaken for the start of a shown NUL.
    Case const cases[] = {
        {"source file",
         bad(nulIn(u"bad.c"), dir, {}, {}),
         {"0 file name holds a NUL character: bad.c\\0zz"}},
        {"working directory",
         bad(u"bad.c", dir + nul, {}, {}),
         {"0 working directory holds a NUL character: " + m_dir.string() + "\\0"}},
        {"include directory",
         bad(u"bad.c", dir, {u"inc", nulIn(u"inc")}, {}),
         {"0 include directory holds a NUL character: inc\\0zz"}},
        {"define key",
         bad(u"bad.c", dir, {}, {Define(nulIn(u"A"))}),
         {"0 define holds a NUL character: A\\0zz"}},
        {"define value",
         bad(u"bad.c", dir, {}, {Define(u"A", u"1"), Define(u"B", nulIn(u"1", u"2"))}),
         {"0 define holds a NUL character: B=1\\02"}},
        {"every text, a backslash shown escaped",
         bad(nulIn(u"b\\ad.c", u""), dir + nul, {nul}, {Define(nul, nul)}),
         {"0 file name holds a NUL character: b\\\\ad.c\\0",
          "0 working directory holds a NUL character: " + m_dir.string() + "\\0",
          "0 include directory holds a NUL character: \\0",
          "0 define holds a NUL character: \\0=\\0"}},
    };
    tooling::VariantAnalysisInput const inputs[] = {tooling::LinksAnalysis::Input{},
                                                    tooling::TraceAnalysis::Input{}};
    // gen.c analysed by itself is the yardstick: the refused commands beside it must change
    // nothing in its links, trace links or positions.
    auto const alone = service()->analyze({command("gen.c")}, {inputs[0], inputs[1]});
    auto const& aloneLinks = std::get<tooling::LinksAnalysis::Output>(alone[0]);
    auto const& aloneTrace = std::get<tooling::TraceAnalysis::Output>(alone[1]);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The refused command stands before and after gen.c, so it can neither stop what follows
        // it nor disturb what is already there.
        auto const outputs =
            service()->analyze({c.command, command("gen.c"), c.command}, {inputs[0], inputs[1]});
        ASSERT_EQ(outputs.size(), 2u);
        auto const& l = std::get<tooling::LinksAnalysis::Output>(outputs[0]);
        auto const& t = std::get<tooling::TraceAnalysis::Output>(outputs[1]);
        // Reported for each command as a missing source is; gen.c's results as they were.
        std::vector<std::string> expected = c.diagnostics;
        for (auto const& d : texts(aloneLinks.diagnostics))
            expected.push_back(d);
        // The messages come a second time for the second refused command: repeats are not folded
        // into one, as with a missing source.
        expected.insert(expected.end(), c.diagnostics.begin(), c.diagnostics.end());
        EXPECT_EQ(texts(l.diagnostics), expected);
        EXPECT_EQ(texts(t.diagnostics), expected);
        // bad.c and inc/h.h are looked at here but not on the other side, so a single anchor in
        // either would make the tables differ.
        EXPECT_EQ(actualLinks(l.links.getNavLinks(), {"gen.c", "bad.c", "inc/h.h"}),
                  actualLinks(aloneLinks.links.getNavLinks(), {"gen.c"}));
        // The total also takes in sinks outside the files named above, such as one recorded under
        // a path that was cut short.
        EXPECT_EQ(l.links.getNavLinks().getAllSinks().size(),
                  aloneLinks.links.getNavLinks().getAllSinks().size());
        EXPECT_EQ(l.traceLinks.getLinks(), aloneLinks.traceLinks.getLinks());
        // Three commands but two entries, as the refused one has the same source name both times.
        ASSERT_EQ(t.locations.size(), 2u);
        // The entry is found under the source name exactly as the command holds it, with the NUL
        // where there is one.
        EXPECT_TRUE(t.locations.at(c.command.getSrcFile()).empty());
        EXPECT_EQ(t.locations.at(upath("gen.c")), aloneTrace.locations.at(upath("gen.c")));
    }
}

} // namespace

// The clang service: how compile commands reach clang (languages, defines, include
// order, working directories, paths), merging across commands, system headers, thread
// independence and formatting.

#include "tests/platform/clangbridge/ServiceFixture.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace clangbridgetest;
using tooling::CompileCommand;
using tooling::Define;

using CommandTest = ServiceFixture;

// Keeps, in their order, the texts that hold ": error: " with the colon and space in front. A
// warning or note is dropped, and so is a "fatal error: " line, since there the word before
// "error" is "fatal" and not the colon.
std::vector<std::string> errors(std::vector<std::string> const& diagnostics) {
    std::vector<std::string> out;
    for (auto const& d : diagnostics)
        if (d.find(": error: ") != std::string::npos)
            out.push_back(d);
    return out;
}

// The preprocessor does the checking: a row whose condition fails reaches an #error, which comes
// back as a diagnostic. The second half of the loop tests the language once more through the
// parser, so a macro set by hand without the right language would not pass.
TEST_F(CommandTest, EveryLanguageOrdinalSelectsItsLanguageAndStandard) {
    // Ordinal, and what the preprocessor must see.
    struct Case {
        int ordinal;
        char const* check;
    };
    // CUDA rows 16 to 23 repeat the C++ rows 8 to 15 shifted by 8: 11 and 19 both want 201703L
    // with __STRICT_ANSI__. Row 0 leaves __STRICT_ANSI__ open while row 4 wants it absent, and row
    // 24 accepts any C++ standard. The last two rows lie just outside the range on either side and
    // expect what row 0 expects.
    Case const cases[] = {
        {0, "!defined(__cplusplus) && !defined(__STDC_VERSION__)"},
        {1, "__STDC_VERSION__ == 199901L && defined(__STRICT_ANSI__)"},
        {2, "__STDC_VERSION__ == 201112L && defined(__STRICT_ANSI__)"},
        {3, "__STDC_VERSION__ == 201710L && defined(__STRICT_ANSI__)"},
        {4, "!defined(__cplusplus) && !defined(__STDC_VERSION__) && !defined(__STRICT_ANSI__)"},
        {5, "__STDC_VERSION__ == 199901L && !defined(__STRICT_ANSI__)"},
        {6, "__STDC_VERSION__ == 201112L && !defined(__STRICT_ANSI__)"},
        {7, "__STDC_VERSION__ == 201710L && !defined(__STRICT_ANSI__)"},
        {8, "__cplusplus == 199711L && defined(__STRICT_ANSI__)"},
        {9, "__cplusplus == 201103L && defined(__STRICT_ANSI__)"},
        {10, "__cplusplus == 201402L && defined(__STRICT_ANSI__)"},
        {11, "__cplusplus == 201703L && defined(__STRICT_ANSI__)"},
        {12, "__cplusplus == 199711L && !defined(__STRICT_ANSI__)"},
        {13, "__cplusplus == 201103L && !defined(__STRICT_ANSI__)"},
        {14, "__cplusplus == 201402L && !defined(__STRICT_ANSI__)"},
        {15, "__cplusplus == 201703L && !defined(__STRICT_ANSI__)"},
        {16, "defined(__CUDA__) && __cplusplus == 199711L && defined(__STRICT_ANSI__)"},
        {17, "defined(__CUDA__) && __cplusplus == 201103L && defined(__STRICT_ANSI__)"},
        {18, "defined(__CUDA__) && __cplusplus == 201402L && defined(__STRICT_ANSI__)"},
        {19, "defined(__CUDA__) && __cplusplus == 201703L && defined(__STRICT_ANSI__)"},
        {20, "defined(__CUDA__) && __cplusplus == 199711L && !defined(__STRICT_ANSI__)"},
        {21, "defined(__CUDA__) && __cplusplus == 201103L && !defined(__STRICT_ANSI__)"},
        {22, "defined(__CUDA__) && __cplusplus == 201402L && !defined(__STRICT_ANSI__)"},
        {23, "defined(__CUDA__) && __cplusplus == 201703L && !defined(__STRICT_ANSI__)"},
        {24, "defined(__CUDA__) && defined(__cplusplus)"},
        {25, "!defined(__cplusplus) && !defined(__STDC_VERSION__)"}, // out of range: C90
        {-1, "!defined(__cplusplus) && !defined(__STDC_VERSION__)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ordinal);
        // The name ends in .c for each ordinal, so the extension cannot be what selects C++ or
        // CUDA. The main(void) form is valid in C and C++ alike and adds no diagnostic of its own.
        write("lang.c", std::string("#if !(") + c.check + ")\n#error wrong language\n#endif\n" +
                            "int main(void) { return 0; }\n");
        auto const out = links({command("lang.c", c.ordinal)});
        // Comparing with an empty list, not a count, prints the unexpected texts when the check
        // fails. Warnings fail it too.
        EXPECT_EQ(texts(out.diagnostics), std::vector<std::string>{});

        // A C-only construct is an error exactly in the C++ and CUDA ordinals.
        write("cls.c", "int class;\n");
        auto const cls = links({command("cls.c", c.ordinal)});
        // Ordinal 7 is the last C one and 24 the last CUDA one. For 25 and -1 this is false, so
        // "int class;" has to be accepted there as C.
        bool const cxx = c.ordinal >= 8 && c.ordinal <= 24;
        // Only errors count here, so a warning about cls.c would not upset the C rows.
        EXPECT_EQ(errors(texts(cls.diagnostics)).empty(), !cxx);
    }
}

TEST_F(CommandTest, DefinesAndIncludeDirectoriesKeepTheirOrder) {
    // In these texts $name[[...]] marks an anchor and $name.r[[...]] a reference to it;
    // expectedLinks builds its table from the marks. The #if line tests the defines: A without a
    // value, B with its last value, E present though empty, and F, which the command does not
    // give, absent. If one is wrong, the #error branch is taken and the links of the other branch
    // are gone.
    write("main.c", R"(#if defined(A) && B == 2 && defined(E) && !defined(F)
#include $h.r[["same.h"]]
int $ok[[ok]] = $v.r[[VALUE]];
#else
#error defines not seen
#endif
)");
    // Both folders hold a same.h that defines VALUE, so the source compiles whichever is picked;
    // only the links tell which one was. The first folder named in the command must win, and
    // naming it again after the second must not move it to the back.
    write("first/same.h", "$h[[#define $v[[VALUE]] 1]]\n");
    write("second/same.h", "#define VALUE 2\n");
    // B given twice: the last value holds; E is defined as empty.
    auto const out =
        links({command("main.c", 7, {u"first", u"second", u"first"},
                       {Define(u"A"), Define(u"B", u"1"), Define(u"B", u"2"), Define(u"E", u"")})});
    // second/same.h is among the files looked at but not among those expected: an include resolved
    // to it would show up as a surplus link instead of going unnoticed.
    std::set<std::string> const files{"main.c", "first/same.h", "second/same.h"};
    EXPECT_EQ(actualLinks(out.links.getNavLinks(), files),
              expectedLinks({"main.c", "first/same.h"}));
    // B redefined: clang's own warning, nothing else.
    ASSERT_EQ(texts(out.diagnostics).size(), 2u);
    EXPECT_NE(texts(out.diagnostics)[0].find("'B' macro redefined"), std::string::npos);
}

// Both commands use relative names that have a meaning only together with their own working
// directory. Resolving either against the other's directory, or against that of the test process,
// would find no source or the wrong header.
TEST_F(CommandTest, RelativePathsResolveAgainstEachCommandsWorkingDirectory) {
    // Two headers of the same name, each defining K at the same offset: two macros.
    write("one/src/a.c", "#include $u.r[[\"../inc/util.h\"]]\nint $x[[x]] = $k.r[[K]];\n");
    write("one/inc/util.h", "$u[[#define $k[[K]] 1]]\n");
    write("two/a.c", "#include $u2.r[[\"util.h\"]]\nint $y[[y]] = $k2.r[[K]];\n");
    write("two/include/util.h", "$u2[[#define $k2[[K]] 2]]\n");
    // "src/a.c" under one gives one/src/a.c, whose "../inc/util.h" is looked up from the source's
    // folder and gives one/inc/util.h. In two, "util.h" is not beside a.c and is found only if the
    // relative include directory is joined to the working directory, as two/include/util.h.
    std::vector<CompileCommand> const commands{
        CompileCommand(u"src/a.c", upath("one"), tooling::LanguageStandard::C11, {}, {}),
        CompileCommand(u"./a.c", upath("two"), tooling::LanguageStandard::C11, {u"include"}, {}),
    };
    auto const out = links(commands);
    EXPECT_EQ(texts(out.diagnostics), std::vector<std::string>{});
    // Every path comes back absolute and normal: "../" resolved, "./" gone.
    std::set<std::string> const files{"one/src/a.c", "one/inc/util.h", "two/a.c",
                                      "two/include/util.h"};
    EXPECT_EQ(actualLinks(out.links.getNavLinks(), files), expectedLinks(files));
    for (auto const& sink : out.links.getNavLinks().getAllSinks()) {
        std::string const p = utf8(sink.getStart().getPath());
        EXPECT_EQ(p.front(), '/') << p;
        // This catches "/./" and "/../", but also a folder name that begins with a dot, so the
        // test directory itself must not lie below such a folder.
        EXPECT_EQ(p.find("/."), std::string::npos) << p;
        EXPECT_EQ(p.find("//"), std::string::npos) << p;
    }
}

// Three files share two entities in different ways: twice has external linkage, with one
// declaration and one definition, while local is static and so exists once in each source that
// includes the header. The links have to come out the same for either order of commands.
TEST_F(CommandTest, CommandsMergeIntoOneAnchorPerEntity) {
    write("lib.c", "#include $lib.r[[\"lib.h\"]]\nint $twice[[twice]](int $v[[v]]) { return "
                   "$v.r[[v]] * 2 + $local.r[[local]]; }\n");
    // The include anchor lib spans the whole first line of the header, so it encloses the
    // reference to twice and the anchor of the parameter v. That parameter is labelled p, because
    // it is another entity than the v of the definition.
    write("use.c", "#include $lib.r[[\"lib.h\"]]\nint $main[[main]](void) { return "
                   "$twice.r[[twice]](1) + $local.r[[local]]; }\n");
    // lib.h's first line is the include anchor; both includes refer to it.
    write("lib.h", "$lib[[int $twice.r[[twice]](int $p[[v]]);]]\nstatic int $local[[local]];\n");
    std::set<std::string> const files{"lib.h", "lib.c", "use.c"};
    // The second order meets the mere declaration of twice before its definition and also repeats
    // use.c. An anchor fixed at the first sighting, or references counted per command, would make
    // it differ from the first order.
    for (auto const& order : {std::vector<std::string>{"lib.c", "use.c"},
                              std::vector<std::string>{"use.c", "lib.c", "use.c"}}) {
        std::vector<CompileCommand> commands;
        for (auto const& f : order)
            commands.push_back(command(f));
        auto const out = links(commands);
        EXPECT_EQ(texts(out.diagnostics), std::vector<std::string>{});
        // The definition is the anchor whichever command comes first; the static in the
        // header is one entity per file that includes it, both anchored at its one
        // declaration.
        EXPECT_EQ(actualLinks(out.links.getNavLinks(), files), expectedLinks(files));
    }
}

// The header's anchors cannot be marked, since its text depends on the installed C library. The
// test therefore collects the sinks outside the test directory and checks how many there are and
// which.
TEST_F(CommandTest, SystemHeadersGiveAnchorsOnlyForWhatTheProjectUses) {
    write("io.c", "#include <stdio.h>\nint main(void) { printf(\"x\"); return EOF; }\n");
    auto const out = links({command("io.c")});
    EXPECT_EQ(texts(out.diagnostics), std::vector<std::string>{});
    // A multiset keeps repeats, so an anchor given twice for the same name would raise the size
    // and fail the count.
    std::multiset<std::string> system;
    for (auto const& sink : out.links.getNavLinks().getAllSinks()) {
        std::string const p = utf8(sink.getStart().getPath());
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix: sinks whose path does not begin with the test directory are kept.
        if (p.rfind(m_dir.string(), 0) != 0)
            system.insert(fs::path(p).filename().string() + " " + utf8(sink.getText()));
    }
    // The header declares far more than three names; the count proves that those the source does
    // not use give no anchor. Beside printf and EOF there is one more sink, for which only the
    // file name is checked below.
    ASSERT_EQ(system.size(), 3u);
    EXPECT_EQ(system.count("stdio.h printf"), 1u);
    EXPECT_EQ(system.count("stdio.h EOF"), 1u);
    EXPECT_EQ(std::count_if(system.begin(), system.end(),
                            [](std::string const& s) { return s.rfind("stdio.h ", 0) == 0; }),
              3);
}

// The same batch is analysed with one job and with six, and both kinds of output are compared. The
// batch is built so that several sources contribute to the same entities, which is where the order
// of finishing could leak into the result.
TEST_F(CommandTest, ResultsDoNotDependOnTheNumberOfThreads) {
    // A generated batch: headers shared by several sources, macros (one declaring two
    // members), statics, markers.
    std::vector<CompileCommand> commands;
    // For h = 2 this writes the macro M2(x), the macro FIELDS2 standing for "int f; int e", a
    // struct s2 made from it, the declaration of g2 and the static function warn_2. One use of
    // FIELDS2 thus declares two members at the same place.
    for (int h = 0; h < 4; ++h)
        write("inc/h" + std::to_string(h) + ".h",
              "#pragma once\n#define M" + std::to_string(h) + "(x) ((x) + " + std::to_string(h) +
                  ")\n#define FIELDS" + std::to_string(h) + " int f; int e\nstruct s" +
                  std::to_string(h) + " { FIELDS" + std::to_string(h) + "; };\nint g" +
                  std::to_string(h) + "(struct s" + std::to_string(h) +
                  " const *p);\nstatic int warn_" + std::to_string(h) +
                  "(void) { int u; return u; }\n");
    // Source i includes the headers from i % 4 up to 3 and defines g of number i % 4. So f1, f5,
    // f9, f13, f17 and f21 all define g1, and one anchor has to be chosen among six definitions.
    // h3.h is included by all 24, as their use functions need struct s3.
    for (int i = 0; i < 24; ++i) {
        std::string const name = "src/f" + std::to_string(i) + ".c";
        std::string code;
        for (int h = i % 4; h < 4; ++h)
            code += "#include \"h" + std::to_string(h) + ".h\"\n";
        // The marked region encloses the definition of g. Passing i as the instance number keeps
        // the 24 trace links distinct although the script name and line are the same.
        code += "/* @trace-begin gen_1 " + std::to_string(i) + " 1 */\n";
        int const h = i % 4;
        code += "int g" + std::to_string(h) + "(struct s" + std::to_string(h) +
                " const *p) { return M" + std::to_string(h) + "(p->f) + p->e; }\n";
        // The undeclared names undefined_0, undefined_1 and undefined_2 give each source an error,
        // so the diagnostics to compare are not an empty list.
        code += "/* @trace-end */\nint use" + std::to_string(i) + "(void) { struct s3 v = {" +
                std::to_string(i) + "}; return g3(&v) + undefined_" + std::to_string(i % 3) +
                "; }\n";
        write(name, code);
        commands.push_back(command(name, 7, {u"inc"}));
    }
    // No such file is written: a command that fails takes part in the batch as well.
    commands.push_back(command("src/missing.c"));
    std::vector<tooling::VariantAnalysisInput> const inputs{tooling::LinksAnalysis::Input{},
                                                            tooling::TraceAnalysis::Input{}};
    // The job count is passed through the environment and taken out again after the call, so that
    // it does not carry over into later tests of this process.
    auto run = [&](char const* jobs) {
        ::setenv("CLANGBRIDGE_JOBS", jobs, 1);
        auto outputs = service()->analyze(commands, inputs);
        ::unsetenv("CLANGBRIDGE_JOBS");
        return outputs;
    };
    auto const one = run("1");
    auto const many = run("6");
    // Outputs stand in the order of the inputs: element 0 holds the links, element 1 the trace
    // map.
    auto const& l1 = std::get<tooling::LinksAnalysis::Output>(one[0]);
    auto const& l6 = std::get<tooling::LinksAnalysis::Output>(many[0]);
    // The comparison covers the sources, the missing one included, and the four headers, so a link
    // lost or moved in any of them shows.
    std::set<std::string> everything;
    for (auto const& c : commands)
        everything.insert(shown(c.getSrcFile()));
    for (int h = 0; h < 4; ++h)
        everything.insert("inc/h" + std::to_string(h) + ".h");
    LinkTable const links1 = actualLinks(l1.links.getNavLinks(), everything);
    EXPECT_EQ(links1, actualLinks(l6.links.getNavLinks(), everything));
    // Two equal tables could both be empty; the lower bound rules that out. The count of 24 trace
    // links below does the same for the regions, one per written source.
    EXPECT_GT(links1.size(), 60u);
    EXPECT_EQ(l1.traceLinks.getLinks(), l6.traceLinks.getLinks());
    EXPECT_EQ(l1.traceLinks.getLinks().size(), 24u);
    // The lists are compared element by element, so the order of the diagnostics must not depend
    // on the job count either.
    EXPECT_EQ(texts(l1.diagnostics), texts(l6.diagnostics));
    EXPECT_EQ(std::get<tooling::TraceAnalysis::Output>(one[1]).locations,
              std::get<tooling::TraceAnalysis::Output>(many[1]).locations);
}

// An empty list of inputs has to give an empty list of outputs, and asking twice for the same
// analysis has to give two full results.
TEST_F(CommandTest, NoInputsParseNothingAndEveryOutputIsACopy) {
    write("a.c", "int $x[[x]];\n");
    EXPECT_TRUE(service()->analyze({command("a.c")}, {}).empty());
    auto const outputs =
        service()->analyze({command("a.c"), command("a.c")},
                           {tooling::TraceAnalysis::Input{}, tooling::LinksAnalysis::Input{},
                            tooling::LinksAnalysis::Input{}});
    ASSERT_EQ(outputs.size(), 3u);
    // The trace input comes first here, so the first output must hold the variant's alternative 1,
    // which the std::get below reads as the trace output. Outputs sorted by kind would fail this.
    EXPECT_EQ(outputs[0].index(), 1u);
    auto const& first = std::get<tooling::LinksAnalysis::Output>(outputs[1]);
    // Both link outputs are compared with the same expected table: had the result been moved into
    // the first, the second would be empty.
    auto const& second = std::get<tooling::LinksAnalysis::Output>(outputs[2]);
    EXPECT_EQ(actualLinks(first.links.getNavLinks(), {"a.c"}), expectedLinks({"a.c"}));
    EXPECT_EQ(actualLinks(second.links.getNavLinks(), {"a.c"}), expectedLinks({"a.c"}));
    // "int x;" has three tokens, int, x and the semicolon, and each start has an entry in the map.
    // The repeated command adds none.
    EXPECT_EQ(
        std::get<tooling::TraceAnalysis::Output>(outputs[0]).locations.at(upath("a.c")).size(), 3u);
}

// Equal commands are analysed once and merged once: the links, the trace map and the
// diagnostics are those of one command, but for the "file not found" of each missing one.
TEST_F(CommandTest, EqualCommandsGiveTheResultOfOne) {
    // The source holds one error, the undeclared name, and one warning, the division by zero, so
    // diagnostics of both severities pass through the merge.
    write("a.c", "int $x[[x]];\nint $f[[f]](void) { return $x.r[[x]] + undeclared; }\n"
                 "int $g[[g]](void) { return 1 / 0; }\n");
    std::vector<tooling::VariantAnalysisInput> const inputs{tooling::LinksAnalysis::Input{},
                                                            tooling::TraceAnalysis::Input{}};
    auto const once = service()->analyze({command("a.c"), command("gone.c")}, inputs);
    std::vector<CompileCommand> repeated;
    // The two commands alternate, so equal ones are never neighbours: 100 commands, two of them
    // distinct.
    for (int i = 0; i < 50; ++i) {
        repeated.push_back(command("a.c"));
        repeated.push_back(command("gone.c"));
    }
    auto const many = service()->analyze(repeated, inputs);
    auto const& links1 = std::get<tooling::LinksAnalysis::Output>(once[0]);
    auto const& linksN = std::get<tooling::LinksAnalysis::Output>(many[0]);
    EXPECT_EQ(actualLinks(linksN.links.getNavLinks(), {"a.c"}), expectedLinks({"a.c"}));
    EXPECT_EQ(actualLinks(linksN.links.getNavLinks(), {"a.c"}),
              actualLinks(links1.links.getNavLinks(), {"a.c"}));
    EXPECT_EQ(std::get<tooling::TraceAnalysis::Output>(many[1]).locations,
              std::get<tooling::TraceAnalysis::Output>(once[1]).locations);

    // Hides the fixture's function of the same name within this test. It puts the phase in front
    // of the text, so that two diagnostics equal in wording but not in phase compare as different.
    auto texts = [](tooling::DiagnosticResults const& results) {
        std::vector<std::string> out;
        for (auto const& d : results.getDiagnostics())
            out.push_back(std::to_string(d.getPhase()) + " " + utf8(d.getText()));
        return out;
    };
    std::vector<std::string> const one = texts(links1.diagnostics);
    ASSERT_EQ(one.size(), 3u) << "the error, the warning and the missing file";
    // The missing file is the second command, so its message is the last of the three. Expected
    // are the two lines of a.c once and then that message 50 times, 52 in all.
    std::vector<std::string> expected(one.begin(), one.end() - 1);
    for (int i = 0; i < 50; ++i)
        expected.push_back(one.back());
    EXPECT_EQ(texts(linksN.diagnostics), expected);
}

// Reads the bytes as they are, without translating line ends. A file that cannot be opened gives
// an empty string, not an error.
std::string content(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One call covers the different outcomes: files rewritten in two styles, one already tidy, one
// named twice, one missing and one whose style cannot be loaded. The two that fail must not keep
// the others from being formatted.
TEST_F(CommandTest, FormatFilesRewritesAsTheFormatterDoes) {
    std::string const messy = "#include <b.h>\n#include <a.h>\nint  f( int x ){return x;}\n";
    write("llvm/a.c", messy);
    write("llvm/b.cpp", "namespace n{struct S{int f(){return 1;}};}\n");
    write("llvm/done.c", "int f(int x) { return x; }\n");
    write("google/.clang-format", "BasedOnStyle: Google\n");
    write("google/c.cpp", "int f(int x) {\n        return x;\n}\n");
    write("broken/.clang-format", "BasedOnStyle: NoSuchStyle\n");
    write("broken/d.c", messy);
    // Read and write for the owner and read for the group differ from the mode a new file usually
    // gets, so a replacement that did not take over the mode would be noticed.
    fs::permissions(m_dir / "llvm/a.c",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Taken before the call: a tidy file must not be written at all, not even with the same bytes.
    auto const before = fs::last_write_time(m_dir / "llvm/done.c");

    std::vector<std::string> const formatted{"llvm/a.c", "llvm/b.cpp", "google/c.cpp"};
    std::map<std::string, std::string> expected;
    // If the program is not installed, expected stays empty and the loop that compares with it
    // checks nothing; the literal text for llvm/a.c below is compared in any case.
    bool const compare = std::system("command -v clang-format-14 > /dev/null 2>&1") == 0;
    for (auto const& f : formatted) {
        if (!compare)
            break;
        fs::path const copy = m_dir / ("theirs-" + fs::path(f).filename().string());
        fs::create_directories(copy.parent_path());
        fs::path const twin =
            (m_dir / f).parent_path() / ("twin-" + fs::path(f).filename().string());
        fs::copy_file(m_dir / f, twin);
        ASSERT_EQ(std::system(("clang-format-14 -i " + twin.string()).c_str()), 0);
        expected[f] = content(twin);
        fs::remove(twin);
    }

    auto const result = service()->formatFiles(
        {upath("llvm/a.c"), upath("llvm/b.cpp"), upath("llvm/done.c"), upath("google/c.cpp"),
         upath("llvm/a.c"), upath("gone.c"), upath("broken/d.c")});
    std::vector<std::string> const diags = texts(result);
    // Seven names give two diagnostics, in the order of the names. The repeated llvm/a.c adds
    // none.
    ASSERT_EQ(diags.size(), 2u);
    EXPECT_EQ(diags[0], "0 file not found: " + path("gone.c"));
    // Only the beginning is compared, as the rest of the message is the formatter's own wording.
    EXPECT_EQ(diags[1].rfind("3 " + path("broken/d.c") + ": error: ", 0), 0u) << diags[1];

    for (auto const& [f, text] : expected)
        EXPECT_EQ(content(m_dir / f), text) << f;
    EXPECT_EQ(content(m_dir / "llvm/a.c"),
              "#include <a.h>\n#include <b.h>\nint f(int x) { return x; }\n");
    // Where the style cannot be loaded the source keeps its bytes; no other style is used in its
    // place.
    EXPECT_EQ(content(m_dir / "broken/d.c"), messy);
    EXPECT_EQ(fs::last_write_time(m_dir / "llvm/done.c"), before);
    EXPECT_EQ(fs::status(m_dir / "llvm/a.c").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left behind.
    std::size_t files = 0;
    for (auto const& entry : fs::directory_iterator(m_dir / "llvm"))
        files += entry.is_regular_file();
    // The three are a.c, b.cpp and done.c; is_regular_file adds 1 for a file and 0 for anything
    // else.
    EXPECT_EQ(files, 3u);
}

std::string const kMessy = "int  f( int x ){return x;}\n";
std::string const kTidy = "int f(int x) { return x; }\n";

TEST_F(CommandTest, FormatFilesRefusesANameHoldingANul) {
    // Cut at the NUL, each name would be messy.c: it is neither formatted nor replaced.
    write("messy.c", kMessy);
    write("other.c", kMessy);
    // Built by count and character, because a string made from a plain literal would end at the
    // NUL and be empty.
    std::u16string const nul(1, u'\0');
    auto const result = service()->formatFiles({upath("messy.c") + nul + u"zz", upath("other.c"),
                                                upath("messy.c") + nul, u"messy.c" + nul});
    // The refusals keep the order of the names, with other.c, which succeeds, leaving no line. The
    // NUL is shown as a backslash and a zero, and the relative name is reported as it was given,
    // not made absolute.
    EXPECT_EQ(texts(result), (std::vector<std::string>{
                                 "0 file name holds a NUL character: " + path("messy.c") + "\\0zz",
                                 "0 file name holds a NUL character: " + path("messy.c") + "\\0",
                                 "0 file name holds a NUL character: messy.c\\0",
                             }));
    EXPECT_EQ(content(m_dir / "messy.c"), kMessy);
    EXPECT_EQ(content(m_dir / "other.c"), kTidy) << "the other names are formatted";
}

// Serves as user id and as group id. chown and setuid take plain numbers, so no account needs to
// be looked up.
uid_t const kNobodyId = 65534;

TEST_F(CommandTest, FormatFilesKeepsTheOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    write("theirs.c", kMessy);
    ASSERT_EQ(::chown(path("theirs.c").c_str(), kNobodyId, kNobodyId), 0);
    EXPECT_EQ(texts(service()->formatFiles({upath("theirs.c")})), std::vector<std::string>{});
    EXPECT_EQ(content(m_dir / "theirs.c"), kTidy);
    struct stat after {};
    ASSERT_EQ(::stat(path("theirs.c").c_str(), &after), 0);
    // A replacement file created by root would belong to user and group 0, so these two checks
    // fail unless the ownership is carried over.
    EXPECT_EQ(after.st_uid, kNobodyId);
    EXPECT_EQ(after.st_gid, kNobodyId);
}

TEST_F(CommandTest, FormatFilesSkipsAFileTheCallerMayNotWrite) {
    // The folder is writable by all: replacing the file through it would succeed.
    write("open/locked.c", kMessy);
    // Replacing a file by a rename needs write permission on the folder, not on the file. With the
    // folder open to everyone, the refusal can come only from a look at the file's own
    // permissions.
    fs::permissions(m_dir / "open", fs::perms::all);
    std::string const expected = "3 " + path("open/locked.c") + ": error: the file is not writable";
    // Returns true when the call gave exactly the expected refusal, not when the file was
    // formatted.
    auto formatted = [&] {
        auto const diags = texts(service()->formatFiles({upath("open/locked.c")}));
        return diags.size() == 1 && diags[0].rfind(expected, 0) == 0;
    };
    if (::geteuid() != 0) {
        // Takes the write permission from the owner, who is the user running the test.
        fs::permissions(m_dir / "open/locked.c", fs::perms::owner_read | fs::perms::group_read);
        EXPECT_TRUE(formatted());
    } else {
        // Root may write anything: another user calls.
        enum { kAsExpected, kOtherwise, kNoSuchUser, kCannotReachFile, kCannotRunWorker };
        // Giving up root cannot be undone, so it happens in a child process and the tests that
        // follow keep their rights.
        int const status = statusOfChild([&] {
            // The group has to go first: once setuid has given up root, the process may no longer
            // change its group.
            if (::setgid(kNobodyId) != 0 || ::setuid(kNobodyId) != 0)
                return kNoSuchUser;
            // The test directory may lie below a folder that the other user cannot enter. That
            // says nothing about the formatter, so it gets its own code and leads to a skip.
            if (::access(path("open/locked.c").c_str(), R_OK) != 0)
                return kCannotReachFile;
            if (!tooling::ClangBridgeProvider::getService())
                return kCannotRunWorker;
            return formatted() ? kAsExpected : kOtherwise;
        });
        // WEXITSTATUS has a meaning only for a child that exited by itself, not for one ended by a
        // signal.
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended with status " << status;
        switch (WEXITSTATUS(status)) {
        case kCannotReachFile:
            GTEST_SKIP() << "the user nobody cannot read " << path("open/locked.c");
        case kCannotRunWorker:
            GTEST_SKIP() << "the user nobody cannot run the worker program "
                         << CLANGBRIDGE_TEST_WORKER;
        default:
            EXPECT_EQ(WEXITSTATUS(status), kAsExpected)
                << expected << " (" << kOtherwise << ": another answer, " << kNoSuchUser
                << ": no user nobody, " << kChildThrew << ": an exception)";
        }
    }
    EXPECT_EQ(content(m_dir / "open/locked.c"), kMessy);
    // locked.c is the only entry, so the refused call left no temporary file in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "open"), fs::directory_iterator()), 1);
}

TEST_F(CommandTest, FormatFilesLeavesAFileThatChangedSinceItWasRead) {
    // Long enough to format that the change lands while the formatter works.
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "int  f" + std::to_string(i) + "( int x ){if(x){return x;}return  x+" +
                std::to_string(i) + ";}\n";
    write("busy.c", text);
    int const watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // This event comes when a reader that had opened the file without write access closes it, so
    // the text has been read in full by then. The watch is in place before the formatter starts,
    // so the event cannot be missed.
    ASSERT_GE(::inotify_add_watch(watch, path("busy.c").c_str(), IN_CLOSE_NOWRITE), 0);
    std::string const appended = "int appended;\n";
    std::thread editor([&] {
        // The kernel writes an inotify_event into the buffer, hence the alignment; the extra bytes
        // leave room for a name behind it.
        alignas(inotify_event) char event[sizeof(inotify_event) + 256];
        if (::read(watch, event, sizeof event) > 0) // the formatter has read the file
            std::ofstream(path("busy.c"), std::ios::app) << appended;
    });
    auto const diags = texts(service()->formatFiles({upath("busy.c")}));
    // Joining first makes sure that the append is finished before the content is compared, and
    // that the watch is no longer read when it is closed.
    editor.join();
    ::close(watch);
    EXPECT_EQ(diags, (std::vector<std::string>{
                         "3 " + path("busy.c") +
                         ": error: the file changed while it was formatted; it is left as it is"}));
    // The text is still unformatted and the appended line is there: the other writer's change wins
    // over the formatted result.
    EXPECT_EQ(content(m_dir / "busy.c"), text + appended);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(CommandTest, DuplicateNamesAndCommandsAreDroppedInLinearTime) {
    // 40,000 distinct missing files, each given twice.
    std::vector<std::u16string> names;
    std::vector<CompileCommand> commands;
    // The rounds are the outer loop, so a name and its repeat lie 40,000 places apart and
    // comparing neighbours would not find it. Searching a list for each name would take hundreds
    // of millions of string comparisons, which the time limit below is there to rule out.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 40000; ++i) {
            names.push_back(upath("gone" + std::to_string(i) + ".c"));
            commands.push_back(command("gone" + std::to_string(i) + ".c"));
        }
    auto const start = std::chrono::steady_clock::now();
    auto const formatted = service()->formatFiles(names).getDiagnostics();
    auto const analysed = links(commands).diagnostics.getDiagnostics();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The two calls treat repeats differently: formatting reports a missing name once, analysis
    // reports it for each command, hence 40,000 against 80,000.
    ASSERT_EQ(formatted.size(), 40000u) << "one per distinct name";
    EXPECT_EQ(formatted.back().getText(), u"file not found: " + names[39999]);
    ASSERT_EQ(analysed.size(), 80000u) << "one per command";
    // The last command is the repeat of gone39999.c, so its text equals names[39999], the last
    // name of the first round.
    EXPECT_EQ(analysed.back().getText(), u"file not found: " + names[39999]);
}

} // namespace

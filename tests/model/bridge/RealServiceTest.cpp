// End to end with the real clang service: `runAnalyses` over the C fixtures, through the
// links document and the stored location maps; what `runFormat` raises and what it does not.

#include "tests/model/bridge/BridgeSupport.hpp"

#include "tavro/internal/clang/CodeFormat.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"
#include "tests/platform/clangbridge/Annotations.hpp"
#include "tests/platform/clangbridge/Fixtures.hpp"

#include <br/i18n/Convert.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <stdlib.h>
#include <unistd.h>

namespace bridgetest {
namespace {

namespace fs = std::filesystem;
using br::i18n::ustring_to_utf8;
using br::i18n::utf8_to_ustring;
using clangbridgetest::Annotations;

// Runs against files on disk in a directory of its own, which exists from SetUp to TearDown. The
// paths are absolute, and the keys of the document and of the location maps are compared with them
// in that form.
class RealServiceTest : public BridgeTest {
public:
    void SetUp() override {
        BridgeTest::SetUp();
        // Done after the base set-up, so that whatever service the base chose is no longer the one
        // in use.
        tooling::test::resetService(); // the real service
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("clangbridge-e2e-" + std::to_string(::getpid()));
        fs::create_directories(dir / "inc");
    }
    void TearDown() override {
        fs::remove_all(dir);
        BridgeTest::TearDown();
    }

    // The stripped text goes to disk, so the offsets in the returned annotations are offsets in
    // the file. Binary mode matters for that: a translated line end would shift everything after
    // it. The subdirectory must already exist, because a file stream creates none.
    Annotations write(std::string const& name, char const* annotated) {
        Annotations a(annotated);
        std::ofstream(dir / name, std::ios::binary) << a.code();
        return a;
    }
    std::u16string file(std::string const& name) const {
        return utf8_to_ustring((dir / name).string());
    }
    // The working directory is the fixture directory, so a relative include such as "inc" resolves
    // below it.
    CompileCommand command(std::string const& name, std::vector<std::u16string> includes) {
        CompileCommand const c = CompileCommand::create(model, boost::uuids::uuid());
        c->setSrcFile(file(name));
        c->setWorkingDir(file(""));
        c->setLanguage(LanguageStandard::GNU_C17);
        for (auto const& i : includes)
            c->getIncludeDirsMutable().push_back(i);
        return c;
    }

    fs::path dir;
};

TEST_F(RealServiceTest, LinksDocumentAndLocationMapsOfTheCFixtures) {
    Annotations const a = write("a.c", clangbridgetest::A_C);
    Annotations const h = write("inc/util.h", clangbridgetest::UTIL_H);
    Annotations const g = write("gen.c", clangbridgetest::GEN_C);
    LinksAnalysis const links = linksAnalysis({file("a.c"), file("inc/util.h"), file("gen.c")});
    TraceAnalysis const trace = traceAnalysis();

    Analysis::runAnalyses({command("a.c", {u"inc"}), command("gen.c", {})}, {links, trace});

    LinksOutput const out = links->getOutput();
    ASSERT_TRUE(out);
    // a.c and util.h: 20 anchors, 24 references; gen.c: 5 anchors, 5 references.
    EXPECT_EQ(out->getNumLinks(), 29u);
    EXPECT_EQ(out->getNumDiags(), 2u); // the two marker warnings of gen.c
    std::string const gen = (dir / "gen.c").string();
    EXPECT_EQ(ustring_to_utf8(out->getDiags()),
              gen + ":17:1: warning: @trace-end without an open @trace-begin\n" + gen +
                  ":18:1: warning: malformed trace marker: expected @trace-begin or @trace-end\n");

    nlohmann::json const doc = nlohmann::json::parse(ustring_to_utf8(out->getLinks()));
    auto entries = [&](char const* kind, std::string const& name) {
        std::set<std::string> r;
        for (auto const& e : doc.at(kind).at((dir / name).string()))
            r.insert(std::to_string(e.at("Interval").at("TextStart").get<std::uint64_t>()) + " " +
                     e.at("Text").get<std::string>());
        return r;
    };
    auto expected = [](Annotations const& an, bool anchors) {
        std::set<std::string> r;
        for (auto const& [name, spans] : an.all()) {
            bool const region = name.size() > 1 && name[0] == 't' &&
                                name.find_first_not_of("0123456789", 1) == std::string::npos;
            bool const isAnchor = !name.empty() && name.find('.') == std::string::npos && !region;
            bool const isReference = name.size() > 2 && name.substr(name.size() - 2) == ".r";
            if (anchors ? !isAnchor : !isReference)
                continue;
            for (auto const& s : spans)
                r.insert(std::to_string(s.start) + " " +
                         an.code().substr(s.start, s.end - s.start + 1));
        }
        return r;
    };
    EXPECT_EQ(entries("Anchors", "a.c"), expected(a, true));
    EXPECT_EQ(entries("References", "a.c"), expected(a, false));
    EXPECT_EQ(entries("Anchors", "inc/util.h"), expected(h, true));
    EXPECT_EQ(entries("References", "inc/util.h"), expected(h, false));
    EXPECT_EQ(entries("Anchors", "gen.c").size(), 5u);
    EXPECT_EQ(entries("References", "gen.c").size(), 5u);
    std::set<std::string> traces;
    for (auto const& e : doc.at("Traces").at(gen))
        traces.insert(e.dump());
    EXPECT_EQ(traces.size(), 4u);

    TraceOutput const t = trace->getOutput();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getDiags(), out->getDiags());
    std::map<std::u16string, std::size_t> sizes;
    for (auto const& entry : t->getLocationMapByFile()) {
        auto const& pairs = entry.second->getLocationMap().values();
        sizes[entry.first] = pairs.size();
        if (entry.first != file("gen.c"))
            continue;
        // `if` at 9:5 designates the whole statement of the second region.
        CodeLocationPair const& ifStatement = pairs.at(UnalignedCodeLocation{9, 5});
        EXPECT_EQ(ifStatement.getAlignedLocation().getStartOffset(), g.range("t2").start);
        EXPECT_EQ(ifStatement.getAlignedLocation().getEndOffset(), g.range("t2").end);
    }
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[file("gen.c")], 45u);
    EXPECT_GT(sizes[file("a.c")], 100u);
}

std::string contents(fs::path const& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(RealServiceTest, TextsHoldingANulAreNeitherAnalysedNorFormattedCutShort) {
    // Were a text cut at its NUL, a.c would be analysed (its links are allowed) or m.c
    // formatted.
    std::ofstream(dir / "a.c") << "int kept = 1;\nint use(void) { return kept; }\n";
    std::ofstream(dir / "c.c") << "int other = 2;\nint f(void) { return other; }\n";
    std::u16string const nul(1, u'\0');
    LinksAnalysis const links = linksAnalysis({file("a.c"), file("c.c")});
    CompileCommand const good = command("c.c", {});
    Analysis::runAnalyses({good}, {links});
    LinksOutput const alone = links->getOutput();
    ASSERT_EQ(alone->getNumLinks(), 1u);

    auto define = [&](CompileCommand const& c, std::u16string const& key,
                      boost::optional<std::u16string> const& value) {
        Define const d = Define::create(model, boost::uuids::uuid());
        d->setKey(key);
        d->setValue(value);
        c->getDefinesMutable().push_back(d);
    };
    struct Case {
        char const* what;
        std::function<void(CompileCommand const&)> cut;
        std::string diagnostic;
    };
    std::string const folder = dir.string();
    Case const cases[] = {
        {"source file", [&](CompileCommand const& c) { c->setSrcFile(u"a.c" + nul + u"zz"); },
         "file name holds a NUL character: a.c\\0zz"},
        {"working directory", [&](CompileCommand const& c) { c->setWorkingDir(file("") + nul); },
         "working directory holds a NUL character: " + folder + "/\\0"},
        {"include directory",
         [&](CompileCommand const& c) { c->getIncludeDirsMutable().push_back(u"inc" + nul); },
         "include directory holds a NUL character: inc\\0"},
        {"define key", [&](CompileCommand const& c) { define(c, u"A" + nul, boost::none); },
         "define holds a NUL character: A\\0"},
        {"define value", [&](CompileCommand const& c) { define(c, u"A", u"1" + nul + u"2"); },
         "define holds a NUL character: A=1\\02"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        CompileCommand const cut = command("a.c", {});
        c.cut(cut);
        Analysis::runAnalyses({cut, good}, {links});
        LinksOutput const out = links->getOutput();
        EXPECT_EQ(ustring_to_utf8(out->getDiags()), c.diagnostic + "\n");
        EXPECT_EQ(out->getNumDiags(), 1u);
        EXPECT_EQ(out->getNumLinks(), alone->getNumLinks()) << "c.c's links as they were";
        EXPECT_EQ(out->getLinks(), alone->getLinks());
    }

    // An allowed file holding a NUL matches no path the service reports.
    LinksAnalysis const cutAllowed = linksAnalysis({file("a.c") + nul + u"zz"});
    Analysis::runAnalyses({command("a.c", {})}, {cutAllowed});
    EXPECT_EQ(cutAllowed->getOutput()->getNumLinks(), 0u);
    std::string const empty = "{\"" + (dir / "a.c").string() + "\\u0000zz\":[]}";
    EXPECT_EQ(ustring_to_utf8(cutAllowed->getOutput()->getLinks()),
              "{\"Anchors\":" + empty + ",\"References\":" + empty + ",\"Traces\":" + empty + "}");

    std::string const messy = "int  g( int v ){return v;}\n";
    std::ofstream(dir / "m.c") << messy;
    std::ofstream(dir / "n.c") << messy;
    CodeFormat::runFormat({file("m.c") + nul, file("n.c")});
    EXPECT_EQ(contents(dir / "m.c"), messy);
    EXPECT_EQ(contents(dir / "n.c"), "int g(int v) { return v; }\n");
}

TEST_F(RealServiceTest, FormatFailsOnlyAsAWholeNeverForOneFile) {
    // A missing file, a folder and a file under a broken style file are left alone, the
    // good file is formatted, and the call returns normally.
    std::ofstream(dir / "good.c") << "int  twice( int v ){return 2*v;}\n";
    fs::create_directories(dir / "style");
    std::ofstream(dir / "style" / ".clang-format") << "BasedOnStyle: [not a style\n";
    std::string const styled = "int  kept( int v ){return v;}\n";
    std::ofstream(dir / "style" / "kept.c") << styled;
    CodeFormat::runFormat({file("good.c"), file("missing.c"), file("inc"), file("style/kept.c")});
    EXPECT_EQ(contents(dir / "good.c"), "int twice(int v) { return 2 * v; }\n");
    EXPECT_EQ(contents(dir / "style" / "kept.c"), styled);
    EXPECT_FALSE(fs::exists(dir / "missing.c"));

    // A worker program that cannot be started: the service's text; none at all: no service.
    using Plain = bedrock::core::except::detail::AnonymousInternalException<std::exception>;
    using WithText = bedrock::core::except::detail::AnonymousInternalException<std::runtime_error>;
    ::setenv("CLANGBRIDGE_WORKER", "/bin/true", 1);
    try {
        CodeFormat::runFormat({file("good.c")});
        ADD_FAILURE() << "nothing raised";
    } catch (WithText const& e) {
        EXPECT_NE(ustring_to_utf8(e.ToUstringImpl()).find("cannot be started"), std::string::npos)
            << ustring_to_utf8(e.ToUstringImpl());
    }
    ::setenv("CLANGBRIDGE_WORKER", (dir / "none").c_str(), 1);
    EXPECT_THROW(CodeFormat::runFormat({file("good.c")}), Plain);
    ::unsetenv("CLANGBRIDGE_WORKER");
    EXPECT_EQ(contents(dir / "good.c"), "int twice(int v) { return 2 * v; }\n");
}

} // namespace
} // namespace bridgetest

// The static model operations through the host: runAnalyses, runFormat and
// isClangToolingAvailable, and the abstract Analysis class.

#include "tests/hostbind/Fixture.hpp"

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <gtest/gtest.h>
#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <hx/test/Arrays.hpp>
#include <lattix/Model.hpp>
#include <lattix/test/Hooks.hpp>
#include <objsys/ClassInfo.hpp>
#include <objsys/Functions.hpp>
#include <objsys/MethodInfo.hpp>
#include <objsys/factory/test/Hooks.hpp>
#include <objsys/test/Hooks.hpp>
#include <tavro/tooling/LLVMException.hpp>
#include <tavro/tooling/test/ScriptedService.hpp>
#include <tavro/tooling/test/ServiceHooks.hpp>

#include <br/i18n/Convert.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

#include <stdlib.h>

namespace tavro::hosttest {
namespace {

namespace h = tavro::internal::clang::hostif;
namespace tooling = tavro::tooling::test;
namespace tic = tavro::internal::clang;
namespace api = matrix::detail::noninlined::hx_array_api;

// Calls the static operations by class and method name through the host fixture and checks both
// sides of the call. Each test builds host arrays around model elements or plain data, makes the
// call, then looks at the calls the tooling hooks recorded, at the error the host caught, or at
// the stored outputs and files on disk. The hooks are state shared by the whole process, so the
// fixture resets them around each test, and tests reset them again midway where earlier calls
// would blur a count. The refusal tests also compare reference or view counts before and after, to
// show that a rejected call leaves nothing behind.
std::string const AnalysisClass = "tavro.internal.clang.Analysis";
std::string const CodeFormatClass = "tavro.internal.clang.CodeFormat";
std::string const CompileCommandClass = "tavro.internal.clang.CompileCommand";
std::string const LinksAnalysisClass = "tavro.internal.clang.LinksAnalysis";
std::string const LanguageStandardClass = "tavro.internal.clang.LanguageStandard";
std::string const LinksOutputClass = "tavro.internal.clang.LinksOutput";
std::string const TraceAnalysisClass = "tavro.internal.clang.TraceAnalysis";
std::string const TraceOutputClass = "tavro.internal.clang.TraceOutput";

// Gives each test a registered set of classes, a fresh model and tooling hooks in their starting
// state.
class StaticHostTest : public HostFixture {
protected:
    void SetUp() override {
        tooling::resetService();
        // Classes that no test constructs directly are needed too: LinksInput is made by
        // createIntoInput, and the output classes appear when an analysis's Output is read.
        registerClasses({&h::registerAnalysisWrapper, &h::registerCodeFormatWrapper,
                         &h::registerCompileCommandWrapper, &h::registerDefineWrapper,
                         &h::registerLanguageStandardWrapper, &h::registerLinksAnalysisWrapper,
                         &h::registerLinksInputWrapper, &h::registerLinksOutputWrapper,
                         &h::registerLocationMapWrapper, &h::registerTraceAnalysisWrapper,
                         &h::registerTraceOutputWrapper, &h::registerUtilsWrapper});
    }
    // The hooks are reset before the base class tears down, so a scripted or absent service set by
    // one test does not reach the next.
    void TearDown() override {
        tooling::resetService();
        HostFixture::TearDown();
    }

    // GoogleTest builds a new fixture object for each test, so elements and counts in this model
    // never carry over between tests.
    lattix::Model model = lattix::Model::create(u"script");
};

TEST_F(StaticHostTest, RunAnalysesPassesBothListsInLinearOrder) {
    Arr m = host.model(model);
    Arr none = host.empty();
    // One output is requested and none comes back. The empty lists are still passed on: the
    // service records one analyze call with no commands, not zero calls.
    EXPECT_EQ(host.call(AnalysisClass, "runAnalyses", {&none, &none}, 1).nOut, 0);
    ASSERT_EQ(tooling::recordedCalls().analyzeCalls.size(), 1u);
    EXPECT_TRUE(tooling::recordedCalls().analyzeCalls[0].commands.empty());

    std::vector<Arr> commands;
    for (char16_t const* file : {u"a.c", u"b.c", u"c.c", u"d.c"}) {
        Arr init = host.structure({{"SrcFile", host.text(file)}});
        commands.push_back(host.construct("tavro.internal.clang.CompileCommand", {&m, &init}));
    }
    // Four commands in a two-by-two array, so that the order in which the elements are read
    // matters. Read by linear index they must arrive as a.c, b.c, c.c, d.c; walking the other
    // dimension first would swap b.c and c.c.
    Arr grid = host.objects({&commands[0], &commands[1], &commands[2], &commands[3]}, 2);
    Arr links = host.construct("tavro.internal.clang.LinksAnalysis", {&m});
    host.call("tavro.internal.clang.LinksAnalysis", "createIntoInput", {&links});
    Arr trace = host.construct("tavro.internal.clang.TraceAnalysis", {&m});
    Arr analyses = host.objects({&links, &trace});
    // Drops the call recorded for the empty lists, so the count of one below belongs to the next
    // run alone.
    tooling::resetService();
    EXPECT_EQ(host.call(AnalysisClass, "runAnalyses", {&grid, &analyses}, 0).nOut, 0);
    auto const calls = tooling::recordedCalls().analyzeCalls;
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].commands.size(), 4u);
    std::vector<std::u16string> files;
    for (auto const& command : calls[0].commands)
        files.push_back(command.getSrcFile());
    EXPECT_EQ(files, (std::vector<std::u16string>{u"a.c", u"b.c", u"c.c", u"d.c"}))
        << "linear order";
    ASSERT_EQ(calls[0].inputs.size(), 2u);
    // The index tells which kind of input each analysis became: 0 for links, 1 for trace. The pair
    // 0, 1 therefore checks both the conversion and the order of the analyses.
    EXPECT_EQ(calls[0].inputs[0].index(), 0u) << "the links analysis first";
    EXPECT_EQ(calls[0].inputs[1].index(), 1u);
}

TEST_F(StaticHostTest, RunAnalysesErrorsLeaveEveryReferenceBack) {
    Arr m = host.model(model);
    Arr command = host.construct(CompileCommandClass, {&m});
    Arr deadCommand = host.construct(CompileCommandClass, {&m});
    // Killing the element leaves the host array in place, which gives a handle of the right class
    // with nothing alive behind it.
    lattix::test::kill(host.element(deadCommand));
    Arr trace = host.construct(TraceAnalysisClass, {&m});
    Arr deadTrace = host.construct(TraceAnalysisClass, {&m});
    lattix::test::kill(host.element(deadTrace));
    Arr define = host.construct("tavro.internal.clang.Define", {&m});
    Arr number = host.number(1);
    Arr commandThenDefine = host.objects({&command, &define});
    Arr traceThenCommand = host.objects({&trace, &command});
    lattix::ModelElement const commandElement = host.element(command);
    lattix::ModelElement const traceElement = host.element(trace);
    // Both counts are taken after all the arrays exist, so references held by those arrays are
    // part of the baseline, and a difference later can only come from the calls under test.
    std::int32_t const commandRefs = lattix::test::refCount(commandElement);
    std::int32_t const traceRefs = lattix::test::refCount(traceElement);

    // Puts the hooks back in their starting state, which also clears the recorded calls, so each
    // case that uses it begins with a service count of zero.
    auto builtIn = [] { tooling::resetService(); };
    // One failing call. The service function runs just before it and sets up the hooks; id and
    // args are the error the script should see.
    struct Case {
        char const* what;
        Arr const* commands;
        Arr const* analyses;
        std::function<void()> service;
        char const* id;
        std::vector<std::string> args;
    };
    // Entries without a live element are refused before the service is asked.
    char const* const handle = "Hostlang:class:InvalidHandle";
    // Both mixed arrays start with a valid element. A conversion that had taken a reference to it
    // before meeting the wrong one would show up in the counts below. The last two cases have
    // valid arrays and fail later, at the service.
    Case const cases[] = {
        {"another class's object among the commands",
         &commandThenDefine,
         &trace,
         builtIn,
         handle,
         {}},
        {"a compile command among the analyses", &command, &traceThenCommand, builtIn, handle, {}},
        {"a number for the commands", &number, &trace, builtIn, handle, {}},
        {"a number for the analyses", &command, &number, builtIn, handle, {}},
        {"a dead command", &deadCommand, &trace, builtIn, handle, {}},
        {"a dead analysis", &command, &deadTrace, builtIn, handle, {}},
        {"no service",
         &command,
         &trace,
         [] { tooling::useNoService(); },
         "Tavro:FE:ClangUnavailable",
         {}},
        {"the tooling fails",
         &command,
         &trace,
         [] {
             // The message holds a two-byte UTF-8 character, and the same bytes are expected back
             // as the error's argument, so a lossy conversion on the way to the host would fail
             // the case.
             tooling::useScriptedService()->failAnalyze(
                 std::make_exception_ptr(tavro::tooling::LLVMException("bad \xc3\xa9 input")));
         },
         "Tavro:FE:LLVMException",
         {"bad \xc3\xa9 input"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        c.service();
        Caught const got = caught([&] {
            host.call(AnalysisClass, "runAnalyses", {c.commands, c.analyses});
        });
        EXPECT_EQ(got.id, c.id);
        EXPECT_EQ(got.args, c.args);
        // Only the refused handles are held to this: one error call to the host and no request for
        // the service. The two service cases get past the conversion, so these checks do not apply
        // to them.
        if (got.id == handle) {
            EXPECT_EQ(got.hxCalls, 1u) << "through the host's error path";
            EXPECT_EQ(tooling::recordedCalls().getServiceCalls, 0u);
        }
        // The baseline is not taken again between cases, so a reference leaked by one case also
        // fails those after it.
        EXPECT_EQ(lattix::test::refCount(commandElement), commandRefs);
        EXPECT_EQ(lattix::test::refCount(traceElement), traceRefs);
        // Holds for the failing tooling as well: an analysis that was accepted and sent to the
        // service still has no output when the service throws.
        EXPECT_FALSE(tic::TraceAnalysis(traceElement)->getOutput()) << "no output stored";
    }
}

TEST_F(StaticHostTest, RunAnalysesRefusesAnArrayOfAnotherClassBeforeReadingItsElements) {
    Arr m = host.model(model);
    Arr command = host.construct(CompileCommandClass, {&m});
    Arr trace = host.construct(TraceAnalysisClass, {&m});
    // Millions of numbers: converting each to a handle first took seconds.
    Arr numbers(api::hxCreateNumericMatrix(1, 3'000'000, api::hxDOUBLE_CLASS, 0));
    Arr text = host.text(u"a.c");
    // Reading an element of an enumeration array makes a host object for it, which the
    // array keeps: one array for each row.
    Arr zeros(api::hxCreateNumericMatrix(1, 1'000'000, api::hxINT32_CLASS, 0));
    auto languages = [&] {
        return Arr(obCreateBuiltinBasedArrayFromUnderlyingArray(
            objsys::internal::makeInterned(LanguageStandardClass), zeros.get()));
    };
    Arr languagesForCommands = languages();
    Arr languagesForAnalyses = languages();
    Arr define = host.construct("tavro.internal.clang.Define", {&m});
    // Here the wrong class comes first, and in the next array it comes second. Both must be
    // refused, so looking at just the first element would not be enough.
    Arr defineThenCommand = host.objects({&define, &command});
    Arr commandThenTrace = host.objects({&command, &trace});
    struct Case {
        char const* what;
        Arr const* commands;
        Arr const* analyses;
    };
    Case const cases[] = {
        {"numbers for the commands", &numbers, &trace},
        {"numbers for the analyses", &command, &numbers},
        {"text for the analyses", &command, &text},
        {"enumeration values for the commands", &languagesForCommands, &trace},
        {"enumeration values for the analyses", &command, &languagesForAnalyses},
        {"an array of defines for the commands", &defineThenCommand, &trace},
        {"an array of commands for the analyses", &command, &commandThenTrace},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken again for each case, just before the call, so views that exist for other reasons
        // do not count against it.
        std::size_t const views = objsys::test::liveViewCount();
        auto const start = std::chrono::steady_clock::now();
        Caught const got = caught([&] {
            host.call(AnalysisClass, "runAnalyses", {c.commands, c.analyses});
        });
        // For the 3,000,000 numbers this limit allows about 167 ns an element, so making a handle
        // for each one would overrun it. The enumeration arrays are smaller, and for them the view
        // count is the sharper check.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_EQ(got.id, "Hostlang:class:InvalidHandle");
        EXPECT_EQ(got.hxCalls, 1u);
        EXPECT_EQ(objsys::test::liveViewCount(), views) << "no element read";
        EXPECT_EQ(tooling::recordedCalls().getServiceCalls, 0u);
    }
}

// Follows one output through its life: unset, stored by a first run, replaced by a second, and
// finally released by its host object.
TEST_F(StaticHostTest, OutputsStoredByRunAnalysesAreNewHostObjects) {
    Arr m = host.model(model);
    Arr init = host.structure({{"SrcFile", host.text(u"a.c")}});
    Arr command = host.construct(CompileCommandClass, {&m, &init});
    Arr links = host.construct(LinksAnalysisClass, {&m});
    host.call(LinksAnalysisClass, "createIntoInput", {&links});
    Arr trace = host.construct(TraceAnalysisClass, {&m});
    Arr analyses = host.objects({&links, &trace});
    for (auto const& [object, child] :
         {std::pair{&links, LinksOutputClass}, std::pair{&trace, TraceOutputClass}}) {
        SCOPED_TRACE(child);
        // The copy keeps the array beyond the temporary Result it is read from. Before any run
        // Output is an empty array that already has the output class, so a script can ask for its
        // class without a special case.
        Arr unset = host.get(*object, "Output").array(0).copy();
        EXPECT_EQ(host.classOf(unset), child);
        EXPECT_TRUE(api::hxIsEmpty(unset.get()));
    }

    host.call(AnalysisClass, "runAnalyses", {&command, &analyses}, 0);
    Arr firstLinks = host.get(links, "Output").array(0).copy();
    Arr firstTrace = host.get(trace, "Output").array(0).copy();
    EXPECT_EQ(host.classOf(firstLinks), LinksOutputClass);
    EXPECT_EQ(host.classOf(firstTrace), TraceOutputClass);
    // Reading the property again must give the same host object, not a second wrapper around the
    // same element.
    EXPECT_TRUE(host.same(host.get(links, "Output").array(0), firstLinks)) << "read twice";
    // A direct handle to the first output, so the element can still be examined once the analysis
    // no longer holds it.
    lattix::ModelElement const firstOutput = host.element(firstLinks);

    host.call(AnalysisClass, "runAnalyses", {&command, &analyses}, 0);
    Arr secondLinks = host.get(links, "Output").array(0).copy();
    Arr secondTrace = host.get(trace, "Output").array(0).copy();
    EXPECT_FALSE(host.same(secondLinks, firstLinks)) << "a new output, a new host object";
    EXPECT_FALSE(host.same(secondTrace, firstTrace));
    // The host object must stand for the very element the analysis now owns, not for a copy of it.
    EXPECT_EQ(host.element(secondLinks),
              lattix::ModelElement(tic::LinksAnalysis(host.element(links))->getOutput()));
    // The element is out of its container but still alive, because this handle and the first host
    // object both refer to it.
    EXPECT_FALSE(lattix::test::containerOf(firstOutput)) << "the old output is uncontained";

    // Counted after the second run, so the drop of exactly one comes from clearing firstLinks and
    // not from the analysis letting go of the old output.
    std::int32_t const held = lattix::test::refCount(firstOutput);
    firstLinks = Arr();
    EXPECT_EQ(lattix::test::refCount(firstOutput), held - 1)
        << "the binding's reference goes with the host object";
}

TEST_F(StaticHostTest, RunFormatCollectsTheFileSet) {
    Arr name = host.text(u"a.c");
    // The length is passed because a literal read up to its terminator would stop at the NUL: b.c
    // is 3 characters, the NUL 1 and tail 4, which makes 8.
    Arr withNul = Arr(hx::test::makeCharArray(std::u16string(u"b.c\0tail", 8)));
    Arr number = host.number(2);
    struct Case {
        char const* what;
        Arr input;
        std::vector<std::u16string> passed;
    };
    std::vector<Case> cases;
    cases.push_back({"string vector", host.strings({u"x.c", u"y.c"}), {u"x.c", u"y.c"}});
    cases.push_back({"empty string vector", host.strings({}, 1), {}});
    cases.push_back({"empty cell", host.cell({}), {}});
    cases.push_back({"cell of texts, each whole",
                     host.cell({&name, &withNul}),
                     {u"a.c", std::u16string(u"b.c\0tail", 8)}});
    // Each input must give exactly one format call, the empty ones included, with the names in
    // their original order and at full length.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        tooling::resetService();
        host.call(CodeFormatClass, "runFormat", {&c.input}, 0);
        auto const calls = tooling::recordedCalls().formatCalls;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.passed);
    }

    ClassView const& view = host.describe(CodeFormatClass);
    tooling::resetService();
    // Calls the method through its class information to pass a null array as the input. It relies
    // on runFormat being the last method described for the class.
    host.invokeRaw(*view.methods.back().info, 0, {objsys::OBSValue::fromArray(nullptr)});
    EXPECT_EQ(tooling::recordedCalls().formatCalls, std::vector<std::vector<std::u16string>>{{}})
        << "no input formats an empty list";
}

TEST_F(StaticHostTest, RunFormatRefusesWhatIsNoFileSet) {
    Arr name = host.text(u"a.c");
    Arr number = host.number(2);
    struct Case {
        char const* what;
        Arr input;
        char const* id;
        // Zero-based position of the cell the error should name, or -1 where the whole input is
        // refused and no position is checked.
        int index;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"a name, then a number", host.cell({&name, &number}), "objsys:factory:MustBeString", 1});
    cases.push_back(
        {"an unset cell", host.cell({&name, nullptr}), "objsys:factory:MustBeString", 1});
    cases.push_back({"a numeric matrix", host.number(1), "objsys:factory:MustBeCellArray", -1});
    Arr zeros(api::hxCreateNumericMatrix(1, 1'000'000, api::hxINT32_CLASS, 0));
    cases.push_back({"enumeration values",
                     Arr(obCreateBuiltinBasedArrayFromUnderlyingArray(
                         objsys::internal::makeInterned(LanguageStandardClass), zeros.get())),
                     "objsys:factory:MustBeCellArray", -1});
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        tooling::resetService();
        // Counted before both calls of a case. Most inputs have no views to make, but the
        // enumeration array would gain one for each element read.
        std::size_t const views = objsys::test::liveViewCount();
        EXPECT_EQ(caught([&] { host.call(CodeFormatClass, "runFormat", {&c.input}); }).id, c.id);
        EXPECT_EQ(objsys::test::liveViewCount(), views) << "no element read";

        // Should the host's error functions return, nothing partial is formatted.
        objsys::factory::test::errorsReturn(true);
        // With the host's error function returning, the operation has to stop by itself, and it
        // does so with its own error id. The last recorded host error is still the case's id,
        // which shows that the more precise error was raised first.
        EXPECT_EQ(caught([&] { host.call(CodeFormatClass, "runFormat", {&c.input}); }).id,
                  "lattix:messages:InvalidValue");
        // The switch is shared state, so it is turned off before the next case, whose first call
        // expects the host's error to be thrown.
        objsys::factory::test::errorsReturn(false);
        ASSERT_FALSE(objsys::factory::test::errorCalls().empty());
        EXPECT_EQ(objsys::factory::test::errorCalls().back().id, c.id);
        if (c.index >= 0) {
            EXPECT_EQ(objsys::factory::test::errorCalls().back().index, c.index);
        }
        // The hooks were last reset at the top of the case, so this covers both calls: neither
        // passed even the valid leading name to the formatter.
        EXPECT_TRUE(tooling::recordedCalls().formatCalls.empty());
    }
}

/// A fresh folder, removed afterwards.
struct TempFolder {
    // mkdtemp replaces the six X characters in the pattern with a unique suffix and creates the
    // folder, so parallel runs do not share files.
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hostbind-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    // Runs on each way out of the test, including the early return of a failed ASSERT.
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Takes the length from the array's element count and not from a terminator, so a NUL inside the
// text is kept.
std::u16string textOf(Arr const& array) {
    return std::u16string(api::hxGetChars(array.get()), api::hxGetNumberOfElements(array.get()));
}

// Read in binary mode, so the comparison sees the exact bytes on disk. A file that cannot be
// opened reads as an empty string.
std::string contents(std::filesystem::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(StaticHostTest, TextsHoldingANulAreNeitherAnalysedNorFormattedCutShort) {
    // Were a text cut at its NUL, a.c would be analysed (its links are allowed) or
    // m.c formatted.
    TempFolder folder;
    std::ofstream(folder.path / "a.c") << "int kept = 1;\nint use(void) { return kept; }\n";
    std::ofstream(folder.path / "c.c") << "int other = 2;\nint f(void) { return other; }\n";
    std::string const messy = "int  g( int v ){return v;}\n";
    // Three copies of the same untidy line with different roles: m.c is what a cut name would hit,
    // n.c is the valid name in the string vector, p.c the valid name in the cell.
    for (char const* name : {"m.c", "n.c", "p.c"})
        std::ofstream(folder.path / name) << messy;
    std::string const dir = folder.path.string();
    std::u16string const wideDir = br::i18n::utf8_to_ustring(dir);
    auto file = [&](char const* name) { return br::i18n::utf8_to_ustring(dir + "/" + name); };
    // Built from a count and a character, since a string made from a literal holding just a NUL
    // would be empty.
    std::u16string const nul(1, u'\0');

    Arr m = host.model(model);
    // Makes a compile command from plain texts. Include directories and a define are added only
    // when given, and the value is set on the define after it is created, so a key without a value
    // leaves that property untouched.
    auto command = [&](std::u16string const& src, std::u16string const& workingDir,
                       std::vector<std::u16string> const& includes = {},
                       std::u16string const& key = u"",
                       std::optional<std::u16string> const& value = std::nullopt) {
        std::vector<Host::Field> fields;
        fields.emplace_back("SrcFile", host.text(src));
        fields.emplace_back("WorkingDir", host.text(workingDir));
        if (!includes.empty())
            fields.emplace_back("IncludeDirs", host.strings(includes));
        Arr init = host.structure(std::move(fields));
        Arr made = host.construct(CompileCommandClass, {&m, &init});
        if (!key.empty()) {
            Arr keyInit = host.structure({{"Key", host.text(key)}});
            Result define = host.call(CompileCommandClass, "createIntoDefines", {&made, &keyInit});
            if (value)
                host.set(define.array(0), "Value", host.text(*value));
        }
        return made;
    };
    // Makes a links analysis whose input limits the result to the allowed files.
    auto analysis = [&](std::vector<std::u16string> const& allowed) {
        Arr made = host.construct(LinksAnalysisClass, {&m});
        Arr init = host.structure({{"AllowedFiles", host.strings(allowed)}});
        host.call(LinksAnalysisClass, "createIntoInput", {&made, &init});
        return made;
    };
    struct Read {
        std::u16string links, diags;
        std::uint64_t numLinks = 0, numDiags = 0;
    };
    // Runs the commands against one analysis and reads its output into plain C++ values. The
    // Result stays in a named variable because the array taken from it is used for four more
    // reads.
    auto run = [&](std::vector<Arr const*> const& commands, Arr const& links) {
        Arr list = host.objects(commands);
        host.call(AnalysisClass, "runAnalyses", {&list, &links}, 0);
        Result output = host.get(links, "Output");
        Arr const& out = output.array(0);
        return Read{textOf(host.get(out, "Links").array(0)),
                    textOf(host.get(out, "Diags").array(0)), host.get(out, "NumLinks").u64(0),
                    host.get(out, "NumDiags").u64(0)};
    };

    Arr const good = command(u"c.c", wideDir);
    Arr const links = analysis({file("a.c"), file("c.c")});
    // The reference run, with c.c alone. a.c is allowed but not compiled, so the single link is
    // c.c's; were a.c analysed later by mistake, its own links would change the count and the
    // text.
    Read const alone = run({&good}, links);
    ASSERT_EQ(alone.numLinks, 1u);
    ASSERT_EQ(alone.diags, u"");
    struct Case {
        char const* what;
        Arr command;
        std::string diagnostic;
    };
    // Each case puts a NUL in a different part of the command and expects it shown as a backslash
    // and a zero. A define with key A and value 1, NUL, 2 is reported as A=1\02.
    std::vector<Case> cases;
    cases.push_back({"source file", command(u"a.c" + nul + u"zz", wideDir),
                     "file name holds a NUL character: a.c\\0zz"});
    cases.push_back({"working directory", command(u"a.c", wideDir + nul),
                     "working directory holds a NUL character: " + dir + "\\0"});
    cases.push_back({"include directory", command(u"a.c", wideDir, {u"inc" + nul}),
                     "include directory holds a NUL character: inc\\0"});
    cases.push_back({"define key", command(u"a.c", wideDir, {}, u"A" + nul),
                     "define holds a NUL character: A\\0"});
    cases.push_back({"define value", command(u"a.c", wideDir, {}, u"A", u"1" + nul + u"2"),
                     "define holds a NUL character: A=1\\02"});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The faulty command comes first, so equal links show that it is skipped with one
        // diagnostic and the command after it is still analysed.
        Read const read = run({&c.command, &good}, links);
        EXPECT_EQ(br::i18n::ustring_to_utf8(read.diags), c.diagnostic + "\n");
        EXPECT_EQ(read.numDiags, 1u);
        EXPECT_EQ(read.numLinks, alone.numLinks) << "c.c's links as they were";
        EXPECT_EQ(read.links, alone.links);
    }

    // An allowed file holding a NUL matches no path the service reports.
    Arr const analysed = command(u"a.c", wideDir);
    Arr const cutAllowed = analysis({file("a.c") + nul + u"zz"});
    Read const read = run({&analysed}, cutAllowed);
    EXPECT_EQ(read.numLinks, 0u);
    EXPECT_EQ(read.diags, u"");
    std::string const empty = "{\"" + dir + "/a.c\\u0000zz\":[]}";
    EXPECT_EQ(br::i18n::ustring_to_utf8(read.links),
              "{\"Anchors\":" + empty + ",\"References\":" + empty + ",\"Traces\":" + empty + "}");

    // runFormat: the other names are formatted, the one holding a NUL is not.
    Arr const vector = host.strings({file("m.c") + nul + u"zz", file("n.c")});
    Arr const cutName = host.text(file("m.c") + nul);
    Arr const otherName = host.text(file("p.c"));
    Arr const cell = host.cell({&cutName, &otherName});
    // The cut name sits beside a valid one in both input forms, and m.c is compared after each, so
    // a failure names the form that caused it.
    for (Arr const* names : {&vector, &cell}) {
        SCOPED_TRACE(names == &vector ? "string vector" : "cell");
        host.call(CodeFormatClass, "runFormat", {names}, 0);
        EXPECT_EQ(contents(folder.path / "m.c"), messy);
    }
    std::string const tidy = "int g(int v) { return v; }\n";
    // n.c is named only in the string vector and p.c only in the cell, so these two checks show
    // that each form went on to format its valid name.
    EXPECT_EQ(contents(folder.path / "n.c"), tidy);
    EXPECT_EQ(contents(folder.path / "p.c"), tidy);
}

TEST_F(StaticHostTest, IsClangToolingAvailableIsOneLogicalOutput) {
    // Asks for no outputs and still gets one, the value a script sees when it calls the function
    // as a plain statement.
    Result r = host.call("tavro.internal.clang.Utils", "isClangToolingAvailable", {}, 0);
    EXPECT_EQ(r.nOut, 1);
    EXPECT_TRUE(r.logical(0));
    tooling::useNoService();
    ClassView const& view = host.describe("tavro.internal.clang.Utils");
    // Calls the method directly with no output cells and no service; the returned count must still
    // be one.
    Result none = host.invokeRaw(*view.methods.back().info, 0, {}, true);
    EXPECT_EQ(none.nOut, 1) << "one output even without output cells";
    EXPECT_FALSE(host.call("tavro.internal.clang.Utils", "isClangToolingAvailable", {}).logical(0));
}

TEST_F(StaticHostTest, AnalysisIsAbstractWithoutConstructor) {
    ClassView const& view = host.describe(AnalysisClass);
    EXPECT_TRUE(view.info->isAbstract());
    EXPECT_EQ(view.constructor, nullptr);
    std::vector<std::string> methods;
    for (auto const& m : view.methods)
        methods.push_back(m.name);
    EXPECT_EQ(methods, (std::vector<std::string>{"StaticMetaClass", "runAnalyses"}));
    // Index 1 is runAnalyses in the list just compared, so a change in that order also moves what
    // these checks look at.
    EXPECT_TRUE(view.methods[1].info->isStatic());
    // The second input is declared with the abstract class, which is what lets a links and a trace
    // analysis share one array in a single call.
    EXPECT_EQ(view.methods[1].inputs,
              (std::vector<std::string>{"tavro.internal.clang.CompileCommand", AnalysisClass}));
    Result meta = host.call(AnalysisClass, "StaticMetaClass", {});
    EXPECT_EQ(meta.nOut, 1);
    // Compares the implementation pointers, so a meta class that merely looks the same, or one
    // belonging to a derived analysis, would not pass.
    EXPECT_EQ(host.element(meta.array(0)).getImpl(),
              static_cast<lattix::ModelElement::Impl*>(tic::Analysis::metaClass().getImpl()))
        << "Analysis's own meta class";
}

} // namespace
} // namespace tavro::hosttest

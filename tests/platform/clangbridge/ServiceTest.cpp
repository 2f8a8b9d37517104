#include "tavro/tooling/ClangBridgeProvider.hpp"
#include "tavro/tooling/LLVMException.hpp"
#include "tavro/tooling/test/ScriptedService.hpp"
#include "tavro/tooling/test/ServiceHooks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <type_traits>

#include <unistd.h>

namespace {

using namespace tavro::tooling;
namespace hooks = tavro::tooling::test;
namespace fs = std::filesystem;

// A handler for std::exception does not catch LLVMException, so callers need a separate catch
// clause for it.
static_assert(!std::is_base_of_v<std::exception, LLVMException>);
static_assert(std::is_polymorphic_v<ClangBridgeService>);

// The repeated include folder and the two defines, one without a value and one with an empty
// value, are there so that a lossy copy of a command would show up when the log is compared.
CompileCommand command(std::u16string src, std::u16string dir = u"") {
    return CompileCommand(std::move(src), std::move(dir), LanguageStandard::CXX17, {u"inc", u"inc"},
                          {Define(u"A"), Define(u"B", u"")});
}

std::vector<VariantAnalysisInput> linksThenTrace() {
    return {LinksAnalysis::Input{}, TraceAnalysis::Input{}};
}

std::shared_ptr<ClangBridgeService> service() {
    auto result = ClangBridgeProvider::getService();
    // Rejects both an empty result and a null pointer inside it, so a missing service fails the
    // test with a message instead of crashing it.
    if (!result || !*result)
        throw std::logic_error("no service");
    return *result;
}

// Reduces each output to its place in the variant: 0 for links, 1 for trace. Comparing the lists
// checks number, kind and order at once.
std::vector<std::size_t> indices(std::vector<VariantAnalysisOutput> const& outputs) {
    std::vector<std::size_t> result;
    for (auto const& output : outputs)
        result.push_back(output.index());
    return result;
}

class ClangBridgeServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks::resetService();
        m_dir = fs::temp_directory_path() /
                ("clangbridge-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        // The one source that exists in the folder; names such as gone.c are left absent on
        // purpose. The temporary stream has written and closed the file when the statement ends.
        std::ofstream(m_dir / "present.c") << "int x;\n";
    }
    void TearDown() override {
        hooks::resetService();
        fs::remove_all(m_dir);
    }
    std::u16string dir() const { return m_dir.u16string(); }
    std::u16string present() const { return (m_dir / "present.c").u16string(); }

    fs::path m_dir;
};

// --- The built-in answers of an unscripted scripted service ------------------------------

std::shared_ptr<ClangBridgeService> builtIn() {
    // Returns the service just installed with nothing scripted on it, so callers get its own
    // default answers without going through the provider.
    return hooks::useScriptedService();
}

TEST_F(ClangBridgeServiceTest, BuiltInAnswersOneOutputPerInputWithMissingSourcesReported) {
    std::vector<CompileCommand> const commands{
        command(present()),           // absolute, present
        command(u"present.c", dir()), // relative to its working directory
        command(u"gone.c", dir()),
        command(u"present.c"), // relative to the process, not to the fixture
        command(u""),
    };
    std::vector<VariantAnalysisInput> const inputs{TraceAnalysis::Input{}, LinksAnalysis::Input{},
                                                   TraceAnalysis::Input{}};
    auto const outputs = builtIn()->analyze(commands, inputs);
    // Outputs follow the inputs one to one and in order: trace, links, trace gives 1, 0, 1. The
    // same kind may be asked for twice.
    ASSERT_EQ(indices(outputs), (std::vector<std::size_t>{1, 0, 1}));

    auto const& links = std::get<LinksAnalysis::Output>(outputs[1]);
    EXPECT_TRUE(links.links.getNavLinks().getAllSinks().empty());
    EXPECT_TRUE(links.traceLinks.getLinks().empty());
    // Five commands give three reports, in command order. Each shows the source as the command
    // spelled it, not resolved against its directory. The fourth command has no directory, so the
    // test relies on there being no present.c where the process runs.
    std::vector<Diagnostic> const expected{Diagnostic(0, u"file not found: gone.c"),
                                           Diagnostic(0, u"file not found: present.c"),
                                           Diagnostic(0, u"file not found: ")};
    EXPECT_EQ(links.diagnostics.getDiagnostics(), expected);

    auto const& trace = std::get<TraceAnalysis::Output>(outputs[0]);
    EXPECT_EQ(trace.diagnostics.getDiagnostics(), expected);
    ASSERT_EQ(trace.locations.size(), 4u); // the two "present.c" collapse
    // Missing sources get an entry too, so a lookup by source name succeeds for each command even
    // though there are no locations in it.
    for (auto const& name :
         {present(), std::u16string(u"present.c"), std::u16string(u"gone.c"), std::u16string()}) {
        ASSERT_EQ(trace.locations.count(name), 1u);
        EXPECT_TRUE(trace.locations.at(name).empty());
    }
}

TEST_F(ClangBridgeServiceTest, BuiltInAnswersNoInputsWithNoOutputs) {
    // With no inputs there is no output that could carry the missing file's diagnostic, so it is
    // not reported.
    EXPECT_TRUE(builtIn()->analyze({command(u"gone.c")}, {}).empty());
    // Having no commands does not shorten the answer: there is still one output per input.
    EXPECT_EQ(indices(builtIn()->analyze({}, linksThenTrace())), (std::vector<std::size_t>{0, 1}));
}

TEST_F(ClangBridgeServiceTest, BuiltInFormatReportsMissingFilesAndLeavesFilesAsTheyAre) {
    fs::create_directories(m_dir / "sub");
    DiagnosticResults const result =
        builtIn()->formatFiles({present(), (m_dir / "gone.c").u16string(),
                                (m_dir / "sub").u16string(), std::u16string(u"\xd800.c")});
    ASSERT_EQ(result.getDiagnostics().size(), 3u);
    EXPECT_EQ(result.getDiagnostics()[0].getText(), u"file not found: " + dir() + u"/gone.c");
    EXPECT_EQ(result.getDiagnostics()[1].getText(), u"file not found: " + dir() + u"/sub");
    EXPECT_EQ(result.getDiagnostics()[2].getText(), u"file not found: \xd800.c");

    std::ifstream in(m_dir / "present.c");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "int x;\n");
}

// --- The default service -----------------------------------------------------------------

#ifdef TAVRO_REAL_CLANG
TEST_F(ClangBridgeServiceTest, DefaultServiceIsANewRealServiceOwnedByTheCaller) {
    auto result = ClangBridgeProvider::getService();
    ASSERT_TRUE(result);
    ASSERT_NE(*result, nullptr);
    EXPECT_EQ(result->use_count(), 1);
    EXPECT_NE(ClangBridgeProvider::getService()->get(), result->get());
    // It parses: an error of the source comes back as clang's diagnostic.
    std::ofstream(m_dir / "bad.c") << "int x = ;\n";
    auto outputs = (*result)->analyze({command((m_dir / "bad.c").u16string())}, linksThenTrace());
    ASSERT_EQ(indices(outputs), (std::vector<std::size_t>{0, 1}));
    auto const& diags = std::get<LinksAnalysis::Output>(outputs[0]).diagnostics.getDiagnostics();
    ASSERT_EQ(diags.size(), 1u);
    EXPECT_EQ(diags[0].getPhase(), 1);
    EXPECT_EQ(diags[0].getText(),
              (m_dir / "bad.c").u16string() + u":1:9: error: expected expression");
}
#else
TEST_F(ClangBridgeServiceTest, WithoutClangThereIsNoDefaultService) {
    EXPECT_FALSE(ClangBridgeProvider::getService());
}
#endif

// --- Provider hooks ----------------------------------------------------------------------

TEST_F(ClangBridgeServiceTest, NoServiceGivesAnEmptyResultUntilReset) {
    hooks::useNoService();
    // Asked twice to show that the hook lasts beyond the first call.
    EXPECT_FALSE(ClangBridgeProvider::getService());
    EXPECT_FALSE(ClangBridgeProvider::getService());
    hooks::resetService();
#ifdef TAVRO_REAL_CLANG
    EXPECT_TRUE(ClangBridgeProvider::getService());
#endif
}

TEST_F(ClangBridgeServiceTest, GetServiceThrowsTheGivenException) {
    // The message holds two bytes above ASCII, to check that it comes through the hook byte for
    // byte.
    hooks::failGetService(std::make_exception_ptr(LLVMException("no \xc3\xa9 tooling")));
    try {
        ClangBridgeProvider::getService();
        // Reached only when nothing was thrown; without it the test would pass in that case.
        FAIL() << "no exception";
    } catch (LLVMException const& e) {
        EXPECT_EQ(e.getMessage(), "no \xc3\xa9 tooling");
    }
    hooks::failGetService(std::make_exception_ptr(std::runtime_error("down")));
    EXPECT_THROW(ClangBridgeProvider::getService(), std::runtime_error);
    // Calls that end in an exception are counted as well, one for each of the two failures so far.
    EXPECT_EQ(hooks::recordedCalls().getServiceCalls, 2u);

    // A null exception is refused, and the refusal leaves the earlier hook in place, as the next
    // line shows.
    EXPECT_THROW(hooks::failGetService(nullptr), std::invalid_argument);
    EXPECT_THROW(ClangBridgeProvider::getService(), std::runtime_error); // still failing
}

TEST_F(ClangBridgeServiceTest, ScriptedServiceIsTheSameOnEveryCallAndDroppedOnReset) {
    auto scripted = hooks::useScriptedService();
    EXPECT_EQ(service().get(), scripted.get());
    EXPECT_EQ(service().get(), scripted.get());
    // The copies returned by service() were temporaries and are gone by now, so they do not add to
    // the count.
    EXPECT_EQ(scripted.use_count(), 2); // the test and the hooks
    hooks::resetService();
    EXPECT_EQ(scripted.use_count(), 1);
#ifdef TAVRO_REAL_CLANG
    // scripted still holds the old object, so the new service cannot have been given the same
    // address.
    EXPECT_NE(service().get(), scripted.get());
#endif
}

// --- Scripted answers --------------------------------------------------------------------

TEST_F(ClangBridgeServiceTest, ScriptedOutputsComeBackWhateverTheInputs) {
    auto scripted = hooks::useScriptedService();
    TraceAnalysis::Output trace;
    trace.locations[u"a.c"][{3, 4}] = CodeLocation{1, 2, 3, 4, 5, 6};
    scripted->setOutputs({trace});
    auto outputs = service()->analyze({}, linksThenTrace());
    // Two inputs but a single output: the script alone decides number and kind, and nothing is
    // matched against the request.
    ASSERT_EQ(indices(outputs), (std::vector<std::size_t>{1}));
    EXPECT_EQ(std::get<TraceAnalysis::Output>(outputs[0]).locations.at(u"a.c").at({3, 4}),
              (CodeLocation{1, 2, 3, 4, 5, 6}));

    scripted->setOutputs({LinksAnalysis::Output{}, LinksAnalysis::Output{}, trace});
    EXPECT_EQ(indices(service()->analyze({}, {})), (std::vector<std::size_t>{0, 0, 1}));
}

TEST_F(ClangBridgeServiceTest, ScriptedFunctionsSeeTheArgumentsAndAnswer) {
    auto scripted = hooks::useScriptedService();
    scripted->setAnalyze([](std::vector<CompileCommand> const& commands,
                            std::vector<VariantAnalysisInput> const& inputs) {
        std::vector<VariantAnalysisOutput> outputs;
        // Answers with one links output per input, even for the trace input, and puts the index
        // and the matching source into it. at(i) throws if there are fewer commands than inputs.
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            LinksAnalysis::Output out;
            out.diagnostics.add(Diagnostic(static_cast<int>(i), commands.at(i).getSrcFile()));
            outputs.emplace_back(std::move(out));
        }
        return outputs;
    });
    scripted->setFormat([](std::vector<std::u16string> const& files) {
        DiagnosticResults result;
        for (auto const& f : files)
            result.add(Diagnostic(2, u"formatted " + f));
        return result;
    });

    auto outputs = service()->analyze({command(u"a.c"), command(u"b.c")}, linksThenTrace());
    ASSERT_EQ(outputs.size(), 2u);
    // The second output carries index 1 and the second command's source, which shows that both
    // arguments reached the function in order.
    EXPECT_EQ(std::get<LinksAnalysis::Output>(outputs[1]).diagnostics.getDiagnostics(),
              (std::vector<Diagnostic>{Diagnostic(1, u"b.c")}));
    EXPECT_EQ(service()->formatFiles({u"x.c"}).getDiagnosticsAsString(), u"formatted x.c\n");

    DiagnosticResults fixed;
    fixed.add(Diagnostic(1, u"fixed"));
    // A fixed result takes over from the function set above and is returned even for an empty list
    // of files.
    scripted->setFormatResult(fixed);
    EXPECT_EQ(service()->formatFiles({}).getDiagnostics(), fixed.getDiagnostics());
}

TEST_F(ClangBridgeServiceTest, UnscriptedServiceAnswersLikeTheBuiltInOne) {
    auto scripted = hooks::useScriptedService();
    auto outputs = scripted->analyze({command(u"gone.c", dir())}, linksThenTrace());
    ASSERT_EQ(indices(outputs), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(std::get<LinksAnalysis::Output>(outputs[0]).diagnostics.getDiagnosticsAsString(),
              u"file not found: gone.c\n");
    EXPECT_EQ(scripted->formatFiles({present()}).getDiagnostics().size(), 0u);
}

TEST_F(ClangBridgeServiceTest, ScriptedFailuresThrowTheGivenExceptionAfterLogging) {
    auto scripted = hooks::useScriptedService();
    // Outputs are scripted before the failure to show that the failure goes first while it is set.
    // They are not lost: the last line of the test gets them back.
    scripted->setOutputs({LinksAnalysis::Output{}});
    scripted->failAnalyze(std::make_exception_ptr(LLVMException("analyze: bad")));
    scripted->failFormat(std::make_exception_ptr(std::out_of_range("format: bad")));

    try {
        service()->analyze({command(u"a.c")}, linksThenTrace());
        FAIL() << "no exception";
    } catch (LLVMException const& e) {
        EXPECT_EQ(e.getMessage(), "analyze: bad");
    }
    EXPECT_THROW(service()->formatFiles({u"a.c"}), std::out_of_range);

    // Setting a failure again replaces the previous one, so the next call throws this exception
    // and no longer std::out_of_range.
    scripted->failFormat(std::make_exception_ptr(LLVMException("format: llvm")));
    try {
        service()->formatFiles({u"b.c"});
        FAIL() << "no exception";
    } catch (LLVMException const& e) {
        EXPECT_EQ(e.getMessage(), "format: llvm");
    }
    scripted->failAnalyze(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_THROW(service()->analyze({}, {}), std::bad_alloc);

    auto const log = hooks::recordedCalls();
    // Both analyze calls threw, yet both are in the log: a call is recorded before its failure is
    // raised.
    EXPECT_EQ(log.analyzeCalls.size(), 2u);
    EXPECT_EQ(log.formatCalls, (std::vector<std::vector<std::u16string>>{{u"a.c"}, {u"b.c"}}));

    // Null clears the failure here, unlike in failGetService, which rejects it. The size of one
    // comes from the outputs scripted at the start.
    scripted->failAnalyze(nullptr);
    EXPECT_EQ(service()->analyze({}, {}).size(), 1u);
}

// --- The call log ------------------------------------------------------------------------

TEST_F(ClangBridgeServiceTest, LogRecordsWhatEveryServiceReceivedUntilReset) {
    // The first two commands are equal, so a log that dropped duplicates would fail the
    // comparison.
    std::vector<CompileCommand> const commands{command(u"a.c", u"/w"), command(u"a.c", u"/w"),
                                               command(u"b.c")};
#ifdef TAVRO_REAL_CLANG
    service()->analyze(commands, linksThenTrace()); // the real service
    // Four requests reach the provider: one for the real service, one each for the scripted
    // analyze and format calls, and one that finds no service. Without clang the first analyze
    // goes straight to the scripted object, which leaves three.
    std::size_t const getServiceCalls = 4;
#else
    std::size_t const getServiceCalls = 3;
#endif
    auto scripted = hooks::useScriptedService();
#ifndef TAVRO_REAL_CLANG
    scripted->analyze(commands, linksThenTrace());
#endif
    // From here analyze returns nothing, which must not affect what is logged about its arguments.
    scripted->setOutputs({});
    service()->analyze({}, {TraceAnalysis::Input{}});
    service()->formatFiles({u"x.c", u"x.c", u""});
    hooks::useNoService();
    // A request that finds no service is counted too, and switching hooks has not cleared the
    // earlier entries.
    ClangBridgeProvider::getService();

    auto log = hooks::recordedCalls();
    EXPECT_EQ(log.getServiceCalls, getServiceCalls);
    ASSERT_EQ(log.analyzeCalls.size(), 2u);
    // Compares whole commands, so order, repeats and all compared parts must have survived.
    EXPECT_EQ(log.analyzeCalls[0].commands, commands);
    EXPECT_EQ(log.analyzeCalls[0].commands[0].getDefines(),
              (std::vector<Define>{Define(u"A"), Define(u"B", u"")}));
    ASSERT_EQ(log.analyzeCalls[0].inputs.size(), 2u);
    EXPECT_EQ(log.analyzeCalls[0].inputs[0].index(), 0u);
    EXPECT_EQ(log.analyzeCalls[0].inputs[1].index(), 1u);
    EXPECT_TRUE(log.analyzeCalls[1].commands.empty());
    ASSERT_EQ(log.analyzeCalls[1].inputs.size(), 1u);
    EXPECT_EQ(log.analyzeCalls[1].inputs[0].index(), 1u);
    EXPECT_EQ(log.formatCalls, (std::vector<std::vector<std::u16string>>{{u"x.c", u"x.c", u""}}));

    hooks::resetService();
    // log is a copy taken before the reset, so it has to be fetched again to see the cleared
    // state.
    log = hooks::recordedCalls();
    EXPECT_EQ(log.getServiceCalls, 0u);
    EXPECT_TRUE(log.analyzeCalls.empty());
    EXPECT_TRUE(log.formatCalls.empty());
}

} // namespace

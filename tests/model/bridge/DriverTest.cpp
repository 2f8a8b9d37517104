// The static entry points: the order of their steps, what reaches the service, and how
// each failure leaves them.

#include "tests/model/bridge/BridgeSupport.hpp"

#include "tavro/internal/clang/CodeFormat.hpp"
#include "tavro/internal/clang/Utils.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"

#include <tavro/tooling/LLVMException.hpp>

#include <stdexcept>
#include <variant>

namespace bridgetest {
namespace {

using tooling::test::recordedCalls;

class DriverTest : public BridgeTest {
public:
    // The include directories hold inc twice, around another entry, so a conversion that sorts
    // them or drops duplicates would be noticed.
    CompileCommand commandWith(std::u16string const& src) {
        CompileCommand const c = CompileCommand::create(model, boost::uuids::uuid());
        c->setSrcFile(src);
        c->setWorkingDir(u"/w");
        c->setLanguage(LanguageStandard::GNU_CXX14);
        c->getIncludeDirsMutable().push_back(u"inc");
        c->getIncludeDirsMutable().push_back(u"/usr/inc");
        c->getIncludeDirsMutable().push_back(u"inc");
        return c;
    }
    // Appends to the command's own list, so the order of the calls is the order of the defines,
    // and the same key may be added again.
    Define defineWith(CompileCommand const& c, std::u16string const& key,
                      boost::optional<std::u16string> const& value) {
        Define const d = Define::create(model, boost::uuids::uuid());
        d->setKey(key);
        d->setValue(value);
        c->getDefinesMutable().push_back(d);
        return d;
    }
};

TEST_F(DriverTest, HandsConvertedCommandsAndOneInputPerAnalysisToOneAnalyzeCall) {
    CompileCommand const c = commandWith(u"a.c");
    defineWith(c, u"A", boost::none);
    defineWith(c, u"B", std::u16string(u"1"));
    defineWith(c, u"A", boost::none);
    TraceAnalysis const trace = traceAnalysis();
    // The trace analysis goes first although its variant index is the higher one. The inputs must
    // then come out as 1, 0, which shows that they follow the list of analyses and not the order
    // of the alternatives.
    LinksAnalysis const links = linksAnalysis({});
    // Outputs are matched by position, so they are scripted in the same order as the analyses
    // below.
    service->setOutputs({traceOutput(), linksOutput()});

    Analysis::runAnalyses({c}, {trace, links});

    tooling::test::CallLog const log = recordedCalls();
    EXPECT_EQ(log.getServiceCalls, 1u);
    ASSERT_EQ(log.analyzeCalls.size(), 1u);
    tooling::test::AnalyzeCall const& call = log.analyzeCalls[0];
    // The expected command keeps the repeated include directory and the repeated define A, and the
    // working directory is passed along without being joined to the relative paths.
    std::vector<tooling::CompileCommand> const expected{tooling::CompileCommand(
        u"a.c", u"/w", tooling::LanguageStandard::GNU_CXX14, {u"inc", u"/usr/inc", u"inc"},
        {tooling::Define(u"A"), tooling::Define(u"B", u"1"), tooling::Define(u"A")})};
    EXPECT_EQ(call.commands, expected);
    ASSERT_EQ(call.inputs.size(), 2u);
    EXPECT_EQ(call.inputs[0].index(), 1u);
    EXPECT_EQ(call.inputs[1].index(), 0u);
    EXPECT_TRUE(trace->hasOutput());
    EXPECT_TRUE(links->hasOutput());
}

TEST_F(DriverTest, NoServiceIsClangUnavailableAlsoForNoAnalyses) {
    tooling::test::useNoService();
    // With zero analyses there would be nothing to run, yet the missing service is still reported.
    for (std::size_t analyses : {0u, 1u}) {
        std::vector<Analysis> list;
        if (analyses)
            list.push_back(traceAnalysis());
        expectMessage([&] { Analysis::runAnalyses({commandWith(u"a.c")}, list); }, TAVRO_FE,
                      "ClangUnavailable", {});
    }
    // Read before the availability query below, so the count covers just the two runs of the loop.
    EXPECT_EQ(recordedCalls().getServiceCalls, 2u);
    EXPECT_FALSE(Utils::isClangToolingAvailable());
}

TEST_F(DriverTest, NoAnalysesStillCallsAnalyzeWithNoInputs) {
    Analysis::runAnalyses({}, {});
    ASSERT_EQ(recordedCalls().analyzeCalls.size(), 1u);
    EXPECT_TRUE(recordedCalls().analyzeCalls[0].inputs.empty());
    EXPECT_TRUE(Utils::isClangToolingAvailable());
}

TEST_F(DriverTest, ConversionErrorComesBeforeTheServiceIsAsked) {
    CompileCommand const c = commandWith(u"a.c");
    makeProxy(c, "cc");
    // Both failures are now possible at once. Getting CannotModifyProxy and no ClangUnavailable
    // shows that the commands are converted before the service is looked up.
    tooling::test::useNoService();
    expectMessage([&] { Analysis::runAnalyses({c}, {traceAnalysis()}); }, LATTIX_MESSAGES,
                  "CannotModifyProxy", {});
    EXPECT_EQ(recordedCalls().getServiceCalls, 0u);
}

TEST_F(DriverTest, AnEmptyHandleIsRefusedBeforeTheServiceIsAsked) {
    expectMessage(
        [&] {
            // The valid trace analysis in front must not be enough to get the service asked; the
            // whole list is checked first.
            Analysis::runAnalyses({}, {traceAnalysis(), Analysis()});
        },
        LATTIX_MESSAGES, "InvalidValue", {});
    expectMessage([&] { Analysis::runAnalyses({CompileCommand()}, {}); }, LATTIX_MESSAGES,
                  "InvalidValue", {});
    expectMessage([] { toClangDefine(Define()); }, LATTIX_MESSAGES, "InvalidValue", {});
    EXPECT_EQ(recordedCalls().getServiceCalls, 0u);
}

TEST_F(DriverTest, UnusableHandlesAndLinksWithoutLiveInputAreRefusedBeforeAnythingHappens) {
    TraceAnalysis const first = traceAnalysis();
    service->setOutputs({traceOutput()});
    // Gives the first analysis a stored output, so that a refused run which had already begun to
    // store would be seen as a changed handle.
    Analysis::runAnalyses({}, {first});
    TraceOutput const before = first->getOutput();

    // Destroys the element in a committed transaction and returns the old handle, which is then
    // not empty but refers to an element that is gone.
    auto const destroyed = [this](auto const& element) {
        lattix::Transaction tx = model->beginTransaction(false);
        element->destroy();
        tx.commit();
        return element;
    };
    CompileCommand const deadCommand = destroyed(commandWith(u"dead.c"));
    TraceAnalysis const deadTrace = destroyed(traceAnalysis());
    LinksAnalysis const deadLinks = destroyed(linksAnalysis({}));
    LinksAnalysis const noInput = LinksAnalysis::create(model, boost::uuids::uuid());
    LinksAnalysis const deadInput = linksAnalysis({});
    // Here the analysis stays and its input is what goes away, so a check of the analysis handle
    // alone would not catch it.
    lattix::test::kill(deadInput->getInput());
    struct Case {
        char const* name;
        std::vector<CompileCommand> commands;
        std::vector<Analysis> analyses;
    };
    // The bad handle comes last in its list, behind a usable one. Code that checked and worked
    // element by element would therefore have done part of the work before it met the bad one.
    std::vector<Case> const cases{
        {"empty command", {commandWith(u"a.c"), CompileCommand()}, {first}},
        {"destroyed command", {commandWith(u"a.c"), deadCommand}, {first}},
        {"empty analysis", {}, {first, Analysis()}},
        {"destroyed trace analysis", {}, {first, deadTrace}},
        {"destroyed links analysis", {}, {first, deadLinks}},
        {"links analysis without input", {}, {first, noInput}},
        {"links analysis whose input is gone", {}, {first, deadInput}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The run above has already asked for the service, so the count is compared with its value
        // before the call and not with zero.
        std::size_t const serviceCalls = recordedCalls().getServiceCalls;
        // Scripts usable outputs, so that a run which was not refused would really replace the
        // output of the first analysis.
        service->setOutputs({traceOutput(), linksOutput()});
        // Building the cases changed the model as well; clearing the journal here leaves the
        // changes of the refused run alone to be checked.
        lattix::test::Journal::clear();
        expectMessage([&] { Analysis::runAnalyses(c.commands, c.analyses); }, LATTIX_MESSAGES,
                      "InvalidValue", {});
        EXPECT_EQ(recordedCalls().getServiceCalls, serviceCalls);
        EXPECT_EQ(first->getOutput(), before);
        EXPECT_TRUE(changes().empty());
    }
}

TEST_F(DriverTest, ToolingFailureBecomesLLVMExceptionOthersPassUnchanged) {
    TraceAnalysis const trace = traceAnalysis();
    // The message holds a two-byte UTF-8 character, which must arrive intact as the argument of
    // the model message.
    service->failAnalyze(std::make_exception_ptr(tooling::LLVMException("bad \xc3\xa9 input")));
    expectMessage([&] { Analysis::runAnalyses({}, {trace}); }, TAVRO_FE, "LLVMException",
                  {"bad \xc3\xa9 input"});

    // An exception that is not the tooling's own keeps its type and is not wrapped.
    service->failAnalyze(std::make_exception_ptr(std::out_of_range("range")));
    EXPECT_THROW(Analysis::runAnalyses({}, {trace}), std::out_of_range);

    // Now the lookup of the service fails, not the work done by it. Neither entry point translates
    // that, and this includes runFormat, which does convert failures of the format call itself.
    tooling::test::failGetService(std::make_exception_ptr(std::length_error("provider")));
    EXPECT_THROW(Analysis::runAnalyses({}, {trace}), std::length_error);
    EXPECT_THROW(CodeFormat::runFormat({u"a.c"}), std::length_error);
    EXPECT_FALSE(trace->hasOutput());
}

TEST_F(DriverTest, OutputsGoToAnalysesByPositionFewerOrMore) {
    TraceAnalysis const first = traceAnalysis();
    TraceAnalysis const second = traceAnalysis();
    tooling::TraceAnalysis::Output one;
    one.diagnostics = diagnostics({{0, u"one"}});
    tooling::TraceAnalysis::Output two;
    two.diagnostics = diagnostics({{0, u"two"}});

    // One output for two analyses: the first receives it, and the second is left without an output
    // and without an error.
    service->setOutputs({traceOutput(one)});
    Analysis::runAnalyses({}, {first, second});
    EXPECT_EQ(first->getOutput()->getDiags(), u"one\n");
    EXPECT_FALSE(second->hasOutput());

    // The same analysis twice: the second output replaces the first.
    service->setOutputs({traceOutput(one), traceOutput(two)});
    Analysis::runAnalyses({}, {second, second});
    EXPECT_EQ(second->getOutput()->getDiags(), u"two\n");

    // A surplus output is handed to nobody.
    service->setOutputs({traceOutput(two), traceOutput(one), linksOutput()});
    // Position 0 holds the text two, so it replaces the text one stored earlier. The links output
    // at position 2 would not fit a trace analysis, but it raises nothing because no analysis
    // stands at that position.
    Analysis::runAnalyses({}, {first});
    EXPECT_EQ(first->getOutput()->getDiags(), u"two\n");
}

TEST_F(DriverTest, FailingStoreStopsTheLoopEarlierOutputsStay) {
    TraceAnalysis const first = traceAnalysis();
    LinksAnalysis const wrong = linksAnalysis({});
    TraceAnalysis const last = traceAnalysis();
    // All three outputs are trace outputs, so the links analysis in the middle gets the wrong
    // alternative. The exception leaves the loop there: what was stored at position 0 is not
    // rolled back, and position 2 is not reached although its output would have fitted.
    service->setOutputs({traceOutput(), traceOutput(), traceOutput()});
    EXPECT_THROW(Analysis::runAnalyses({}, {first, wrong, last}), std::bad_variant_access);
    EXPECT_TRUE(first->hasOutput());
    EXPECT_FALSE(wrong->hasOutput());
    EXPECT_FALSE(last->hasOutput());
}

TEST_F(DriverTest, FormatPassesTheFilesAndHidesEveryFailure) {
    CodeFormat::runFormat({u"b.c", u"a.c"});
    ASSERT_EQ(recordedCalls().formatCalls.size(), 1u);
    // The files reach the service in the order given, not sorted.
    EXPECT_EQ(recordedCalls().formatCalls[0], (std::vector<std::u16string>{u"b.c", u"a.c"}));

    using Plain = bedrock::core::except::detail::AnonymousInternalException<std::exception>;
    using WithText = bedrock::core::except::detail::AnonymousInternalException<std::runtime_error>;

    service->failFormat(std::make_exception_ptr(tooling::LLVMException("no style")));
    // Written as try and catch because the carried text has to be read, not just the type.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        CodeFormat::runFormat({u"a.c"});
        ADD_FAILURE() << "nothing raised";
    } catch (WithText const& e) {
        EXPECT_EQ(e.ToUstringImpl(), u"no style");
    }

    // Only the tooling exception is expected to carry its text on; another standard exception ends
    // up in the plain form.
    service->failFormat(std::make_exception_ptr(std::invalid_argument("x")));
    EXPECT_THROW(CodeFormat::runFormat({u"a.c"}), Plain);
    // A thrown int does not derive from std::exception, so this passes only if the code also
    // handles exceptions of unknown type.
    service->failFormat(std::make_exception_ptr(42));
    EXPECT_THROW(CodeFormat::runFormat({u"a.c"}), Plain);

    // A missing service gives the plain form here, whereas runAnalyses reports it as
    // ClangUnavailable.
    tooling::test::useNoService();
    EXPECT_THROW(CodeFormat::runFormat({u"a.c"}), Plain);
}

} // namespace
} // namespace bridgetest

// The static model operations through the host: runAnalyses, runFormat and
// isClangToolingAvailable, and the abstract Analysis class.

#include "tests/hostbind/Fixture.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <gtest/gtest.h>
#include <hx/test/Arrays.hpp>
#include <lattix/Model.hpp>
#include <lattix/test/Hooks.hpp>
#include <objsys/ClassInfo.hpp>
#include <objsys/MethodInfo.hpp>
#include <objsys/factory/test/Hooks.hpp>
#include <tavro/tooling/test/ServiceHooks.hpp>

namespace tavro::hosttest {
namespace {

namespace h = tavro::internal::clang::hostif;
namespace tooling = tavro::tooling::test;

std::string const AnalysisClass = "tavro.internal.clang.Analysis";
std::string const CodeFormatClass = "tavro.internal.clang.CodeFormat";

class StaticHostTest : public HostFixture {
protected:
    void SetUp() override {
        tooling::resetService();
        registerClasses({&h::registerAnalysisWrapper, &h::registerCodeFormatWrapper,
                         &h::registerCompileCommandWrapper, &h::registerDefineWrapper,
                         &h::registerLinksAnalysisWrapper, &h::registerLinksInputWrapper,
                         &h::registerLinksOutputWrapper, &h::registerLocationMapWrapper,
                         &h::registerTraceAnalysisWrapper, &h::registerTraceOutputWrapper,
                         &h::registerUtilsWrapper});
    }
    void TearDown() override {
        tooling::resetService();
        HostFixture::TearDown();
    }

    lattix::Model model = lattix::Model::create(u"script");
};

TEST_F(StaticHostTest, RunAnalysesPassesBothListsInLinearOrder) {
    Arr m = host.model(model);
    Arr none = host.empty();
    EXPECT_EQ(host.call(AnalysisClass, "runAnalyses", {&none, &none}, 1).nOut, 0);
    ASSERT_EQ(tooling::recordedCalls().analyzeCalls.size(), 1u);
    EXPECT_TRUE(tooling::recordedCalls().analyzeCalls[0].commands.empty());

    std::vector<Arr> commands;
    for (char16_t const* file : {u"a.c", u"b.c", u"c.c", u"d.c"}) {
        Arr init = host.structure({{"SrcFile", host.text(file)}});
        commands.push_back(host.construct("tavro.internal.clang.CompileCommand", {&m, &init}));
    }
    Arr grid = host.objects({&commands[0], &commands[1], &commands[2], &commands[3]}, 2);
    Arr links = host.construct("tavro.internal.clang.LinksAnalysis", {&m});
    host.call("tavro.internal.clang.LinksAnalysis", "createIntoInput", {&links});
    Arr trace = host.construct("tavro.internal.clang.TraceAnalysis", {&m});
    Arr analyses = host.objects({&links, &trace});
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
    EXPECT_EQ(calls[0].inputs.size(), 2u);
}

TEST_F(StaticHostTest, ServiceErrorsPassWithEveryReferenceBack) {
    Arr m = host.model(model);
    Arr command = host.construct("tavro.internal.clang.CompileCommand", {&m});
    Arr trace = host.construct("tavro.internal.clang.TraceAnalysis", {&m});
    lattix::ModelElement const commandElement = host.element(command);
    lattix::ModelElement const traceElement = host.element(trace);
    std::int32_t const commandRefs = lattix::test::refCount(commandElement);
    std::int32_t const traceRefs = lattix::test::refCount(traceElement);
    tooling::useNoService();
    Caught c = caught([&] { host.call(AnalysisClass, "runAnalyses", {&command, &trace}); });
    EXPECT_EQ(c.id, "Tavro:FE:ClangUnavailable");
    EXPECT_EQ(lattix::test::refCount(commandElement), commandRefs);
    EXPECT_EQ(lattix::test::refCount(traceElement), traceRefs);
}

TEST_F(StaticHostTest, RunAnalysesRefusesAForeignEntryBeforeTheServiceIsAsked) {
    Arr m = host.model(model);
    Arr command = host.construct("tavro.internal.clang.CompileCommand", {&m});
    Arr define = host.construct("tavro.internal.clang.Define", {&m});
    Arr mixed = host.objects({&command, &define});
    Arr none = host.empty();
    tooling::resetService();
    Caught c = caught([&] { host.call(AnalysisClass, "runAnalyses", {&mixed, &none}); });
    EXPECT_EQ(c.id, "Hostlang:class:InvalidHandle");
    EXPECT_EQ(c.hxCalls, 1u);
    EXPECT_EQ(tooling::recordedCalls().getServiceCalls, 0u);
}

TEST_F(StaticHostTest, RunFormatCollectsTheFileSet) {
    Arr name = host.text(u"a.c");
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
    cases.push_back({"cell of texts, cut at a 0", host.cell({&name, &withNul}), {u"a.c", u"b.c"}});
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
    host.invokeRaw(*view.methods.back().info, 0, {objsys::OBSValue::fromArray(nullptr)});
    EXPECT_EQ(tooling::recordedCalls().formatCalls, std::vector<std::vector<std::u16string>>{{}})
        << "no input formats an empty list";
}

TEST_F(StaticHostTest, RunFormatRefusesWhatIsNoFileSet) {
    Arr name = host.text(u"a.c");
    Arr number = host.number(2);
    Arr nameThenNumber = host.cell({&name, &number});
    Arr matrix = host.number(1);
    tooling::resetService();
    EXPECT_EQ(caught([&] { host.call(CodeFormatClass, "runFormat", {&nameThenNumber}); }).id,
              "objsys:factory:MustBeString");
    EXPECT_EQ(caught([&] { host.call(CodeFormatClass, "runFormat", {&matrix}); }).id,
              "objsys:factory:MustBeCellArray");

    // Should the host's error functions return, nothing partial is formatted.
    objsys::factory::test::errorsReturn(true);
    EXPECT_EQ(caught([&] { host.call(CodeFormatClass, "runFormat", {&nameThenNumber}); }).id,
              "lattix:messages:InvalidValue");
    ASSERT_FALSE(objsys::factory::test::errorCalls().empty());
    EXPECT_EQ(objsys::factory::test::errorCalls().back().id, "objsys:factory:MustBeString");
    EXPECT_EQ(objsys::factory::test::errorCalls().back().index, 1);
    objsys::factory::test::errorsReturn(false);
    EXPECT_TRUE(tooling::recordedCalls().formatCalls.empty());
}

TEST_F(StaticHostTest, IsClangToolingAvailableIsOneLogicalOutput) {
    Result r = host.call("tavro.internal.clang.Utils", "isClangToolingAvailable", {}, 0);
    EXPECT_EQ(r.nOut, 1);
    EXPECT_TRUE(r.logical(0));
    tooling::useNoService();
    ClassView const& view = host.describe("tavro.internal.clang.Utils");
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
    EXPECT_TRUE(view.methods[1].info->isStatic());
    EXPECT_EQ(view.methods[1].inputs,
              (std::vector<std::string>{"tavro.internal.clang.CompileCommand", AnalysisClass}));
    EXPECT_EQ(host.call(AnalysisClass, "StaticMetaClass", {}).nOut, 1);
}

} // namespace
} // namespace tavro::hosttest

// Many threads, each with a model of its own: builders with children, setters,
// collections, reflection, analyses and model teardown at the same time; and readers of
// one element. Built and run under ThreadSanitizer in CI as well as in the plain suites.

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/Model.hpp>
#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <tavro/tooling/ClangBridgeProvider.hpp>
#include <tavro/tooling/test/ScriptedService.hpp>
#include <tavro/tooling/test/ServiceHooks.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tavro::internal::clang;
namespace tooling = tavro::tooling;

constexpr int THREADS = 8;
constexpr int ROUNDS = 12;
// Defines that come from the builder. Each round adds two more, so a command has 5 when it is
// analysed.
constexpr int DEFINES = 3;

MetaPackageClangbridge_lattix& mp() {
    return *MetaPackageClangbridge_lattix::getInstance();
}

/// Runs `body(thread)` on THREADS threads that start together; collects their failures.
std::vector<std::string>
runTogether(std::function<void(int, std::vector<std::string>&)> const& body) {
    // A starting gate: each thread counts itself in and then spins until the count reaches 0. It
    // opens only if all THREADS threads start, so the loop below must launch exactly that many.
    std::atomic<int> waiting{THREADS};
    // Sized up front and never resized while the threads run. Each thread writes only to its own
    // entry, so no lock is needed.
    std::vector<std::vector<std::string>> failures(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            // An exception that leaves a thread's function ends the whole process, so it is turned
            // into a failure text here.
            try {
                body(t, failures[t]);
            } catch (std::exception const& e) {
                failures[t].push_back(std::string("thread threw: ") + e.what());
            }
        });
    // Joining comes before the failures are read, and before the locals that the threads use by
    // reference go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> all;
    for (auto const& f : failures)
        all.insert(all.end(), f.begin(), f.end());
    return all;
}

// Notes a failure as text instead of asserting, so that the main thread can assert on the
// collected list after the join.
void expect(bool ok, std::string const& what, std::vector<std::string>& failures) {
    if (!ok)
        failures.push_back(what);
}

// Widens each char by itself, which is right for the ASCII names used here.
std::u16string text(std::string const& s) {
    return std::u16string(s.begin(), s.end());
}

/// Per input, an output that depends on the commands: a trace maps (line, 1) to an
/// aligned range for each line number up to the command's define count; a links output
/// has one anchor in each command's file with one reference to it per define.
std::vector<tooling::VariantAnalysisOutput>
answer(std::vector<tooling::CompileCommand> const& commands,
       std::vector<tooling::VariantAnalysisInput> const& inputs) {
    // Works only on its arguments and locals, so several threads can call it at the same time.
    std::vector<tooling::VariantAnalysisOutput> outputs;
    for (tooling::VariantAnalysisInput const& input : inputs) {
        // Index 1 stands for a trace and index 0 for links, in the inputs as in the outputs, and
        // the outputs keep the order of the inputs.
        if (input.index() == 1) {
            tooling::TraceAnalysis::Output trace;
            for (tooling::CompileCommand const& c : commands) {
                auto& map = trace.locations[c.getSrcFile()];
                for (std::uint64_t line = 1; line <= c.getDefines().size(); ++line)
                    map[tooling::UnalignedCodeLocation{line, 1}] =
                        tooling::CodeLocation{line * 10, line * 10 + 3, line, 1, line, 4};
            }
            outputs.emplace_back(std::in_place_index<1>, std::move(trace));
        } else {
            tooling::LinksAnalysis::Output links;
            for (tooling::CompileCommand const& c : commands) {
                // The end offset is inclusive: 0 to 2 covers the three characters of "abc". The
                // one-character references start at offset 10, clear of the anchor, and each has
                // an offset of its own, so 5 defines give 5 links.
                tooling::SourceRange const sink({c.getSrcFile(), 0}, {c.getSrcFile(), 2}, u"abc");
                links.links.getNavLinks().addSink(sink);
                for (std::uint64_t k = 0; k < c.getDefines().size(); ++k)
                    links.links.getNavLinks().add(tooling::SourceRange({c.getSrcFile(), 10 + k},
                                                                       {c.getSrcFile(), 10 + k},
                                                                       u"x"),
                                                  sink);
            }
            // One diagnostic per links output, however many commands there are, which is the 1
            // that workInOwnModel checks.
            links.diagnostics.add(tooling::Diagnostic(1, u"note"));
            outputs.emplace_back(std::in_place_index<0>, std::move(links));
        }
    }
    return outputs;
}

/// One thread's work in its own model, checking each result as it goes.
void workInOwnModel(int thread, std::vector<std::string>& failures) {
    lattix::Model const model = lattix::Model::create(u"thread" + text(std::to_string(thread)));
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();
    lattix::meta::Property const& definesProperty =
        mp().tavro_internal_clang_CompileCommand_Defines;
    lattix::meta::Property const& srcFileProperty =
        mp().tavro_internal_clang_CompileCommand_SrcFile;

    // Declared after the model, so these handles are released before the thread's own model
    // handle.
    std::vector<CompileCommand> kept;
    for (int round = 0; round < ROUNDS; ++round) {
        // Differs for each thread and round, such as /t3/f7.c, so a result that ended up with the
        // wrong thread or round fails the file checks below.
        std::u16string const file =
            text("/t" + std::to_string(thread) + "/f" + std::to_string(round) + ".c");

        // A builder with child builders.
        CompileCommand::Builder builder(model);
        builder.setSrcFile(file).setWorkingDir(u"/w").setLanguage(LanguageStandard::C11);
        for (int k = 0; k < DEFINES; ++k) {
            auto child = std::make_unique<Define::Builder>();
            child->setKey(text("K" + std::to_string(k)));
            // The key is set through the Define builder first; the pointer is then moved into one
            // of the base type, which is what setOrAdd is given.
            std::unique_ptr<lattix::ModelElement::Builder> generic(std::move(child));
            builder.setOrAdd(definesProperty, generic);
        }
        CompileCommand const command(builder.create(nil));
        expect(command->getDefines().size() == DEFINES, "defines from the builder", failures);

        // Setters and collections.
        command->setWorkingDir(u"/w" + text(std::to_string(round)));
        command->getIncludeDirsMutable().push_back(u"inc");
        Define const extra = Define::create(model, nil);
        extra->setKey(u"EXTRA");
        extra->setValue(std::u16string(u"1"));
        command->getDefinesMutable().push_back(extra);
        Define::Builder defineBuilder(model);
        defineBuilder.setKey(u"INTO");
        command->createIntoDefines(Define::BuilderWrapper(defineBuilder), nil);
        expect(command->getDefines().size() == DEFINES + 2, "defines after the appends", failures);
        // Positions count from 0: the builder's defines take 0 to 2, EXTRA stands at 3 and INTO at
        // 4.
        expect(command->getDefines().getValues()[DEFINES]->getKey() == u"EXTRA", "appended define",
               failures);

        // Reflection and boxing.
        lattix::Value const v =
            command->getPropertyValue(srcFileProperty, lattix::ModelElement::Impl::PUBLIC_ACCESS);
        expect(v.getValue<std::u16string>() == file, "reflected source file", failures);

        // Analyses stored through builders.
        LinksAnalysis const links = LinksAnalysis::create(model, nil);
        LinksInput const input = LinksInput::create(model, nil);
        input->getAllowedFilesMutable().push_back(file);
        links->setInput(input);
        TraceAnalysis const trace = TraceAnalysis::create(model, nil);
        // Both analyses go through a single call, which the scripted test counts as one recorded
        // call per round.
        Analysis::runAnalyses({command}, {links, trace});

        LinksOutput const linksOut = links->getOutput();
        // answer makes one link per define, and the command has 3 from the builder plus EXTRA and
        // INTO.
        expect(linksOut && linksOut->getNumLinks() == DEFINES + 2, "links counted", failures);
        expect(linksOut && linksOut->getNumDiags() == 1, "diagnostics counted", failures);
        TraceOutput const traceOut = trace->getOutput();
        expect(traceOut && traceOut->getLocationMapByFile().size() == 1, "one location map",
               failures);
        if (traceOut) {
            for (auto const& entry : traceOut->getLocationMapByFile()) {
                expect(entry.first == file, "location map's file", failures);
                // One position per define, so 5 here as well.
                expect(entry.second->getLocationMap().values().size() == DEFINES + 2, "positions",
                       failures);
            }
        }

        // Half the rounds are destroyed at once, the rest go with the model.
        if (round % 2 == 0) {
            // Destroyed by itself while the command still lives, to see that the command's
            // collection shrinks from 5 to 4.
            extra->destroy();
            expect(command->getDefines().size() == DEFINES + 1, "define destroyed", failures);
            trace->destroy();
            links->destroy();
            command->destroy();
        } else {
            // The analyses of this round are not destroyed either; only their handles go, and the
            // elements stay in the model.
            kept.push_back(command);
        }
    }
    // The odd rounds, 1 to 11, keep their commands, which makes 6.
    expect(kept.size() == ROUNDS / 2, "kept commands", failures);
}

class ThreadsTest : public ::testing::Test {
public:
    // Resetting before and after each test keeps a scripted service from reaching the next one;
    // the test of the default service depends on that.
    void SetUp() override { tooling::test::resetService(); }
    void TearDown() override { tooling::test::resetService(); }
};

// Shows a race on first use only if nothing earlier in the process has asked for the instance, so
// unlike the tests below it must not call mp() before the threads start.
TEST_F(ThreadsTest, TheFirstUseOfTheMetaPackageMayComeFromManyThreads) {
    std::vector<MetaPackageClangbridge_lattix*> seen(THREADS);
    std::vector<std::string> const failures = runTogether([&](int t, std::vector<std::string>& f) {
        seen[t] = MetaPackageClangbridge_lattix::getInstance();
        expect(CompileCommand::metaClass()->getName() == u"CompileCommand", "meta class", f);
        expect(bool(lattix::meta::MetaRegistry::getInstance().getType(
                   u"tavro.internal.clang.LocationMap")),
               "registry lookup", f);
        // Handles of the shared metamodel and of its model, copied and dropped.
        for (int i = 0; i < 200; ++i) {
            // Copies of these handles refer to objects shared by all threads, so copying and
            // dropping them exercises the shared state from 8 threads at once.
            lattix::meta::Class const copy = LocationMap::metaClass();
            lattix::Model const registryModel = copy->getModel();
            expect(bool(registryModel), "the registry's model", f);
        }
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
    // One address in all slots shows that the threads did not each get an instance of their own.
    for (auto* instance : seen)
        EXPECT_EQ(instance, seen[0]);
}

TEST_F(ThreadsTest, ReadersOfOneElementAgreeOnTheViewsMadeOnFirstUse) {
    lattix::Model const model = lattix::Model::create(u"shared");
    CompileCommand const command = CompileCommand::create(model, boost::uuids::nil_uuid());
    std::vector<void const*> defines(THREADS), includeDirs(THREADS);
    // No getter is called on the command before this point. A call on the main thread would
    // already make the views, and the threads would no longer compete to create them.
    std::vector<std::string> const failures = runTogether([&](int t, std::vector<std::string>&) {
        defines[t] = command->getDefines().getGenericInterface();
        includeDirs[t] = command->getIncludeDirs().getGenericInterface();
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
    for (int t = 0; t < THREADS; ++t) {
        // Compares addresses: each thread must have been given the very view that the element
        // still returns, not one that was replaced afterwards.
        EXPECT_EQ(defines[t], command->getDefines().getGenericInterface());
        EXPECT_EQ(includeDirs[t], command->getIncludeDirs().getGenericInterface());
    }
}

TEST_F(ThreadsTest, ModelsOfTheirOwnWorkWithTheScriptedService) {
    mp();
    // The function is installed before the threads start, so they only use the service and do not
    // change it.
    tooling::test::useScriptedService()->setAnalyze(answer);
    EXPECT_EQ(runTogether(workInOwnModel), std::vector<std::string>{});
    // One call per thread and round: 8 times 12 makes 96.
    EXPECT_EQ(tooling::test::recordedCalls().analyzeCalls.size(), std::size_t(THREADS * ROUNDS));
}

TEST_F(ThreadsTest, ModelsOfTheirOwnWorkWithTheDefaultService) {
    // Without a service there is nothing to analyse with, so the test is skipped and does not
    // fail.
    if (!tooling::ClangBridgeProvider::getService())
        GTEST_SKIP() << "built without clang";
    // Gets the metamodel ready on the main thread, so that this test is about the models and the
    // service and not about first use.
    mp();
    // The default service finds none of the files: no links, no positions, one
    // diagnostic per command.
    std::vector<std::string> const failures =
        runTogether([](int thread, std::vector<std::string>& f) {
            // The models share a name, but each thread creates its own and shares no element with
            // the others.
            lattix::Model const model = lattix::Model::create(u"builtin");
            for (int round = 0; round < ROUNDS; ++round) {
                CompileCommand const command =
                    CompileCommand::create(model, boost::uuids::nil_uuid());
                command->setSrcFile(text("/nonexistent/t" + std::to_string(thread) + ".c"));
                TraceAnalysis const trace = TraceAnalysis::create(model, boost::uuids::nil_uuid());
                Analysis::runAnalyses({command}, {trace});
                TraceOutput const out = trace->getOutput();
                // A file that cannot be found still gets its map, so the size is 1 although the
                // map holds no positions.
                expect(out && out->getLocationMapByFile().size() == 1, "one map per file", f);
                expect(out && !out->getDiags().empty(), "file not found", f);
            }
        });
    EXPECT_EQ(failures, std::vector<std::string>{});
}

} // namespace

// The analysis driver and the links document: storing a links output of 3,000 entries,
// and runAnalyses over 1, 100 and 10,000 analyses against calling the service's analyze
// with the same records. The scripted service answers with a fixed output of 3,000
// entries in all, shared out among the analyses.

#include "bench/Goals.hpp"

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/model/bridge/Conversions.hpp"

#include <lattix/Model.hpp>
#include <tavro/tooling/ClangBridgeProvider.hpp>
#include <tavro/tooling/test/ScriptedService.hpp>
#include <tavro/tooling/test/ServiceHooks.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace clang = tavro::internal::clang;
namespace tooling = tavro::tooling;

// Total over a whole batch, not per analysis, so the amount of output stays the same while the
// number of analyses changes from 1 to 10,000.
constexpr std::size_t kEntries = 3000;
constexpr int kFiles = 20;

// Widens char by char, which is right only because the text is plain ASCII.
std::u16string fileName(int i) {
    std::string const s = "/src/project/module" + std::to_string(i) + ".cpp";
    return std::u16string(s.begin(), s.end());
}

std::u16string text(std::size_t i) {
    std::string const s = "symbol_" + std::to_string(i);
    return std::u16string(s.begin(), s.end());
}

// Ranges of different i never overlap: each starts at 10 * i and ends 7 further on. For i = 43
// that is module3.cpp, offsets 430 to 437.
tooling::SourceRange range(std::size_t i) {
    std::u16string const file = fileName(static_cast<int>(i % kFiles));
    return tooling::SourceRange(tooling::SourceLocation(file, 10 * i),
                                tooling::SourceLocation(file, 10 * i + 7), text(i));
}

/// `entries` document entries: in turn an anchor, a reference to it and a trace link.
tooling::VariantAnalysisOutput linksOutput(std::size_t first, std::size_t entries) {
    tooling::LinksAnalysis::Output out;
    tooling::NavLinks& nav = out.links.getNavLinks();
    // Kept across iterations so that a reference can name the anchor added just before it: entry 4
    // refers to range(3). A slice that starts at i % 3 == 1 has the default-constructed range here
    // for its first reference.
    tooling::SourceRange anchor;
    for (std::size_t i = first; i < first + entries; ++i) {
        switch (i % 3) {
        case 0:
            anchor = range(i);
            nav.addSink(anchor);
            break;
        case 1:
            nav.add(range(i), anchor);
            break;
        default:
            out.traceLinks.add(tooling::TraceLink(range(i), u"script", i, i % 100));
        }
    }
    // Index 0 is the links alternative of the variant; the trace alternative is index 1.
    return tooling::VariantAnalysisOutput(std::in_place_index<0>, std::move(out));
}

struct World {
    World() : model(lattix::Model::create(u"bench")) {
        // The returned instance is not needed, only that it exists before the benchmarks run.
        clang::MetaPackageClangbridge_lattix::getInstance();
        commands.push_back(clang::CompileCommand::create(model, {}));
    }

    // Makes a new analysis with an input of its own on each call. The allowed files are the same
    // kFiles names that range() cycles through, so no entry lies in a file outside the list.
    clang::LinksAnalysis analysis() {
        clang::LinksAnalysis const a = clang::LinksAnalysis::create(model, {});
        clang::LinksInput const in = clang::LinksInput::create(model, {});
        for (int f = 0; f < kFiles; ++f)
            in->getAllowedFilesMutable().push_back(fileName(f));
        a->setInput(in);
        return a;
    }

    lattix::Model model;
    std::vector<clang::CompileCommand> commands;
};

// Built on the first call and never deleted, so the model and its handles are not torn down during
// static destruction.
World& world() {
    static World* w = new World;
    return *w;
}

/// n analyses and their outputs, kEntries entries in all.
struct Batch {
    explicit Batch(std::size_t n) {
        // Index of the next entry to hand out. The outputs get consecutive slices, so together
        // they cover entries 0 to 2999 once.
        std::size_t given = 0;
        for (std::size_t i = 0; i < n; ++i) {
            analyses.push_back(clang::Analysis(world().analysis().getImpl()));
            // The remainder goes to the first analyses, one entry each, which makes the shares add
            // up to kEntries. With n = 100 each gets 30; with n = 10,000 the first 3,000 get 1 and
            // the other 7,000 an empty output.
            std::size_t const share = kEntries / n + (i < kEntries % n ? 1 : 0);
            outputs.push_back(linksOutput(given, share));
            given += share;
        }
        // Needed only by BM_ServiceAnalyze, since runAnalyses takes the analyses themselves.
        // Converting here keeps the work out of the timed loops.
        for (clang::Analysis const& a : analyses)
            inputs.push_back(a->toVariantInput());
    }
    std::vector<clang::Analysis> analyses;
    std::vector<tooling::VariantAnalysisOutput> outputs;
    std::vector<tooling::VariantAnalysisInput> inputs;
};

/// A fresh scripted service (its call log empty) answering with the batch's outputs.
void script(Batch const& batch) {
    tooling::test::resetService();
    tooling::test::useScriptedService()->setOutputs(batch.outputs);
}

void BM_LinksDocument(benchmark::State& state) {
    // One analysis takes the output in every iteration, so from the second one on the store
    // replaces an earlier result. Items are entries: the goal of 2000 ns per item allows 6 ms for
    // the document of 3,000.
    clang::LinksAnalysis const a = world().analysis();
    tooling::VariantAnalysisOutput const output = linksOutput(0, kEntries);
    for (auto _ : state)
        a->fromVariantOutput(output);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// Items are analyses here, not entries, and BM_ServiceAnalyze counts the same way; main subtracts
// the two times per item.
void BM_RunAnalyses(benchmark::State& state) {
    Batch const batch(static_cast<std::size_t>(state.range(0)));
    std::vector<clang::CompileCommand> const& commands = world().commands;
    for (auto _ : state) {
        state.PauseTiming();
        script(batch);
        state.ResumeTiming();
        clang::Analysis::runAnalyses(commands, batch.analyses);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// The service alone, given the records runAnalyses gives it.
void BM_ServiceAnalyze(benchmark::State& state) {
    Batch const batch(static_cast<std::size_t>(state.range(0)));
    // Converted once before the loop, so the conversion is not part of the service's own time.
    std::vector<tooling::CompileCommand> const commands =
        clang::toClangCompileCommands(world().commands);
    for (auto _ : state) {
        state.PauseTiming();
        script(batch);
        state.ResumeTiming();
        // Looking up the service is timed with the call. Dereferencing the result relies on
        // script() having just installed a service.
        auto service = tooling::ClangBridgeProvider::getService();
        benchmark::DoNotOptimize((*service)->analyze(commands, batch.inputs));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_LinksDocument)->Unit(benchmark::kMillisecond);
// The arguments become name suffixes such as BM_RunAnalyses/100. The list in main has to use the
// same numbers, for a name that was not measured is skipped there without a message.
BENCHMARK(BM_RunAnalyses)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceAnalyze)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    world(); // the meta-package and the model exist before any timing
    return bench::run(
        argc, argv, {{"BM_LinksDocument", "", 2000, "links document, per entry of 3000"}}, "",
        [](bench::Collector const& c) {
            std::printf("\nrunAnalyses beyond the service's analyze (%zu entries in all):\n",
                        kEntries);
            for (char const* n : {"1", "100", "10000"}) {
                std::string const run = std::string("BM_RunAnalyses/") + n;
                std::string const alone = std::string("BM_ServiceAnalyze/") + n;
                // A filter may have selected one of the two, and perItem() throws for a name it
                // does not hold.
                if (!c.has(run) || !c.has(alone))
                    continue;
                double const analyses = std::stod(n);
                // A difference of two separate measurements, so noise can make it negative when
                // the driver adds little.
                double const perAnalysis = c.perItem(run) - c.perItem(alone);
                // Spreads the extra time of the whole batch over its entries: 600 ns per analysis
                // at 10,000 analyses is 6 ms, or 2000 ns for each of the 3,000 entries.
                std::printf("  %6s analyses: %10.1f ns per analysis, %8.1f ns per entry\n", n,
                            perAnalysis, perAnalysis * analyses / double(kEntries));
            }
        });
}

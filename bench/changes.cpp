// Changes of model collections, each its own change (outside any transaction) against the
// same changes inside one transaction, at 1,000, 10,000 and 100,000: the cost per change
// should not grow with the collection. Also storing a trace output of 1,000 and 8,000 files
// through the scripted service, per file. The goals are printed at the end of the run.

#include "bench/Goals.hpp"

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/Model.hpp>
#include <tavro/tooling/test/ScriptedService.hpp>
#include <tavro/tooling/test/ServiceHooks.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace clang = tavro::internal::clang;
namespace tooling = tavro::tooling;

// Expects an ASCII prefix, as each char becomes one UTF-16 unit; numbered("D", 7) gives u"D7".
std::u16string numbered(char const* prefix, std::size_t i) {
    std::string const s = prefix + std::to_string(i);
    return std::u16string(s.begin(), s.end());
}

// Built on the first call and shared by all rounds. The benchmarks index it directly with the
// change number, so 100,000 is also the largest size they may be registered with.
std::vector<std::u16string> const& files() {
    static std::vector<std::u16string> const all = [] {
        std::vector<std::u16string> v;
        for (std::size_t i = 0; i < 100000; ++i)
            v.push_back(numbered("/src/project/module/file", i));
        return v;
    }();
    return all;
}

std::vector<clang::CodeLocationPair> const& pairs() {
    static std::vector<clang::CodeLocationPair> const all = [] {
        std::vector<clang::CodeLocationPair> v(100000);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Lines of 80 columns, both counted from 1: i = 79 gives {1, 80}, i = 80 gives {2, 1}
            // and i = 165 gives {3, 6}. No two indices share a location, which the inserts under
            // COLLISION_RAISE depend on.
            v[i].unalignedLocation = {i / 80 + 1, i % 80 + 1};
            v[i].alignedLocation.startOffset = i;
        }
        return v;
    }();
    return all;
}

/// Runs `change(i)` for i < n, each its own change or all in one transaction.
template <class Change>
void changes(lattix::Model const& model, std::size_t n, bool batched, Change const& change) {
    // Stays empty when not batched, and then nothing surrounds the single changes. When batched,
    // both the begin and the commit fall into the caller's timed part and are shared out over the
    // n changes.
    std::optional<lattix::Transaction> transaction;
    if (batched)
        transaction.emplace(model->beginTransaction(false));
    for (std::size_t i = 0; i < n; ++i)
        change(i);
    if (transaction)
        transaction->commit();
}

/// Times the n changes that `prepare(model, n)` gives, in a fresh model per round made and
/// dropped outside the timing.
template <class Prepare> void rounds(benchmark::State& state, bool batched, Prepare prepare) {
    // `prepare` does the untimed setup and returns the callable that makes change i. That callable
    // has to own what it uses, because the locals of `prepare` are gone by the time it runs.
    auto const n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner block ends the life of the change and then of the model while the timer is
            // paused; without it their destruction would be timed.
            lattix::Model const model = lattix::Model::create(u"bench");
            auto const change = prepare(model, n);
            state.ResumeTiming();
            changes(model, n, batched, change);
            state.PauseTiming();
        }
        // The timer must run again when the iteration ends, since the next round, or the end of
        // the loop, pauses it once more.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void AllowedFilesAppend(benchmark::State& state, bool batched) {
    rounds(state, batched, [](lattix::Model const& model, std::size_t) {
        clang::LinksInput const in = clang::LinksInput::create(model, {});
        // Captures the handle by value, so it is still valid after the setup returns. Fetching the
        // mutable collection is part of each timed change.
        return [in](std::size_t i) { in->getAllowedFilesMutable().push_back(files()[i]); };
    });
}

void DefinesAppend(benchmark::State& state, bool batched) {
    rounds(state, batched, [](lattix::Model const& model, std::size_t n) {
        clang::CompileCommand const cc = clang::CompileCommand::create(model, {});
        std::vector<clang::Define> defines;
        // Creates all n defines in one transaction during the setup, whatever `batched` says, so
        // that the timed part only appends them. Capturing by reference is fine here because
        // changes() finishes before `defines` goes out of scope.
        changes(model, n, true, [&](std::size_t i) {
            defines.push_back(clang::Define::create(model, {}));
            defines.back()->setKey(numbered("D", i));
        });
        return [cc, defines](std::size_t i) { cc->getDefinesMutable().push_back(defines[i]); };
    });
}

void LocationMapInsert(benchmark::State& state, bool batched) {
    rounds(state, batched, [](lattix::Model const& model, std::size_t) {
        clang::LocationMap const map = clang::LocationMap::create(model, {});
        return [map](std::size_t i) {
            // The map is new in each round and the locations are distinct, so the collision policy
            // is never put to use.
            map->getLocationMapMutable().insert(pairs()[i], lattix::COLLISION_RAISE);
        };
    });
}

/// A trace output of `count` files, two locations each.
tooling::VariantAnalysisOutput traceOutput(std::size_t count) {
    tooling::TraceAnalysis::Output out;
    for (std::size_t i = 0; i < count; ++i) {
        // Creates the file's entry on first access. The two keys differ, so a file keeps both
        // locations.
        auto& locations = out.locations[files()[i]];
        locations[{1, 2}] = tooling::CodeLocation{12, 0, 0, 0, 0, 0};
        locations[{3, 4}] = tooling::CodeLocation{34, 0, 0, 0, 0, 0};
    }
    // Index 1 selects the trace alternative, matching the TraceAnalysis that TraceStore runs.
    return tooling::VariantAnalysisOutput(std::in_place_index<1>, std::move(out));
}

// Times the whole runAnalyses call, the scripted service's answer included, and counts files as
// items. The output is built once before the loop, while the model, command and analysis are new
// in each round, so no round stores over an earlier result.
void TraceStore(benchmark::State& state) {
    auto const n = static_cast<std::size_t>(state.range(0));
    std::vector<tooling::VariantAnalysisOutput> const outputs{traceOutput(n)};
    for (auto _ : state) {
        state.PauseTiming();
        {
            lattix::Model const model = lattix::Model::create(u"bench");
            std::vector<clang::CompileCommand> const commands{
                clang::CompileCommand::create(model, {})};
            std::vector<clang::Analysis> const analyses{
                clang::Analysis(clang::TraceAnalysis::create(model, {}).getImpl())};
            // Done for every round while the timer is paused, so that each call meets a newly
            // scripted service.
            tooling::test::resetService();
            tooling::test::useScriptedService()->setOutputs(outputs);
            state.ResumeTiming();
            clang::Analysis::runAnalyses(commands, analyses);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// The standard containers alone at the same sizes: how much of the growth with the size is
/// the memory's.
void StdVectorAppend(benchmark::State& state) {
    // Nothing is reserved, so the vector's regrowth is measured too. Unlike in rounds(), the
    // container is destroyed with the timer running, so freeing the strings counts as well;
    // StdMapInsert does the same.
    auto const n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<std::u16string> v;
        for (std::size_t i = 0; i < n; ++i)
            v.push_back(files()[i]);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdMapInsert(benchmark::State& state) {
    auto const n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        // Keyed by the unaligned location with the whole pair as value, so each insert copies the
        // location twice.
        std::map<clang::UnalignedCodeLocation, clang::CodeLocationPair> map;
        for (std::size_t i = 0; i < n; ++i)
            map.emplace(pairs()[i].getUnalignedLocation(), pairs()[i]);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct Case {
    char const* name;
    void (*run)(benchmark::State&, bool);
};
// An entry here is enough to add a case: registerAll() makes an "each/" and a "batched/" benchmark
// of it, and main derives four goals from its name.
constexpr Case kCases[] = {{"AllowedFilesAppend", AllowedFilesAppend},
                           {"DefinesAppend", DefinesAppend},
                           {"LocationMapInsert", LocationMapInsert}};
// Has to list the sizes that registerAll() produces, as main builds benchmark names from them. A
// goal whose name matches no measured case is left out of the report.
constexpr char const* kSizes[] = {"1000", "10000", "100000"};

void registerAll() {
    for (Case const& c : kCases) {
        for (bool const batched : {false, true}) {
            std::string const name = std::string(batched ? "batched/" : "each/") + c.name;
            // `batched` is passed on to the function as its second argument. From 1000 to 100000
            // with multiplier 10 gives the sizes 1000, 10000 and 100000, each added to the name,
            // as in each/DefinesAppend/10000.
            benchmark::RegisterBenchmark(name.c_str(), c.run, batched)
                ->RangeMultiplier(10)
                ->Range(1000, 100000)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (auto* b : {benchmark::RegisterBenchmark("std/VectorAppend", StdVectorAppend),
                    benchmark::RegisterBenchmark("std/MapInsert", StdMapInsert)})
        b->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TraceStore", TraceStore)
        ->Arg(1000)
        ->Arg(8000)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    // Every size in the same kind of heap: glibc keeps a fixed 256 MB above the heap top
    // and never gives it back, so no round pays for growing the heap that an earlier,
    // larger one made and returned (which made 100000 look slower per change than 1000).
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    clang::MetaPackageClangbridge_lattix::getInstance();
    // Filled before the run because the first use would otherwise fall inside a timed change,
    // which would then pay for building 100,000 items.
    files();
    pairs();
    registerAll();
    std::vector<bench::Goal> goals;
    for (Case const& c : kCases) {
        std::string const each = std::string("each/") + c.name + "/";
        std::string const batched = std::string("batched/") + c.name + "/";
        // Checks growth: if a change costs 1000 ns in the collection of 1000, it may cost up to
        // 1300 ns in the one of 100000. The goals in the loop below compare at equal size instead,
        // allowing a change of its own three times the cost of a batched one.
        goals.push_back({each + "100000", each + "1000", 1.3,
                         std::string(c.name) + ", own changes, 100000 vs 1000"});
        for (char const* n : kSizes)
            goals.push_back({each + n, batched + n, 3,
                             std::string(c.name) + " " + n + ", own changes vs one transaction"});
    }
    goals.push_back(
        {"TraceStore/8000", "TraceStore/1000", 1.3, "trace output store, per file, 8000 vs 1000"});
    return bench::run(argc, argv, goals, "", [](bench::Collector const& c) {
        std::printf("\nThe standard containers alone, 100000 vs 1000:\n");
        // Printed for comparison, with no goal: growth seen here comes from containers and memory,
        // not from the model.
        for (char const* name : {"std/VectorAppend", "std/MapInsert"}) {
            std::string const large = std::string(name) + "/100000";
            std::string const small = std::string(name) + "/1000";
            if (c.has(large) && c.has(small))
                std::printf("  %-20s %6.2fx (%.1f vs %.1f ns/item)\n", name,
                            c.perItem(large) / c.perItem(small), c.perItem(large),
                            c.perItem(small));
        }
    });
}

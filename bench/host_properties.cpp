// A value-class field read and written through the host's calling convention, against
// the same access on the native value: once as a script does it through the test host
// (class, property and self looked up by name each time), once on the resolved property
// object (getter and setter objects, self's native found through the host object).
// Then an element's text and collection properties read the same two ways against the
// model accessor, and runAnalyses called through the host against the native call on
// the same model, both answered by a scripted tooling service.

#include "bench/Goals.hpp"
#include "tests/hostbind/host/Host.hpp"

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/CodeLocation.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <benchmark/benchmark.h>
#include <lattix/Model.hpp>
#include <objsys/Functions.hpp>
#include <objsys/PropInfo.hpp>
#include <tavro/tooling/test/ScriptedService.hpp>
#include <tavro/tooling/test/ServiceHooks.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using tavro::hosttest::Arr;
using tavro::hosttest::Host;

std::string const CodeLocationClass = "tavro.internal.clang.CodeLocation";

void NativeRead(benchmark::State& state) {
    tavro::internal::clang::CodeLocation location{};
    location.setStartOffset(42);
    auto* volatile held = &location;
    for (auto _ : state)
        benchmark::DoNotOptimize(held->getStartOffset());
}
BENCHMARK(NativeRead);

void NativeWrite(benchmark::State& state) {
    tavro::internal::clang::CodeLocation location{};
    auto* volatile held = &location;
    std::uint64_t value = 0;
    for (auto _ : state) {
        held->setStartOffset(++value);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(NativeWrite);

/// A host with one CodeLocation object and its resolved "StartOffset" property.
struct Hosted {
    Host host;
    Arr location;
    objsys::OBSPropInfo* property = nullptr;
    objsys::OBSInterface* self = nullptr;

    Hosted() {
        host.registerClass(&tavro::internal::clang::hostif::registerCodeLocationWrapper);
        location = host.construct(CodeLocationClass, {});
        host.set(location, "StartOffset", 42);
        property = host.describe(CodeLocationClass).properties.front().info;
        self = obsiGetArrayElement(location.get(), 0);
    }
};

void HostRead(benchmark::State& state) {
    Hosted h;
    for (auto _ : state)
        benchmark::DoNotOptimize(h.host.get(h.location, "StartOffset").u64(0));
}
BENCHMARK(HostRead);

void HostWrite(benchmark::State& state) {
    Hosted h;
    std::uint64_t value = 0;
    for (auto _ : state)
        h.host.set(h.location, "StartOffset", ++value);
}
BENCHMARK(HostWrite);

/// Reads a resolved property object, as a host calls it once it has looked the
/// property up: the binding's own share of the cost.
void readResolved(benchmark::State& state, objsys::OBSPropInfo* property,
                  objsys::OBSInterface* self) {
    for (auto _ : state) {
        objsys::OBSValue value = property->getValue(self);
        benchmark::DoNotOptimize(value.bits);
        property->releaseValue(self, value);
    }
}

/// The same read and write on the resolved property object.
void PropertyRead(benchmark::State& state) {
    Hosted h;
    readResolved(state, h.property, h.self);
}
BENCHMARK(PropertyRead);

void PropertyWrite(benchmark::State& state) {
    Hosted h;
    std::uint64_t value = 0;
    for (auto _ : state)
        h.property->setValue(h.self, objsys::OBSValue::fromRaw(++value));
}
BENCHMARK(PropertyWrite);

/// A compile command with one define, and a trace analysis, in a model; the host has
/// objects for both. The tooling service answers every analysis with an empty output
/// and keeps no log across runs of a case.
struct HostedModel {
    lattix::Model model = lattix::Model::create(u"bench");
    Host host;
    Arr command;
    Arr trace;
    Arr define;
    tavro::internal::clang::CompileCommand nativeCommand;
    tavro::internal::clang::TraceAnalysis nativeTrace;

    HostedModel() {
        namespace h = tavro::internal::clang::hostif;
        for (auto registration : {&h::registerAnalysisWrapper, &h::registerCompileCommandWrapper,
                                  &h::registerDefineWrapper, &h::registerLocationMapWrapper,
                                  &h::registerTraceAnalysisWrapper, &h::registerTraceOutputWrapper})
            host.registerClass(registration);
        Arr m = host.model(model);
        Arr init = host.structure({{"SrcFile", host.text(u"src/module/a_source_file.c")}});
        command = host.construct("tavro.internal.clang.CompileCommand", {&m, &init});
        define = host.call("tavro.internal.clang.CompileCommand", "createIntoDefines", {&command})
                     .array(0)
                     .copy();
        trace = host.construct("tavro.internal.clang.TraceAnalysis", {&m});
        nativeCommand = tavro::internal::clang::CompileCommand(host.element(command));
        nativeTrace = tavro::internal::clang::TraceAnalysis(host.element(trace));
        scriptService();
    }
    ~HostedModel() { tavro::tooling::test::resetService(); }

    static void scriptService() {
        tavro::tooling::test::resetService();
        tavro::tooling::test::useScriptedService()->setAnalyze(
            [](std::vector<tavro::tooling::CompileCommand> const&,
               std::vector<tavro::tooling::VariantAnalysisInput> const& inputs) {
                std::vector<tavro::tooling::VariantAnalysisOutput> outputs;
                for (auto const& input : inputs)
                    outputs.push_back(
                        input.index() == 0
                            ? tavro::tooling::VariantAnalysisOutput(std::in_place_index<0>)
                            : tavro::tooling::VariantAnalysisOutput(std::in_place_index<1>));
                return outputs;
            });
    }

    objsys::OBSPropInfo* property(std::string const& name) {
        for (auto const& p : host.describe("tavro.internal.clang.CompileCommand").properties)
            if (p.name == name)
                return p.info;
        return nullptr;
    }
};

void NativeReadText(benchmark::State& state) {
    HostedModel h;
    for (auto _ : state) {
        std::u16string text = h.nativeCommand->getSrcFile();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(NativeReadText);

/// A compile command's property read as a script reads it.
void hostRead(benchmark::State& state, char const* property) {
    HostedModel h;
    for (auto _ : state)
        benchmark::DoNotOptimize(h.host.get(h.command, property).array(0).get());
}

/// The same read on the resolved property object.
void propertyRead(benchmark::State& state, char const* name) {
    HostedModel h;
    readResolved(state, h.property(name), obsiGetArrayElement(h.command.get(), 0));
}

void HostReadText(benchmark::State& state) {
    hostRead(state, "SrcFile");
}
BENCHMARK(HostReadText);

void PropertyReadText(benchmark::State& state) {
    propertyRead(state, "SrcFile");
}
BENCHMARK(PropertyReadText);

void NativeReadCollection(benchmark::State& state) {
    HostedModel h;
    for (auto _ : state)
        benchmark::DoNotOptimize(&h.nativeCommand->getDefines());
}
BENCHMARK(NativeReadCollection);

void HostReadCollection(benchmark::State& state) {
    hostRead(state, "Defines");
}
BENCHMARK(HostReadCollection);

void PropertyReadCollection(benchmark::State& state) {
    propertyRead(state, "Defines");
}
BENCHMARK(PropertyReadCollection);

// Every run stores a new output and logs the service call: a fixed number of runs keeps
// the model and the log the same size for both cases.
constexpr benchmark::IterationCount AnalysisRuns = 20000;

void NativeRunAnalyses(benchmark::State& state) {
    HostedModel h;
    std::vector<tavro::internal::clang::CompileCommand> const commands{h.nativeCommand};
    std::vector<tavro::internal::clang::Analysis> const analyses{h.nativeTrace};
    for (auto _ : state)
        tavro::internal::clang::Analysis::runAnalyses(commands, analyses);
}
BENCHMARK(NativeRunAnalyses)->Iterations(AnalysisRuns);

void HostRunAnalyses(benchmark::State& state) {
    HostedModel h;
    for (auto _ : state)
        h.host.call("tavro.internal.clang.Analysis", "runAnalyses", {&h.command, &h.trace}, 0);
}
BENCHMARK(HostRunAnalyses)->Iterations(AnalysisRuns);

} // namespace

/// Runs the cases, then prints each host path's time as a ratio of the native access.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\nRatios against native access (load average %s):\n",
                bench::loadAverage().c_str());
    struct Ratio {
        std::string subject;
        std::string baseline;
    };
    std::string const runs = "/iterations:" + std::to_string(AnalysisRuns);
    for (Ratio const& r :
         {Ratio{"HostRead", "NativeRead"}, Ratio{"HostWrite", "NativeWrite"},
          Ratio{"PropertyRead", "NativeRead"}, Ratio{"PropertyWrite", "NativeWrite"},
          Ratio{"HostReadText", "NativeReadText"}, Ratio{"PropertyReadText", "NativeReadText"},
          Ratio{"HostReadCollection", "NativeReadCollection"},
          Ratio{"PropertyReadCollection", "NativeReadCollection"},
          Ratio{"HostRunAnalyses" + runs, "NativeRunAnalyses" + runs}}) {
        if (collector.has(r.subject) && collector.has(r.baseline))
            std::printf("  %-22s / %-20s %10.1fx (%.1f vs %.2f ns)\n",
                        r.subject.substr(0, r.subject.find('/')).c_str(),
                        r.baseline.substr(0, r.baseline.find('/')).c_str(),
                        collector.perItem(r.subject) / collector.perItem(r.baseline),
                        collector.perItem(r.subject), collector.perItem(r.baseline));
    }
    benchmark::Shutdown();
    return 0;
}

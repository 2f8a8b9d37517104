// A value-class field read and written through the host's calling convention, against
// the same access on the native value: once as a script does it through the test host
// (class, property and self looked up by name each time), once on the resolved property
// object (getter and setter objects, self's native found through the host object).

#include "bench/Goals.hpp"
#include "tests/hostbind/host/Host.hpp"

#include "tavro/internal/clang/CodeLocation.hpp"
#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <benchmark/benchmark.h>
#include <objsys/Functions.hpp>
#include <objsys/PropInfo.hpp>

#include <cstdint>
#include <cstdio>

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

/// The same read and write on the resolved property object, as a host calls it once
/// it has looked the property up: the binding's own share of the cost.
void PropertyRead(benchmark::State& state) {
    Hosted h;
    for (auto _ : state) {
        objsys::OBSValue value = h.property->getValue(h.self);
        benchmark::DoNotOptimize(value.bits);
        h.property->releaseValue(h.self, value);
    }
}
BENCHMARK(PropertyRead);

void PropertyWrite(benchmark::State& state) {
    Hosted h;
    std::uint64_t value = 0;
    for (auto _ : state)
        h.property->setValue(h.self, objsys::OBSValue::fromRaw(++value));
}
BENCHMARK(PropertyWrite);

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
        char const* subject;
        char const* baseline;
    };
    for (Ratio r : {Ratio{"HostRead", "NativeRead"}, Ratio{"HostWrite", "NativeWrite"},
                    Ratio{"PropertyRead", "NativeRead"}, Ratio{"PropertyWrite", "NativeWrite"}}) {
        if (collector.has(r.subject) && collector.has(r.baseline))
            std::printf("  %-14s / %-12s %10.0fx (%.1f vs %.2f ns)\n", r.subject, r.baseline,
                        collector.perItem(r.subject) / collector.perItem(r.baseline),
                        collector.perItem(r.subject), collector.perItem(r.baseline));
    }
    benchmark::Shutdown();
    return 0;
}

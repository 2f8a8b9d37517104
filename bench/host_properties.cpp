// A value-class field read and written through the host's calling convention (the
// property's getter and setter objects, self looked up through the host object),
// against the same access on the native value.

#include "tests/hostbind/host/Host.hpp"

#include "tavro/internal/clang/CodeLocation.hpp"
#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>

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

void HostRead(benchmark::State& state) {
    Host host;
    host.registerClass(&tavro::internal::clang::hostif::registerCodeLocationWrapper);
    Arr location = host.construct(CodeLocationClass, {});
    host.set(location, "StartOffset", 42);
    for (auto _ : state)
        benchmark::DoNotOptimize(host.get(location, "StartOffset").u64(0));
}
BENCHMARK(HostRead);

void HostWrite(benchmark::State& state) {
    Host host;
    host.registerClass(&tavro::internal::clang::hostif::registerCodeLocationWrapper);
    Arr location = host.construct(CodeLocationClass, {});
    std::uint64_t value = 0;
    for (auto _ : state)
        host.set(location, "StartOffset", ++value);
}
BENCHMARK(HostWrite);

} // namespace

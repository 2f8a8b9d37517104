// A value-class field read and written through the host's calling convention, against
// the same access on the native value: once as a script does it through the test host
// (class, property and self looked up by name each time), once on the resolved property
// object (getter and setter objects, self's native found through the host object).

#include "tests/hostbind/host/Host.hpp"

#include "tavro/internal/clang/CodeLocation.hpp"
#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <benchmark/benchmark.h>
#include <objsys/Functions.hpp>
#include <objsys/PropInfo.hpp>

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

/// The same read and write on the resolved property object, as a host calls it once
/// it has looked the property up: the binding's own share of the cost.
void PropertyRead(benchmark::State& state) {
    Host host;
    host.registerClass(&tavro::internal::clang::hostif::registerCodeLocationWrapper);
    Arr location = host.construct(CodeLocationClass, {});
    host.set(location, "StartOffset", 42);
    objsys::OBSPropInfo* property = host.describe(CodeLocationClass).properties.front().info;
    objsys::OBSInterface* self = obsiGetArrayElement(location.get(), 0);
    for (auto _ : state) {
        objsys::OBSValue value = property->getValue(self);
        benchmark::DoNotOptimize(value.bits);
        property->releaseValue(self, value);
    }
}
BENCHMARK(PropertyRead);

void PropertyWrite(benchmark::State& state) {
    Host host;
    host.registerClass(&tavro::internal::clang::hostif::registerCodeLocationWrapper);
    Arr location = host.construct(CodeLocationClass, {});
    objsys::OBSPropInfo* property = host.describe(CodeLocationClass).properties.front().info;
    objsys::OBSInterface* self = obsiGetArrayElement(location.get(), 0);
    std::uint64_t value = 0;
    for (auto _ : state)
        property->setValue(self, objsys::OBSValue::fromRaw(++value));
}
BENCHMARK(PropertyWrite);

} // namespace

// Memory of a model: 100,000 compile commands with two defines each, and 100,000 plain
// elements, measured as the heap bytes the model holds (glibc's count of bytes in use).
// Each case builds the model once per iteration; the bytes are kept from the last one.

#include "bench/Goals.hpp"

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/Model.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace clang = tavro::internal::clang;

// Both build loops and the division in bytesPer use this one count, so the figures per item stay
// right when it changes.
constexpr std::size_t kCount = 100000;

// Adds the blocks handed out from the heap and the bytes of blocks that malloc mapped on their
// own. A large array inside the model can be of the second kind, which uordblks alone would miss.
std::size_t heapInUse() {
    struct mallinfo2 const info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Written by the two cases and read by the report in main. Zero means the case did not run, for
// example because a filter left it out, and its line is then not printed.
double g_bytesPerCommand = 0;
double g_bytesPerElement = 0;

// Widens byte by byte, so the prefix must be ASCII. text("LEVEL", 0) gives u"LEVEL0".
std::u16string text(char const* prefix, std::size_t i) {
    std::string const s = prefix + std::to_string(i);
    return std::u16string(s.begin(), s.end());
}

/// Heap bytes held by `build(model)` per count, the handles it returns dropped.
template <class Build> double bytesPer(Build build) {
    malloc_trim(0);
    // Read before the model exists, so the model's own fixed cost is counted too, spread over
    // kCount.
    std::size_t const before = heapInUse();
    lattix::Model model = lattix::Model::create(u"memory");
    build(model);
    // Must be read while the model is alive and after build has returned, when its local handles
    // are gone. A growth of 80,000,000 bytes gives 800 per item.
    double const bytes = double(heapInUse() - before) / double(kCount);
    benchmark::DoNotOptimize(model.getImpl());
    return bytes;
}

// The reported time covers building and also destroying the model, which ends inside bytesPer.
void BM_CompileCommands(benchmark::State& state) {
    for (auto _ : state) {
        g_bytesPerCommand = bytesPer([](lattix::Model const& model) {
            for (std::size_t i = 0; i < kCount; ++i) {
                clang::CompileCommand const command = clang::CompileCommand::create(model, {});
                command->setSrcFile(text("/src/project/file", i));
                command->setWorkingDir(u"/src/project");
                for (char const* key : {"NDEBUG", "LEVEL"}) {
                    clang::Define const define = clang::Define::create(model, {});
                    define->setKey(text(key, 0));
                    define->setValue(std::u16string(u"1"));
                    command->getDefinesMutable().push_back(define);
                }
            }
        });
    }
    state.counters["bytes_per_command"] = g_bytesPerCommand;
    state.SetItemsProcessed(state.iterations() * kCount);
}

// No property is set and no collection is filled, so this is the base cost of one element.
void BM_PlainElements(benchmark::State& state) {
    for (auto _ : state) {
        g_bytesPerElement = bytesPer([](lattix::Model const& model) {
            for (std::size_t i = 0; i < kCount; ++i)
                clang::Define::create(model, {});
        });
    }
    state.counters["bytes_per_element"] = g_bytesPerElement;
    state.SetItemsProcessed(state.iterations() * kCount);
}

} // namespace

BENCHMARK(BM_CompileCommands)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainElements)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Builds the meta-package before the first heap reading; otherwise its allocations would be
    // charged to the model of whichever case ran first.
    clang::MetaPackageClangbridge_lattix::getInstance();
    return bench::run(argc, argv, {}, "", [](bench::Collector const&) {
        std::printf("\nMemory of a model of %zu:\n", kCount);
        if (g_bytesPerCommand > 0)
            std::printf(
                "  compile commands with two defines %8.0f bytes per command   goal <= 1000   %s\n",
                g_bytesPerCommand, g_bytesPerCommand <= 1000 ? "met" : "NOT MET");
        if (g_bytesPerElement > 0)
            std::printf("  plain elements (Define)           %8.0f bytes per element\n",
                        g_bytesPerElement);
    });
}

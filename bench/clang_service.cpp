// The clang service against clang-14 processes on the same files, in one run: one call
// (links + trace) on one small file against one `clang-14 -fsyntax-only` process, and on a
// generated C file of 10 MB the time and the peak memory of the calling process, of its
// worker and of the compiler.

#include "bench/Goals.hpp"

#include <tavro/tooling/ClangBridgeProvider.hpp>
#include <tavro/tooling/ClangBridgeService.hpp>
#include <tavro/tooling/LLVMException.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace tooling = tavro::tooling;

/// The folder of the generated sources, removed at exit.
struct Sources {
    Sources() : dir(fs::temp_directory_path() / ("clang-service-" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
        std::ofstream(dir / "small.c") << "#include <string.h>\n"
                                          "struct point { int x, y; };\n"
                                          "static int count;\n"
                                          "int length(char const* s) { return (int)strlen(s); }\n"
                                          "int sum(struct point p) { return p.x + p.y + count; }\n"
                                          "int main(void) { struct point p = {1, 2};\n"
                                          "  count = length(\"text\"); return sum(p); }\n";
        // Occurrences as dense as generated code has them: every line declares and refers.
        std::ofstream big(dir / "generated.c");
        big << "static int v0 = 1;\n";
        for (std::size_t i = 1; big.tellp() < 10 * 1000 * 1000; ++i)
            big << "static int v" << i << " = " << i % 7 << ";\nint f" << i
                << "(int a) { return a + v" << i << " * v" << i - 1 << "; }\n";
    }
    ~Sources() { fs::remove_all(dir); }
    std::string path(char const* name) const { return (dir / name).string(); }
    fs::path dir;
};

Sources& sources() {
    static Sources s;
    return s;
}

std::vector<tooling::CompileCommand> command(std::string const& file) {
    return {tooling::CompileCommand(std::u16string(file.begin(), file.end()), u"",
                                    tooling::LanguageStandard::C11, {}, {})};
}

std::vector<tooling::VariantAnalysisInput> const kBoth = {
    tooling::VariantAnalysisInput(std::in_place_index<0>),
    tooling::VariantAnalysisInput(std::in_place_index<1>)};

/// Runs `clang-14 -fsyntax-only` on `file` as the service compiles it. With `measured`,
/// under /usr/bin/time (a process started from this one counts this one's peak as its own),
/// and gives the compiler's peak resident memory in KiB.
long compile(std::string const& file, bool measured = false) {
    std::string const peak = sources().path("peak.txt");
    std::vector<std::string> args = {"/usr/bin/clang-14",
                                     "-fsyntax-only",
                                     "-fno-caret-diagnostics",
                                     "-x",
                                     "c",
                                     "-std=c11",
                                     file};
    if (measured)
        args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", peak});
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    long kib = 0;
    if (measured)
        std::ifstream(peak) >> kib;
    return kib;
}

/// This process's peak resident memory in KiB since the last `resetPeak()`.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    return 0;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
/// The largest peak of this process's children so far, in KiB.
long childrenPeakKiB() {
    rusage usage = {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}
/// Peaks in KiB on the generated file: the calling side, the worker, the compiler.
long g_caller = 0, g_worker = 0, g_compiler = 0;

void analyze(benchmark::State& state, std::string const& file) {
    auto const commands = command(file);
    try {
        auto service = tooling::ClangBridgeProvider::getService();
        if (!service) {
            state.SkipWithError("no clang service in this build");
            return;
        }
        benchmark::DoNotOptimize((*service)->analyze(commands, kBoth));
    } catch (tooling::LLVMException const& e) {
        state.SkipWithError(e.getMessage().c_str());
    }
}

void BM_ServiceSmallFile(benchmark::State& state) {
    std::string const file = sources().path("small.c");
    for (auto _ : state)
        analyze(state, file);
}

void BM_ClangSmallFile(benchmark::State& state) {
    std::string const file = sources().path("small.c");
    for (auto _ : state)
        compile(file);
}

// The children's peak is the worker's: the compiler processes before it are small.
void BM_ServiceGenerated10MB(benchmark::State& state) {
    std::string const file = sources().path("generated.c");
    for (auto _ : state) {
        resetPeak();
        analyze(state, file);
        g_caller = peakKiB();
    }
    g_worker = childrenPeakKiB();
}

void BM_ClangGenerated10MB(benchmark::State& state) {
    std::string const file = sources().path("generated.c");
    for (auto _ : state)
        g_compiler = compile(file, true);
}

} // namespace

BENCHMARK(BM_ServiceSmallFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClangSmallFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceGenerated10MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClangGenerated10MB)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    sources();
    return bench::run(
        argc, argv, {{"BM_ServiceSmallFile", "", 40e6, "one call on one small file"}}, "",
        [](bench::Collector const& c) {
            for (char const* size : {"SmallFile", "Generated10MB"}) {
                std::string const service = std::string("BM_Service") + size;
                std::string const clang = std::string("BM_Clang") + size;
                if (c.has(service) && c.has(clang))
                    std::printf("  %-46s %10.2fx (%.1f vs %.1f ms)\n",
                                (service + " against " + clang).c_str(),
                                c.perItem(service) / c.perItem(clang), c.perItem(service) / 1e6,
                                c.perItem(clang) / 1e6);
            }
            if (!g_compiler)
                return;
            std::printf("\nPeak memory on the generated 10 MB C file:\n"
                        "  calling process %8.1f MB   goal <= 1200 MB   %s\n"
                        "  worker          %8.1f MB   %.2fx clang-14's %.1f MB   goal <= 2.00x   "
                        "%s\n",
                        g_caller / 1024.0, g_caller <= 1200 * 1024 ? "met" : "NOT MET",
                        g_worker / 1024.0, double(g_worker) / double(g_compiler),
                        g_compiler / 1024.0, g_worker <= 2 * g_compiler ? "met" : "NOT MET");
        });
}

// The clang service against clang-14 processes on the same files, in one run: one call
// (links + trace) on one small file against one `clang-14 -fsyntax-only` process; on the
// 34 units of a generated C project (bench/c_database.py) against as many compiler
// processes at a time as the service runs workers; and on a generated C file of 10 MB the
// time and the peak memory of the calling process, of its worker and of the compiler.

#include "bench/Goals.hpp"

#include <tavro/tooling/ClangBridgeProvider.hpp>
#include <tavro/tooling/ClangBridgeService.hpp>
#include <tavro/tooling/LLVMException.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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

/// Starts `args` (searched on PATH) with no output; its process id, or -1.
pid_t start(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void run(std::vector<std::string> args) {
    int status = 0;
    if (pid_t const pid = start(std::move(args)); pid > 0)
        ::waitpid(pid, &status, 0);
}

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
        project = dir / "c-project";
        run({"python3", (fs::path(__FILE__).parent_path() / "c_database.py").string(),
             project.string(), "34"});
        for (int i = 0; i < 34; ++i)
            units.push_back(
                (project / ((i < 10 ? "unit0" : "unit") + std::to_string(i) + ".c")).string());
    }
    ~Sources() { fs::remove_all(dir); }
    std::string path(char const* name) const { return (dir / name).string(); }
    fs::path dir, project;
    std::vector<std::string> units;
};

Sources& sources() {
    static Sources s;
    return s;
}

std::u16string utf16(std::string const& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::vector<tooling::CompileCommand> command(std::string const& file) {
    return {tooling::CompileCommand(utf16(file), u"", tooling::LanguageStandard::C11, {}, {})};
}

std::vector<tooling::VariantAnalysisInput> const kBoth = {
    tooling::VariantAnalysisInput(std::in_place_index<0>),
    tooling::VariantAnalysisInput(std::in_place_index<1>)};

/// The compiler's command line for `file` as the service compiles it.
std::vector<std::string> compiler(std::string const& file, std::vector<std::string> flags = {}) {
    std::vector<std::string> args = {
        "/usr/bin/clang-14", "-fsyntax-only", "-fno-caret-diagnostics", "-x", "c", "-std=c11"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back(file);
    return args;
}

/// The compiler on `file` under /usr/bin/time (a process started from this one counts this
/// one's peak as its own): its peak resident memory in KiB.
long measuredCompile(std::string const& file) {
    std::string const peak = sources().path("peak.txt");
    std::vector<std::string> args = compiler(file);
    args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", peak});
    run(args);
    long kib = 0;
    std::ifstream(peak) >> kib;
    return kib;
}

/// As many at a time as the service runs workers: one per core, at most CLANGBRIDGE_JOBS.
unsigned jobs(std::size_t tasks) {
    std::size_t n = std::max(1u, std::thread::hardware_concurrency());
    if (char const* limit = std::getenv("CLANGBRIDGE_JOBS"); limit && std::atol(limit) > 0)
        n = std::min<std::size_t>(n, static_cast<std::size_t>(std::atol(limit)));
    return static_cast<unsigned>(std::min(n, tasks));
}

/// Runs every command line, `jobs(lines.size())` at a time.
void runAll(std::vector<std::vector<std::string>> const& lines) {
    unsigned running = 0;
    int status = 0;
    for (auto const& line : lines) {
        if (running == jobs(lines.size()) && ::wait(&status) > 0)
            --running;
        running += start(line) > 0;
    }
    for (; running && ::wait(&status) > 0; --running) {
    }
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

void analyze(benchmark::State& state, std::vector<tooling::CompileCommand> const& commands) {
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
    auto const commands = command(sources().path("small.c"));
    for (auto _ : state)
        analyze(state, commands);
}

void BM_ClangSmallFile(benchmark::State& state) {
    auto const line = compiler(sources().path("small.c"));
    for (auto _ : state)
        run(line);
}

void BM_ServiceCProject(benchmark::State& state) {
    std::u16string const dir = utf16(sources().project.string());
    std::vector<std::u16string> const includes = {utf16("include")};
    std::vector<tooling::Define> const defines = {tooling::Define(utf16("NDEBUG"))};
    std::vector<tooling::CompileCommand> commands;
    for (auto const& unit : sources().units) {
        std::u16string const file = utf16(unit);
        commands.emplace_back(file, dir, tooling::LanguageStandard::C11, includes, defines);
    }
    for (auto _ : state)
        analyze(state, commands);
}

void BM_ClangCProject(benchmark::State& state) {
    std::vector<std::vector<std::string>> lines;
    for (auto const& unit : sources().units)
        lines.push_back(
            compiler(unit, {"-I" + (sources().project / "include").string(), "-DNDEBUG"}));
    for (auto _ : state)
        runAll(lines);
}

// The children's peak is the worker's: the processes before it are small. Only the first
// run counts: a process started later counts this one's peak since as its own.
void BM_ServiceGenerated10MB(benchmark::State& state) {
    auto const commands = command(sources().path("generated.c"));
    for (auto _ : state) {
        resetPeak();
        analyze(state, commands);
        if (!g_caller)
            g_caller = peakKiB();
    }
    if (!g_worker)
        g_worker = childrenPeakKiB();
}

void BM_ClangGenerated10MB(benchmark::State& state) {
    std::string const file = sources().path("generated.c");
    for (auto _ : state)
        g_compiler = std::max(g_compiler, measuredCompile(file));
}

} // namespace

BENCHMARK(BM_ServiceSmallFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClangSmallFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceCProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClangCProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceGenerated10MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClangGenerated10MB)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    sources();
    return bench::run(
        argc, argv,
        {{"BM_ServiceSmallFile", "", 40e6, "one call on one small file"},
         {"BM_ServiceCProject", "BM_ClangCProject", 1.10, "34-unit C project against clang-14"}},
        "", [](bench::Collector const& c) {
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

// A large project in one call on the real clang service: 100, 1,000 and 10,000 generated
// C files of 20 lines, one compile command each, one links analysis allowing every file
// and one trace analysis, one runAnalyses call. Per command: the call's time, the peak
// memory added (model and call, from before the model is built) and the time to build
// the model. Skipped when there is no clang service. Set CLANGBRIDGE_JOBS to share the
// machine.

#include "bench/Goals.hpp"

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/Utils.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <br/i18n/Convert.hpp>
#include <lattix/Model.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace clang = tavro::internal::clang;
namespace fs = std::filesystem;

// The number of files generated. BM_ProjectScale indexes files without a check, so no Arg may be
// larger than this.
constexpr std::size_t kMaxCommands = 10000;

/// Unit k: a struct, five functions calling one another, a file-scope counter.
std::string unitText(std::size_t k) {
    // The number goes into each file-scope name, so the external functions of different units do
    // not clash: unit 7 defines sum_7, use_7 and last_7.
    std::string const n = std::to_string(k);
    return "/* generated unit " + n +
           " */\n"
           "static int counter_" +
           n +
           ";\n"
           "struct point_" +
           n +
           " {\n"
           "    int x;\n"
           "    int y;\n"
           "};\n"
           "static int add_" +
           n +
           "(int a, int b) { return a + b; }\n"
           "static int twice_" +
           n + "(int v) { return add_" + n +
           "(v, v); }\n"
           "int sum_" +
           n + "(struct point_" + n +
           " const* p) {\n"
           "    int total = add_" +
           n +
           "(p->x, p->y);\n"
           "    counter_" +
           n +
           " += 1;\n"
           "    return twice_" +
           n +
           "(total);\n"
           "}\n"
           "int use_" +
           n +
           "(void) {\n"
           "    struct point_" +
           n +
           " p = {1, 2};\n"
           "    int r = sum_" +
           n +
           "(&p);\n"
           "    r += twice_" +
           n + "(counter_" + n +
           ");\n"
           "    return r;\n"
           "}\n"
           "int last_" +
           n + "(void) { return use_" + n + "() + counter_" + n + "; }\n";
}

/// The generated files, written once into a directory removed at exit.
struct Project {
    // The process id keeps two runs at the same time out of each other's directory, which the
    // destructor removes whole.
    Project() : dir(fs::temp_directory_path() / ("bench-scale-" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
        for (std::size_t k = 0; k < kMaxCommands; ++k) {
            fs::path const file = dir / ("unit" + std::to_string(k) + ".c");
            // The temporary stream closes at the end of the statement, so the file is complete and
            // only one is open at a time.
            std::ofstream(file, std::ios::binary) << unitText(k);
            // Appended in loop order, so files[k] is the path of unit k.
            files.push_back(br::i18n::utf8_to_ustring(file.string()));
        }
        workingDir = br::i18n::utf8_to_ustring(dir.string());
    }
    ~Project() {
        // With an error code remove_all reports a failed removal instead of throwing, and an
        // exception leaving this destructor would end the process.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    std::u16string workingDir;
    std::vector<std::u16string> files;
};

// Created on first use. BM_ProjectScale asks for the service first, so a skipped run writes no
// files.
Project& project() {
    static Project p;
    return p;
}

/// A field of /proc/self/status in kB; 0 when it cannot be read.
std::size_t statusKB(std::string const& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    // Comparing with the colon included stops a field from matching a longer name that begins the
    // same way. For "VmRSS:   51200 kB" the number is parsed from after the colon; stoul skips the
    // blanks and stops before the unit, giving 51200.
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stoul(line.substr(field.size() + 1));
    return 0;
}

/// Sets the peak resident size back to the current one; false when the kernel refuses.
bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    // On Linux, writing 5 here resets the VmHWM mark to the current resident size.
    out << "5";
    // The write reaches the kernel only on the flush. Without it a refusal would come when the
    // stream is destroyed, after the result had been computed.
    out.flush();
    return bool(out);
}

// A peak of -1 is printed as it stands and keeps the memory ratio in main from being computed.
struct Figures {
    double buildMsPerCommand = 0;
    double peakKBPerCommand = -1; // unknown
};
// Keyed by the number of commands; the ordered map makes the report run from the smallest size to
// the largest.
std::map<std::size_t, Figures> g_figures;

void BM_ProjectScale(benchmark::State& state) {
    if (!clang::Utils::isClangToolingAvailable()) {
        state.SkipWithError("no clang service");
        return;
    }
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    Project const& p = project();
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // Gives back pages freed by an earlier, smaller case. If they stayed resident, the new
        // model could fill them without raising the peak, and the added memory would look too
        // small. Trim, reset and the reading of VmRSS must stay in this order.
        malloc_trim(0);
        bool const peakKnown = resetPeak();
        std::size_t const before = statusKB("VmRSS");
        Clock::time_point const start = Clock::now();
        {
            // The model and its handles live in this block, so their destruction comes after both
            // the timing and the memory reading.
            lattix::Model const model = lattix::Model::create(u"scale");
            std::vector<clang::CompileCommand> commands;
            commands.reserve(n);
            clang::LinksInput const input = clang::LinksInput::create(model, {});
            for (std::size_t k = 0; k < n; ++k) {
                clang::CompileCommand const command = clang::CompileCommand::create(model, {});
                command->setSrcFile(p.files[k]);
                command->setWorkingDir(p.workingDir);
                command->setLanguage(clang::LanguageStandard::GNU_C17);
                commands.push_back(command);
                // Each file is allowed in the links input, so the input grows with the project
                // just as the commands do.
                input->getAllowedFilesMutable().push_back(p.files[k]);
            }
            clang::LinksAnalysis const links = clang::LinksAnalysis::create(model, {});
            links->setInput(input);
            // Both analyses are rewrapped as the base handle through their implementation, so one
            // vector can hold the two kinds.
            std::vector<clang::Analysis> const analyses = {
                clang::Analysis(links.getImpl()),
                clang::Analysis(clang::TraceAnalysis::create(model, {}).getImpl())};
            Clock::time_point const built = Clock::now();

            clang::Analysis::runAnalyses(commands, analyses);
            Clock::time_point const done = Clock::now();
            // Only the call itself counts as the case's time; building the model is kept apart in
            // buildMsPerCommand.
            state.SetIterationTime(std::chrono::duration<double>(done - built).count());

            Figures& f = g_figures[n];
            f.buildMsPerCommand =
                std::chrono::duration<double, std::milli>(built - start).count() / double(n);
            // VmHWM is the highest resident size since the reset, so it has meaning only if the
            // reset worked. From 50,000 kB before to a peak of 250,000 kB with 1,000 commands is
            // 200 KB per command.
            if (peakKnown)
                f.peakKBPerCommand = double(statusKB("VmHWM") - before) / double(n);
        }
    }
    // Makes one command the item, so times per item can be compared across sizes: 2 s for 1,000
    // commands is 2 ms each.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// The iteration count and manual time become part of the reported name, which main spells out
// again in its suffix.
BENCHMARK(BM_ProjectScale)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Done before any case runs, so building the meta-package adds to neither the time nor the
    // memory of the first size.
    clang::MetaPackageClangbridge_lattix::getInstance();
    // Read here only to be printed with the results.
    char const* const jobs = std::getenv("CLANGBRIDGE_JOBS");
    std::string const run = "BM_ProjectScale/";
    std::string const suffix = "/iterations:1/manual_time";
    return bench::run(
        argc, argv,
        {{run + "10000" + suffix, run + "1000" + suffix, 1.3,
          "runAnalyses per command, 10000 vs 1000"}},
        "", [&](bench::Collector const& c) {
            std::printf("\nPer command (CLANGBRIDGE_JOBS %s):\n", jobs ? jobs : "unset");
            for (auto const& [n, f] : g_figures) {
                std::string const name = run + std::to_string(n) + suffix;
                std::printf("  %6zu commands: runAnalyses %7.3f ms   peak added %8.1f KB   "
                            "model built in %7.4f ms\n",
                            n, c.has(name) ? c.perItem(name) / 1e6 : 0.0, f.peakKBPerCommand,
                            f.buildMsPerCommand);
            }
            // Both sizes must have run, which a filter can prevent. The test for the small one
            // being above zero rules out the unknown value and a division by zero; the large one
            // only has to be known.
            auto const small = g_figures.find(1000), large = g_figures.find(10000);
            if (small != g_figures.end() && large != g_figures.end() &&
                small->second.peakKBPerCommand > 0 && large->second.peakKBPerCommand >= 0) {
                double const ratio =
                    large->second.peakKBPerCommand / small->second.peakKBPerCommand;
                std::printf("  peak memory per command, 10000 vs 1000   %6.2fx   goal <= 1.30x   "
                            "%s\n",
                            ratio, ratio <= 1.3 ? "met" : "NOT MET");
            }
        });
}

// The meta-package's first getInstance() in a fresh process: each iteration forks a child
// that has never built it, times the one call there and hands the time back.

#include "bench/Goals.hpp"

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

/// Seconds the first call took in a new child process; negative when the child failed.
double firstCallInChild() {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t const child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        auto const start = std::chrono::steady_clock::now();
        bool const built =
            tavro::internal::clang::MetaPackageClangbridge_lattix::getInstance() != nullptr;
        double const seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bool const sent = write(fds[1], &seconds, sizeof seconds) == sizeof seconds;
        _exit(built && sent ? 0 : 1);
    }
    close(fds[1]);
    double seconds = -1;
    if (read(fds[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void BM_FirstGetInstance(benchmark::State& state) {
    for (auto _ : state) {
        double const seconds = firstCallInChild();
        if (seconds < 0) {
            state.SkipWithError("the child process failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

// The parent never builds the meta-package, so every child starts without it.
BENCHMARK(BM_FirstGetInstance)
    ->UseManualTime()
    ->Iterations(50)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench::run(argc, argv,
                      {{"BM_FirstGetInstance/iterations:50/repeats:3/manual_time", "", 1e6,
                        "first getInstance() in a fresh process"}});
}

// The size of the worker pool: the CPUs the process may use (its affinity and its
// cgroup's quota), CLANGBRIDGE_JOBS, and no more workers than the tasks need.

#include "tests/platform/clangbridge/ServiceFixture.hpp"

#include "clang/Pool.hpp"

#include <fstream>
#include <thread>

#include <sched.h>

namespace {

using namespace clangbridgetest;
using tavro::tooling::compiler::cpuQuota;
using tavro::tooling::compiler::poolSize;
using tavro::tooling::compiler::usableCpus;
using tavro::tooling::compiler::workersFor;

TEST(PoolTest, CpuQuotaOfCpuMaxTexts) {
    // A partial CPU rounds up: 150000 / 100000 is 1.5 and gives 2, while 1 / 100000 gives 1. Zero
    // means no usable limit, be it "max", a missing or zero period, a quota that isn't positive,
    // or trailing text.
    struct Case {
        char const* text;
        unsigned cpus;
    } const cases[] = {
        {"max 100000", 0},      {"max 100000\n", 0}, {"100000 100000", 1},  {"150000 100000", 2},
        {"600000 100000\n", 6}, {"50000 100000", 1}, {"1 100000", 1},       {"", 0},
        {"100000", 0},          {"100000 0", 0},     {"-100000 100000", 0}, {"abc 100000", 0},
        {"100000 100000 x", 0}, {"0 100000", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cpuQuota(c.text), c.cpus);
    }
}

TEST(PoolTest, WorkersForTasks) {
    // The limit is cpus, lowered by jobs when that is nonzero, and never below 1. The rows fit
    // using just enough workers to keep the number of rounds: 16 tasks on 15 CPUs need two rounds,
    // which 8 workers manage as well; 34 need three, so 12 suffice.
    struct Case {
        std::size_t tasks;
        unsigned cpus, jobs, workers;
    } const cases[] = {
        {0, 15, 0, 1},     {1, 15, 0, 1},  {15, 15, 0, 15}, {16, 15, 0, 8},  {34, 15, 0, 12},
        {34, 6, 0, 6},     {34, 15, 6, 6}, {34, 6, 15, 6},  {35, 6, 0, 6},   {10000, 15, 0, 15},
        {10000, 15, 1, 1}, {5, 0, 0, 1},   {30, 15, 4, 4},  {45, 15, 0, 15}, {46, 15, 0, 12},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.tasks << " tasks, " << c.cpus << " cpus, jobs " << c.jobs);
        EXPECT_EQ(workersFor(c.tasks, c.cpus, c.jobs), c.workers);
    }
}

/// The first `n` CPUs of the calling thread's mask (fewer when it has fewer).
cpu_set_t firstCpus(unsigned n) {
    cpu_set_t all, some;
    CPU_ZERO(&some);
    // On failure the set is returned empty, which the caller must check for.
    if (::sched_getaffinity(0, sizeof all, &all) != 0)
        return some;
    // The allowed CPUs need not start at 0: from a mask of 4, 5 and 6, two CPUs are 4 and 5.
    for (int cpu = 0; cpu < CPU_SETSIZE && unsigned(CPU_COUNT(&some)) < n; ++cpu)
        if (CPU_ISSET(cpu, &all))
            CPU_SET(cpu, &some);
    return some;
}

// A suite of its own, since googletest does not let TEST and TEST_F share a suite name.
class PoolServiceTest : public ServiceFixture {};

// As `taskset -c 0-1` would: the pool follows the thread's mask, and so many workers
// are started, each counted by a wrapper of the worker program.
TEST(PoolTest, JobsCapOnlyWhenTheWholeTextIsAPositiveNumber) {
    // The uncapped size depends on the machine, so it is measured rather than written down.
    unsigned uncapped = 0;
    {
        ScopedEnv jobs("CLANGBRIDGE_JOBS", nullptr);
        uncapped = poolSize(1000);
    }
    // A leading space is accepted but a trailing one is not. The twenty-digit number exceeds 64
    // bits and counts as no cap.
    struct Case {
        char const* text;
        unsigned workers;
    } const cases[] = {
        {"1", 1},         {"01", 1},        {" 1", 1},         {"99999999999999999999", uncapped},
        {"1x", uncapped}, {"1 ", uncapped}, {"", uncapped},    {"x", uncapped},
        {"0", uncapped},  {"-1", uncapped}, {"1.5", uncapped},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedEnv jobs("CLANGBRIDGE_JOBS", c.text);
        EXPECT_EQ(poolSize(1000), c.workers);
    }
}

TEST_F(PoolServiceTest, WorkersFollowTheAffinityMask) {
    cpu_set_t const two = firstCpus(2);
    unsigned const allowed = static_cast<unsigned>(CPU_COUNT(&two));
    ASSERT_GE(allowed, 1u);

    std::string const log = path("started.log");
    std::string const wrapper = path("counting-worker");
    {
        // Each start appends one line, and exec then turns the shell into the real worker with the
        // same arguments. The temporary stream closes at the end of the statement, so the script
        // is complete before it is run.
        std::ofstream(wrapper, std::ios::binary)
            << "#!/bin/sh\necho $$ >> '" << log << "'\nexec '" CLANGBRIDGE_TEST_WORKER
            << "' \"$@\"\n";
    }
    fs::permissions(wrapper, fs::perms::owner_all);
    std::vector<tooling::CompileCommand> commands;
    // Twelve units with one function each give the twelve sinks expected below, and outnumber the
    // at most two CPUs.
    for (int i = 0; i < 12; ++i) {
        std::string const name = "f" + std::to_string(i) + ".c";
        write(name, "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; }\n");
        commands.push_back(command(name));
    }

    unsigned cpus = 0;
    std::size_t anchors = 0;
    {
        ScopedEnv jobs("CLANGBRIDGE_JOBS", nullptr);
        ScopedEnv worker("CLANGBRIDGE_WORKER", wrapper.c_str());
        // The mask is set on a separate thread because pid 0 means the calling thread; the test's
        // own thread keeps its CPUs. If setting it fails, cpus stays 0 and the check after the
        // join reports it.
        std::thread restricted([&] {
            if (::sched_setaffinity(0, sizeof two, &two) != 0)
                return;
            cpus = usableCpus();
            anchors = links(commands).links.getNavLinks().getAllSinks().size();
        });
        // Joining inside the block keeps both environment settings in force for the whole run, and
        // makes cpus and anchors readable afterwards.
        restricted.join();
    }

    EXPECT_GE(cpus, 1u);
    // Not an equality: a cgroup quota can allow fewer CPUs than the mask.
    EXPECT_LE(cpus, allowed);
    EXPECT_EQ(anchors, 12u);
    std::ifstream started(log);
    std::size_t workers = 0;
    for (std::string line; std::getline(started, line);)
        ++workers;
    EXPECT_GE(workers, 1u);
    EXPECT_LE(workers, cpus);
}

} // namespace

#include "Pool.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <sched.h>

namespace tavro::tooling::compiler {

namespace {

/// A positive decimal number that is all of `text`; 0 otherwise.
unsigned long long number(std::string_view text) {
    unsigned long long value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

/// The CPUs of the calling thread's affinity mask; 0 when it cannot be read.
unsigned affinityCpus() {
    // Masks beyond the fixed cpu_set_t, for machines with more CPUs than it holds.
    for (std::size_t cpus = CPU_SETSIZE; cpus <= (std::size_t(1) << 20); cpus *= 2) {
        cpu_set_t* const set = CPU_ALLOC(cpus);
        if (!set)
            return 0;
        std::size_t const bytes = CPU_ALLOC_SIZE(cpus);
        int const got = ::sched_getaffinity(0, bytes, set);
        unsigned const count = got == 0 ? static_cast<unsigned>(CPU_COUNT_S(bytes, set)) : 0;
        CPU_FREE(set);
        if (got == 0)
            return count;
        if (errno != EINVAL)
            return 0;
    }
    return 0;
}

/// The unified (version 2) cgroup hierarchy's mount point and the process's cgroup in
/// it ("/" for its root); an empty mount point when there is none.
std::pair<std::string, std::string> cgroupOfProcess() {
    std::string mount, root;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS... - TYPE SOURCE ...
        auto const separator = line.find(" - ");
        if (separator == std::string::npos || line.compare(separator + 3, 8, "cgroup2 ") != 0)
            continue;
        std::istringstream fields(line.substr(0, separator));
        std::string id, parent, device;
        fields >> id >> parent >> device >> root >> mount;
        break;
    }
    if (mount.empty())
        return {};
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        if (line.compare(0, 3, "0::") != 0)
            continue;
        std::string path = line.substr(3);
        // A mount of a sub-hierarchy shows the cgroups below its root.
        if (root != "/" && path.compare(0, root.size(), root) == 0 &&
            (path.size() == root.size() || path[root.size()] == '/'))
            path.erase(0, root.size());
        if (path.empty() || path[0] != '/')
            path.insert(0, "/");
        return {mount, path};
    }
    return {};
}

/// The smallest quota of the process's cgroup and of those above it; 0 when none sets one.
unsigned cgroupQuota() {
    auto [mount, path] = cgroupOfProcess();
    if (mount.empty())
        return 0;
    unsigned least = 0;
    for (;;) {
        std::ifstream file(mount + path + "/cpu.max");
        std::string text;
        if (std::getline(file, text)) {
            unsigned const quota = cpuQuota(text);
            if (quota != 0 && (least == 0 || quota < least))
                least = quota;
        }
        auto const slash = path.rfind('/');
        if (path.size() <= 1 || slash == std::string::npos)
            return least;
        path.erase(slash == 0 ? 1 : slash);
    }
}

} // namespace

unsigned cpuQuota(std::string_view cpuMax) {
    auto const space = cpuMax.find(' ');
    if (space == std::string_view::npos)
        return 0;
    std::string_view const quotaText = cpuMax.substr(0, space);
    std::string_view periodText = cpuMax.substr(space + 1);
    while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' '))
        periodText.remove_suffix(1);
    unsigned long long const quota = number(quotaText);
    unsigned long long const period = number(periodText);
    if (quota == 0 || period == 0)
        return 0; // "max", or not a quota
    unsigned long long const cpus = quota / period + (quota % period != 0);
    return static_cast<unsigned>(std::min<unsigned long long>(cpus, 1u << 20));
}

unsigned usableCpus() {
    unsigned cpus = affinityCpus();
    if (cpus == 0)
        cpus = std::thread::hardware_concurrency();
    unsigned const quota = cgroupQuota();
    if (quota != 0 && (cpus == 0 || quota < cpus))
        cpus = quota;
    return std::max(1u, cpus);
}

unsigned workersFor(std::size_t tasks, unsigned cpus, unsigned jobs) {
    std::size_t most = std::max(1u, cpus);
    if (jobs != 0)
        most = std::min<std::size_t>(most, jobs);
    if (tasks <= most)
        return static_cast<unsigned>(std::max<std::size_t>(1, tasks));
    // As many rounds as `most` workers need, spread evenly: 34 tasks on 15 take three
    // rounds, which 12 workers also finish in.
    std::size_t const rounds = (tasks + most - 1) / most;
    return static_cast<unsigned>((tasks + rounds - 1) / rounds);
}

unsigned poolSize(std::size_t tasks) {
    unsigned jobs = 0;
    if (char const* text = std::getenv("CLANGBRIDGE_JOBS")) {
        char* end = nullptr;
        long const n = std::strtol(text, &end, 10); // LONG_MAX when out of range
        if (end != text && *end == '\0' && n > 0)
            jobs = static_cast<unsigned>(std::min<long>(n, 1 << 20));
    }
    return workersFor(tasks, usableCpus(), jobs);
}

} // namespace tavro::tooling::compiler

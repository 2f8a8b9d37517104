#pragma once

// How many clang workers a call starts: no more than the CPUs this process may use, than
// `CLANGBRIDGE_JOBS` allows, and than the tasks need.

#include <cstddef>
#include <string_view>

namespace tavro::tooling::compiler {

/// The CPUs a cgroup's `cpu.max` text ("QUOTA PERIOD", or "max PERIOD" for none) allows,
/// rounded up; 0 when it sets no limit or cannot be read.
unsigned cpuQuota(std::string_view cpuMax);

/// The CPUs this process may run on: its affinity mask, limited by the `cpu.max` of its
/// cgroup and of every cgroup above it. At least 1.
unsigned usableCpus();

/// Workers for `tasks` tasks on `cpus` CPUs with at most `jobs` of them (0: no cap): the
/// fewest that still finish in as many rounds as the largest pool would. At least 1.
unsigned workersFor(std::size_t tasks, unsigned cpus, unsigned jobs);

/// `workersFor` with this process's CPUs and `CLANGBRIDGE_JOBS` when that is a positive
/// number and nothing else (other texts are no cap).
unsigned poolSize(std::size_t tasks);

} // namespace tavro::tooling::compiler

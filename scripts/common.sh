# Sourced by scripts/check, scripts/example and scripts/script_example (not a command):
# the progress lines and quiet steps they share. The sourcing script sets `name` (the
# prefix of its lines) and `logs` (where each step's output is kept).

say() { printf '%s: %s\n' "$name" "$*"; }

# Runs a step with its output in a log; a failure prints the log and stops.
quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    say "failed: $* (log: $log)"
    exit 1
  fi
}

# build_with_progress <build dir> <jobs> [targets...]: builds with one progress line per
# quarter of Ninja's "[done/total]" steps; a failure prints the build's output and stops.
build_with_progress() {
  local build=$1 jobs=$2
  shift 2
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  local progress='$1 ~ /^\[[0-9]+\/[0-9]+\]$/ {
    split(substr($1, 2), n, "/"); q = int(n[1] * 4 / (n[2] + 0))
    if (q > last) { printf "%s:   %d%% of %d build steps\n", name, q * 25, n[2] + 0; last = q }
    fflush() }'
  if ! cmake --build "$build" -j"$jobs" "${targets[@]}" 2>&1 | tee "$logs/build.log" |
    awk -v last=0 -v name="$name" "$progress"; then
    cat "$logs/build.log"
    say "failed: build (log: $logs/build.log)"
    exit 1
  fi
}

# configure <build dir>: configures with BUILD_TYPE and CMAKE_ARGS.
configure() {
  say "configuring $1"
  quietly "$logs/configure.log" cmake -S "$root" -B "$1" -G Ninja \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
}

# The variables the example scripts read, for their --help.
print_variables() {
  cat <<'VARS'
Variables read:
  BUILD_DIR=<dir>        the build folder (default: build/)
  BUILD_TYPE=<type>      CMake build type (default: RelWithDebInfo)
  CMAKE_ARGS="..."       more arguments for CMake's configure step
  JOBS=<n>               parallel build jobs (default: the number of cores)
  CLANGBRIDGE_JOBS=<n>   at most this many threads for the clang service
  SETUP_ALL=1            scripts/setup installs the optional packages too (CI)
VARS
}

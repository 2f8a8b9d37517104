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

# progress <unit>: one line per quarter of the steps counted in its input, Ninja's
# "[done/total]" or CTest's "done/total Test".
progress() {
  awk -v last=0 -v name="$name" -v unit="$1" '{
    s = $1
    if (s ~ /^\[[0-9]+\/[0-9]+\]$/) s = substr(s, 2, length(s) - 2)
    else if (!(s ~ /^[0-9]+\/[0-9]+$/ && $2 == "Test")) next
    split(s, n, "/"); q = int(n[1] * 4 / (n[2] + 0))
    if (q > last) { printf "%s:   %d%% of %d %s\n", name, q * 25, n[2] + 0, unit; last = q }
    fflush() }'
}

# build_with_progress <build dir> <jobs> [targets...]: builds with one progress line per
# quarter of the build steps; a failure prints the build's output and stops.
build_with_progress() {
  local build=$1 jobs=$2
  shift 2
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  if ! cmake --build "$build" -j"$jobs" "${targets[@]}" 2>&1 | tee "$logs/build.log" |
    progress "build steps"; then
    cat "$logs/build.log"
    say "failed: build (log: $logs/build.log)"
    exit 1
  fi
}

# configure <build dir>: configures with CMAKE_ARGS, and BUILD_TYPE when it is set (a
# build folder keeps its type; a new one gets the project's default, RelWithDebInfo).
configure() {
  say "configuring $1"
  local type=()
  [ -z "${BUILD_TYPE:-}" ] || type=(-DCMAKE_BUILD_TYPE="$BUILD_TYPE")
  quietly "$logs/configure.log" cmake -S "$root" -B "$1" -G Ninja "${type[@]}" ${CMAKE_ARGS:-}
}

# require_target <build dir> <target> <option>...: stops, saying how to turn the target
# on, when the build's options leave it out.
require_target() {
  local build=$1 target=$2
  shift 2
  # grep reads the whole list: with -q it could leave early and fail the pipe.
  cmake --build "$build" --target help 2>/dev/null | grep "^$target:" >/dev/null && return
  say "$build builds no $target: its options leave it out ($(
    cd "$build" && for o in "$@"; do grep -E "^$o:BOOL=" CMakeCache.txt | sed 's/:BOOL//'; done |
      tr '\n' ' ' | sed 's/ $//'))"
  local on=()
  for o in "$@"; do on+=("-D$o=ON"); done
  say "to turn it on: CMAKE_ARGS=\"${on[*]}\" BUILD_DIR=$build scripts/$name"
  exit 1
}

# The variables the example scripts read, for their --help.
print_variables() {
  cat <<'VARS'
Variables read:
  BUILD_DIR=<dir>         the build folder (default: build/)
  BUILD_TYPE=<type>       CMake build type (default: the build folder's; RelWithDebInfo
                          for a new one)
  CMAKE_ARGS="..."        more arguments for CMake's configure step
  JOBS=<n>                parallel build jobs (default: the number of cores)
  CC=..., CXX=...         the compilers, when a build folder is configured first
  CLANGBRIDGE_JOBS=<n>    at most this many clang worker processes
  CLANGBRIDGE_TIMEOUT=<s> seconds one command may take in clang (default: 300)
  SETUP_ALL=1             scripts/setup installs the optional packages too (CI)
VARS
}

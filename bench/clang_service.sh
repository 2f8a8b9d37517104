#!/usr/bin/env bash
# The clang service against the plain compiler, measured side by side in one run:
#   1. one runAnalyses call (links + trace, through examples/analyze_example) over every
#      command of a compilation database, against `clang-14 -fsyntax-only` over the same
#      commands, as many processes at a time as the service's pool allows (wall time),
#      in turn for each pool size ($POOLS) and round ($ROUNDS, medians), with the share
#      of the call after the last worker ended: this build's own database, then a
#      generated C project of 34 units (bench/c_database.py);
#   2. loading the product with dlopen, in a fresh process: its time and resident
#      memory, and whether any clang library is mapped then;
#   3. on one big C++ unit, the instructions executed (valgrind's callgrind) by the
#      service and by clang-14, and the times of c-index-test -index-file and
#      clangd --check on that unit.
# bench_clang_service (Google Benchmark) measures one call on one small file and the peak
# memory on a generated 10 MB C file.
# Both sides get the same flags: the database's -I/-isystem/-iquote (all as -I), -D, -std
# and -x, which is what the service's compile commands carry.
#
#   bench/clang_service.sh [BUILD_DIR] [BIG_UNIT]
#   SKIP_CALLGRIND=1 leaves out part 3's instruction counts (minutes under valgrind).
#   C_DATABASE=compile_commands.json compares that database instead of the generated one.
#   DATABASE=compile_commands.json is this build's database (e.g. of a build with tests).
#   POOLS="6 default" the pool sizes (CLANGBRIDGE_JOBS; default: unset); ROUNDS=3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
big=${2:-$root/tests/collections/UnorderedElementSetTest.cpp}
db=${DATABASE:-$build/compile_commands.json}
example=$build/examples/analyze_example
[ -x "$example" ] && [ -f "$db" ] || { echo "build first: $example, $db" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The pool sizes compared: POOLS="6 default" (default), each number a CLANGBRIDGE_JOBS;
# "default" leaves it unset. The compiler runs as many processes at a time as the pool
# allows (nproc follows the CPU affinity).
pools=${POOLS:-6 default}
rounds=${ROUNDS:-3}

# The baseline's command lines of database $1, one shell line each, in $2/baseline.txt;
# the entry of the big unit $3, if there is one, in $2/big.json and $2/big.txt.
baseline() {
python3 - "$1" "$2" "$3" <<'PY'
import json, os, shlex, sys
db, out, big = sys.argv[1], sys.argv[2], sys.argv[3]
entries = json.load(open(db))
def flags(e):
    args = e.get("arguments") or shlex.split(e.get("command", ""))
    f = e["file"]
    ext = os.path.splitext(f)[1]
    lang, std, inc, defs = ("c" if ext == ".c" else "cuda" if ext == ".cu" else "c++"), None, [], []
    i = 1
    while i < len(args):
        a = args[i]
        def val(flag):
            nonlocal i
            if a == flag and i + 1 < len(args):
                i += 1
                return args[i]
            if a.startswith(flag) and len(a) > len(flag):
                return a[len(flag):]
            return None
        for flag in ("-isystem", "-iquote", "-I"):
            v = val(flag)
            if v is not None:
                inc.append(v)
                break
        else:
            v = val("-D")
            if v is not None:
                defs.append(v)
            elif a.startswith("-std="):
                std = a[5:]
            else:
                v = val("-x")
                if v is not None:
                    lang = v
        i += 1
    d = e.get("directory", ".")
    line = ["clang-14", "-fsyntax-only", "-fno-caret-diagnostics",
            "-fno-color-diagnostics", "-x", lang] + (["-std=" + std] if std else [])
    line += ["-I" + os.path.normpath(os.path.join(d, p)) for p in inc] + ["-D" + x for x in defs]
    line.append(os.path.normpath(os.path.join(d, f)))
    return line
with open(os.path.join(out, "baseline.txt"), "w") as all_:
    for e in entries:
        all_.write(shlex.join(flags(e)) + "\n")
        if os.path.normpath(os.path.join(e.get("directory", "."), e["file"])) == big:
            json.dump([e], open(os.path.join(out, "big.json"), "w"))
            open(os.path.join(out, "big.txt"), "w").write(shlex.join(flags(e)))
PY
}

now() { date +%s.%N; }
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
echo "machine: $(nproc) cores; load at start: $(cut -d' ' -f1-3 /proc/loadavg)"

# 1. A whole database ($1, named $2) for each pool size: the example's process and its
# runAnalyses call against the compiler processes, run in turn $rounds times (medians).
compare() {
  local dir=$tmp/$2 pool jobs t0 t1 t2 r
  mkdir -p "$dir"
  baseline "$1" "$dir" "$big"
  echo "database $2: $(wc -l < "$dir/baseline.txt") commands, $rounds rounds, medians"
  for pool in $pools; do
    if [ "$pool" = default ]; then jobs=$(nproc); else jobs=$pool; fi
    [ "$jobs" -gt "$(nproc)" ] && jobs=$(nproc)
    : > "$dir/times"
    for r in $(seq "$rounds"); do
      t0=$(now)
      # Status 1 (clang reported an error in some command) is still a measured call.
      if [ "$pool" = default ]; then
        env -u CLANGBRIDGE_JOBS "$example" "$1" > "$dir/service.out" 2> /dev/null || [ $? -eq 1 ]
      else
        CLANGBRIDGE_JOBS=$pool "$example" "$1" > "$dir/service.out" 2> /dev/null || [ $? -eq 1 ]
      fi
      t1=$(now)
      xargs -P "$jobs" -I{} sh -c '{} > /dev/null 2>&1' < "$dir/baseline.txt" || true
      t2=$(now)
      sed -n 's/^timing: runAnalyses \([0-9.]*\) s, clang.s workers until \([0-9.]*\) s.*/\1 \2/p' \
        "$dir/service.out" | { read -r call workers
        echo "$(echo "$t1 - $t0" | bc) $call $workers $(echo "$t2 - $t1" | bc)"; } >> "$dir/times"
    done
    local process call workers compiler
    process=$(cut -d' ' -f1 "$dir/times" | median)
    call=$(cut -d' ' -f2 "$dir/times" | median)
    workers=$(cut -d' ' -f3 "$dir/times" | median)
    compiler=$(cut -d' ' -f4 "$dir/times" | median)
    echo "  pool $pool ($jobs compiler processes at a time), load $(cut -d' ' -f1-3 /proc/loadavg):"
    echo "    service, the example's process (links + trace): wall $process s"
    echo "    service, its runAnalyses call: wall $call s, clang's workers until $workers s"
    echo "    share of the call after the last worker: $(echo "scale=3; ($call - $workers) / $call" | bc)"
    echo "    clang-14 -fsyntax-only: wall $compiler s"
    echo "    ratio process / compiler: $(echo "scale=3; $process / $compiler" | bc)"
    echo "    ratio runAnalyses / compiler: $(echo "scale=3; $call / $compiler" | bc)"
  done
  grep '^totals:' "$dir/service.out" | sed 's/^/  service found: /'
}
compare "$db" "this-build"
cdb=${C_DATABASE:-}
if [ -z "$cdb" ]; then
  python3 "$root/bench/c_database.py" "$tmp/c-project" 34
  cdb=$tmp/c-project/compile_commands.json
fi
compare "$cdb" "c-project"
baseline "$db" "$tmp" "$big"

# 2. Loading the product.
python3 - "$build/libclangbridge_lattix.so" <<'PY'
import ctypes, sys, time
def rss():
    for line in open("/proc/self/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
def clang():
    return sorted({l.split()[-1] for l in open("/proc/self/maps")
                   if "libclang-cpp" in l or "libLLVM" in l})
before = rss()
t0 = time.perf_counter()
ctypes.CDLL(sys.argv[1], mode=ctypes.RTLD_GLOBAL)
t1 = time.perf_counter()
after = rss()
print("dlopen of the product: %.2f ms (goal <= 5), %.1f MB resident (goal <= 10), "
      "clang libraries mapped: %s" % ((t1 - t0) * 1e3, (after - before) / 1024.0,
                                      ", ".join(clang()) or "none"))
PY

# 3. The big unit.
[ -f "$tmp/big.json" ] || { echo "big unit not in the database: $big"; exit 0; }
echo "big unit: $big"
bigline=$(cat "$tmp/big.txt")
if [ -z "${SKIP_CALLGRIND:-}" ]; then
  count() { # instructions of a command and every process it starts, under callgrind
    # (from the profiles: a worker's standard error is /dev/null)
    rm -f "$tmp"/cg.*.out
    valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$tmp/cg.%p.out" \
      "$@" > /dev/null 2>&1 || true
    sed -n 's/^summary: \([0-9]*\)/\1/p' "$tmp"/cg.*.out | paste -sd+ | bc
  }
  si=$(CLANGBRIDGE_JOBS=1 count "$example" "$tmp/big.json")
  ci=$(eval count $bigline)
  echo "instructions, service (links + trace, its processes together): $si"
  echo "instructions, clang-14 -fsyntax-only: $ci"
  echo "ratio service / compiler (goal <= 1.10): $(echo "scale=3; $si / $ci" | bc)"
fi
seconds() { local a b; a=$(now); "$@" > /dev/null 2>&1 || true; b=$(now); echo "$b - $a" | bc; }
echo "time, service (links + trace): $(CLANGBRIDGE_JOBS=1 seconds "$example" "$tmp/big.json") s"
echo "time, clang-14 -fsyntax-only: $(eval seconds $bigline) s"
if command -v c-index-test > /dev/null; then
  echo "time, c-index-test -index-file: $(eval seconds c-index-test -index-file ${bigline#clang-14 }) s"
fi
if command -v clangd > /dev/null; then
  mkdir -p "$tmp/cdb"
  python3 -c 'import json,sys; e=json.load(open(sys.argv[1])); json.dump(e, open(sys.argv[2], "w"))' \
    "$tmp/big.json" "$tmp/cdb/compile_commands.json"
  echo "time, clangd --check: $(seconds clangd --check="$big" --compile-commands-dir="$tmp/cdb") s"
fi
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"

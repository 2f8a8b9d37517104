#!/usr/bin/env bash
# scripts/check, scripts/example and scripts/script_example against stub cmake, ctest and
# dpkg-query and stub programs in a build folder: what they configure, print and return.
#   commands_test.sh <scripts folder>
set -uo pipefail
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only the stubs and the tools the scripts need are on PATH.
tools=$work/tools
mkdir -p "$tools"
for t in bash env cat grep sed awk tee mkdir dirname tr; do ln -s "$(command -v "$t")" "$tools/$t"; done
cat >"$tools/dpkg-query" <<'STUB'
#!/usr/bin/env bash
printf 'install ok installed'
STUB
# cmake: each call in $CALLS; `--target help` lists $TARGETS; a build counts two steps.
cat >"$tools/cmake" <<'STUB'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
case " $* " in
  *" --target help "*) for t in $TARGETS; do echo "$t: phony"; done ;;
  *" --build "*) echo "[1/2] one"; echo "[2/2] two" ;;
esac
STUB
# ctest: four tests, the last one failing with $FAILS.
cat >"$tools/ctest" <<'STUB'
#!/usr/bin/env bash
[ "${1:-}" = -N ] && { echo "Total Tests: 4"; exit 0; }
for i in 1 2 3; do echo "    Start $i: t$i"; echo "$i/4 Test #$i: t$i ....   Passed    0.01 sec"; done
if [ -n "${FAILS:-}" ]; then
  echo "4/4 Test #4: t4 ....***Failed    0.01 sec"; echo "t4 said why"
  echo "75% tests passed, 1 tests failed out of 4"; exit 8
fi
echo "4/4 Test #4: t4 ....   Passed    0.01 sec"
echo "100% tests passed, 0 tests failed out of 4"
echo "Total Test time (real) =   0.04 sec"
STUB
chmod +x "$tools"/dpkg-query "$tools"/cmake "$tools"/ctest

# A build folder with a cache and stub programs that print their arguments.
build() { # <dir> <build type> <examples ON/OFF>
  mkdir -p "$1/examples" "$1/tests/hostbind"
  printf 'CMAKE_BUILD_TYPE:STRING=%s\nTAVRO_BUILD_EXAMPLES:BOOL=%s\nTAVRO_BUILD_TESTS:BOOL=ON\nBUILD_TESTING:BOOL=OFF\n' \
    "$2" "$3" >"$1/CMakeCache.txt"
  for p in examples/analyze_example tests/hostbind/hostbind_script_example; do
    printf '#!/usr/bin/env bash\necho "%s $*"\nexit ${PROGRAM_FAILS:-0}\n' "${p##*/}" >"$1/$p"
    chmod +x "$1/$p"
  done
}

failures=0
# name | script and arguments | variables | expected status | expected calls (glob) |
# expected output (grep -E)
while IFS='|' read -r name command vars rc calls said; do
  [ -n "$name" ] || continue
  dir=$work/$name
  build "$dir/build" Release OFF
  mkdir -p "$dir/cwd"
  : >"$dir/calls"
  read -ra words <<<"$command"
  out=$(cd "$dir/cwd" && env -i PATH="$tools" HOME="$dir" CALLS="$dir/calls" BUILD_DIR="$dir/build" \
        JOBS=2 $vars bash "$scripts/${words[0]}" "${words[@]:1}" 2>&1)
  got=$?
  gotcalls=$(tr '\n' ';' <"$dir/calls")
  problems=()
  [ "$got" = "$rc" ] || problems+=("exit $got, expected $rc")
  # shellcheck disable=SC2053
  [[ $gotcalls == $calls ]] || problems+=("calls '$gotcalls', expected '$calls'")
  said=${said//@DIR@/$dir}
  said=${said//\\n/$'\n'}
  [[ $out =~ $said ]] || problems+=("output does not match '$said'")
  if [ ${#problems[@]} -gt 0 ]; then
    failures=$((failures + 1))
    printf 'FAILED %s: %s\n--- output:\n%s\n---\n' "$name" "$(IFS=';'; echo "${problems[*]}")" "$out"
  fi
done <<'ROWS'
example_keeps_build_type|example -p x|TARGETS=check|1|cmake -S * -B * -G Ninja;cmake --build * --target help;|builds no analyze_example: its options leave it out \(TAVRO_BUILD_EXAMPLES=OFF\)\nexample: to turn it on: CMAKE_ARGS="-DTAVRO_BUILD_EXAMPLES=ON" BUILD_DIR=@DIR@/build scripts/example$
example_build_type_asked|example -p x|TARGETS=analyze_example BUILD_TYPE=Debug|0|cmake -S * -G Ninja -DCMAKE_BUILD_TYPE=Debug;cmake --build * --target help;cmake --build * --target analyze_example;|example:   50% of 2 build steps\nexample:   100% of 2 build steps\nanalyze_example -p x$
example_status|example|TARGETS=analyze_example PROGRAM_FAILS=1|1|*|analyze_example $
script_example_relative|script_example here|TARGETS=hostbind_script_example|0|*|\nhostbind_script_example @DIR@/cwd/here$
script_example_default|script_example|TARGETS=hostbind_script_example|0|*|\nhostbind_script_example $
script_example_unknown_option|script_example --bogus|TARGETS=hostbind_script_example|2||^script_example: unknown option --bogus
script_example_two_folders|script_example a b|TARGETS=hostbind_script_example|2||^script_example: one folder at most: a b$
script_example_tests_off|script_example|TARGETS=check|1|*|builds no hostbind_script_example: its options leave it out \(TAVRO_BUILD_TESTS=ON BUILD_TESTING=OFF\)\n
script_example_status|script_example x|TARGETS=hostbind_script_example PROGRAM_FAILS=1|1|*|hostbind_script_example @DIR@/cwd/x$
check_test_progress|check||0|*|check: testing \(4 tests\)\ncheck:   25% of 4 tests\ncheck:   50% of 4 tests\ncheck:   75% of 4 tests\ncheck:   100% of 4 tests\n100% tests passed, 0 tests failed out of 4\nTotal Test time
check_test_failure|check|FAILS=1|1|*|check:   100% of 4 tests\n4/4 Test #4: t4 [.]+[*]+Failed[^\n]*\nt4 said why\n75% tests passed, 1 tests failed out of 4\ncheck: failed: tests
ROWS

[ "$failures" -eq 0 ] || { echo "$failures rows failed"; exit 1; }
echo "all rows passed"

#!/usr/bin/env bash
# scripts/setup against stub dpkg-query, id, apt-get and sudo: what it runs, says and
# returns for each kind of machine.
#   setup_test.sh <scripts/setup>
set -uo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only the stubs and the few tools the script needs are on PATH, so no real sudo is found.
tools=$work/tools
mkdir -p "$tools"
for t in bash grep cat mktemp rm env; do ln -s "$(command -v "$t")" "$tools/$t"; done

stubs() { # <dir> <with-sudo>
  mkdir -p "$1"
  cat >"$1/dpkg-query" <<'STUB'
#!/usr/bin/env bash
p=${*: -1}
case " $MISSING " in *" $p "*) exit 1 ;; esac
printf 'install ok installed'
STUB
  cat >"$1/id" <<'STUB'
#!/usr/bin/env bash
echo "$UID_STUB"
STUB
  cat >"$1/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
[ -z "${APT_FAILS:-}" ] || { echo "E: no network"; exit 100; }
STUB
  if [ "$2" = yes ]; then
    cat >"$1/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo" >>"$CALLS"
exec "$@"
STUB
  fi
  chmod +x "$1"/*
}

failures=0
# name | uid | sudo | missing | SETUP_ALL | apt fails | expected rc | expected calls | expected output (grep -E)
while IFS='|' read -r name uid sudo missing all aptfails rc calls said; do
  [ -n "$name" ] || continue
  dir=$work/$name
  stubs "$dir/bin" "$sudo"
  : >"$dir/calls"
  out=$(env -i PATH="$dir/bin:$tools" UID_STUB="$uid" MISSING="$missing" SETUP_ALL="$all" \
        APT_FAILS="$aptfails" \
        CALLS="$dir/calls" bash "$setup" 2>&1)
  got=$?
  gotcalls=$(tr '\n' ';' <"$dir/calls" 2>/dev/null || cat "$dir/calls")
  problems=()
  [ "$got" = "$rc" ] || problems+=("exit $got, expected $rc")
  case "$gotcalls" in $calls) ;; *) problems+=("calls '$gotcalls', expected '$calls'") ;; esac
  if [ -z "$said" ]; then
    [ -z "$out" ] || problems+=("printed '$out', expected nothing")
  elif ! grep -Eq -- "$said" <<<"$out"; then
    problems+=("output does not match '$said'")
  fi
  if [ ${#problems[@]} -ne 0 ]; then
    failures=$((failures + 1))
    echo "FAILED $name: ${problems[*]}"
    echo "$out" | sed 's/^/  | /'
  fi
done <<'CASES'
nothing missing|1000|no||||0||
root installs|0|no|cmake libgtest-dev|||0|apt-get update -qq;apt-get install -y -qq --no-install-recommends cmake libgtest-dev;|installing cmake libgtest-dev
root says why|0|no|cmake|||0|apt-get update*|the build needs them
user with sudo|1000|yes|ninja-build|||0|sudo;apt-get update -qq;sudo;apt-get install*ninja-build;|installing ninja-build
user without sudo|1000|no|cmake clang-14|||1||missing Debian packages: cmake clang-14
user without sudo names the command|1000|no|cmake clang-14|||1||apt-get update && apt-get install -y --no-install-recommends cmake clang-14
failed install|0|no|cmake||yes|1|apt-get update -qq;|E: no network
only optional ones missing, no root|1000|no|libbenchmark-dev clang-format-14 libclang-rt-14-dev|||0||optional libclang-rt-14-dev is missing: the fuzz targets
optional ones are not installed as root|0|no|libbenchmark-dev|||0||benchmarks in bench/ are not built
a required one with an optional one|0|no|cmake libbenchmark-dev|||0|apt-get update -qq;apt-get install -y -qq --no-install-recommends cmake;|optional libbenchmark-dev is missing
SETUP_ALL installs the optional ones|0|no|libclang-rt-14-dev|1||0|apt-get update -qq;apt-get install -y -qq --no-install-recommends libclang-rt-14-dev;|installing libclang-rt-14-dev
SETUP_ALL without root fails on an optional one|1000|no|libbenchmark-dev|1||1||missing Debian packages: libbenchmark-dev
CASES
exit $((failures != 0))

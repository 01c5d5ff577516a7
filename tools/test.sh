#!/usr/bin/env bash
# Runs every test of the project, installing what it needs first:
#   1. the native unit and interop tests under AddressSanitizer + UndefinedBehaviorSanitizer;
#   2. the Windows build: the 32-bit product must build; its tests (and the installer's
#      end-to-end walks) run under Wine — the 32-bit build where this machine can run
#      32-bit programs, else the same code built for 64-bit Windows under wine64;
#   3. every fuzz target for a short bounded time on its seed corpus.
# Ends with one line "N passed, N failed" over all of it.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fuzz_seconds=${TM_FUZZ_SECONDS:-15}

"$root/tools/install-deps.sh" || { echo "0 passed, 1 failed"; exit 1; }

passed=0
failed=0
failures=()
note_fail() { failed=$((failed + 1)); failures+=("$1"); }

# Runs ctest in a build folder and adds its counts to the totals.
run_ctest() {
  local label=$1 dir=$2
  shift 2
  local log=$dir/ctest.log
  ctest --test-dir "$dir" --output-on-failure "$@" 2>&1 | tee "$log" | grep -E -v '^\s+(Start|[0-9]+/[0-9]+ Test)' || true
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$line" ]; then
    note_fail "$label: ctest ran nothing"
    return
  fi
  local total bad
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  [ "$bad" -eq 0 ] || failures+=("$label: $bad test(s)")
}

build() {
  local label=$1
  shift
  echo "== build $label"
  if ! "$root/tools/build.sh" "$@" >"$root/build/$label-build.log" 2>&1; then
    tail -40 "$root/build/$label-build.log"
    note_fail "build $label"
    return 1
  fi
}

mkdir -p "$root/build"

if build asan asan -j2; then
  echo "== native tests (ASan + UBSan)"
  run_ctest native "$root/build/asan" -j2
fi

build win32 win32 -j2 || true
if "$root/tools/wine-run.sh" --can-run-32; then
  windir=$root/build/win32
else
  echo "== this machine cannot run 32-bit programs: Windows tests use the win64 build"
  build win64 win64 -j2 && windir=$root/build/win64 || windir=
fi
if [ -n "$windir" ]; then
  echo "== Windows tests under Wine ($(basename "$windir"))"
  run_ctest wine "$windir"
fi

if build fuzz fuzz -j2; then
  echo "== fuzz targets, ${fuzz_seconds}s each"
  fuzz_out=$("$root/tools/fuzz.sh" "$fuzz_seconds")
  echo "$fuzz_out"
  line=$(tail -1 <<<"$fuzz_out")
  p=$(sed -E 's/fuzz: ([0-9]+) passed.*/\1/' <<<"$line")
  f=$(sed -E 's/.* ([0-9]+) failed/\1/' <<<"$line")
  passed=$((passed + p))
  failed=$((failed + f))
  [ "$f" -eq 0 ] || failures+=("fuzz: $f target(s)")
fi

echo
for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz build on its committed seed corpus.
#   tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# The test command runs each for a short bounded time; for a real campaign run e.g.
#   tools/fuzz.sh 3600 inflate
# New inputs go to build/fuzz/corpus/<target> (the committed corpus is only read);
# crashes are written to build/fuzz/crashes/<target>/.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
bin=$root/build/fuzz/bin
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do
    [ -x "$f" ] && targets+=("$(basename "$f" | sed 's/^fuzz_//')")
  done
fi
passed=0
failed=0
for t in "${targets[@]}"; do
  work=$root/build/fuzz/corpus/$t
  crashes=$root/build/fuzz/crashes/$t
  mkdir -p "$work" "$crashes"
  seeds=$root/fuzz/corpus/$t
  [ -d "$seeds" ] || seeds=
  if "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
      -print_final_stats=0 -artifact_prefix="$crashes/" "$work" $seeds >"$root/build/fuzz/$t.log" 2>&1; then
    echo "fuzz $t: ok ($(grep -o 'cov: [0-9]*' "$root/build/fuzz/$t.log" | tail -1), ${seconds}s)"
    passed=$((passed + 1))
  else
    echo "fuzz $t: FAILED, see build/fuzz/$t.log and $crashes"
    tail -30 "$root/build/fuzz/$t.log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ]

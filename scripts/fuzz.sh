#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time. A crashing input is written into the
# target's corpus folder under fuzz/corpus/, where the test suite replays it from then on.
# Undefined behaviour counts as a crash: the targets are built not to recover from it, the
# sanitizer is told to halt on it, and a target whose log holds a sanitizer's report fails
# even when it ended well.
set -uo pipefail
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
build_dir=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for program in "$build_dir"/fuzz/fuzz_*; do
  [ -x "$program" ] || continue
  case "$program" in *_replay) continue ;; esac
  name=$(basename "$program"); name=${name#fuzz_}
  seeds="$root/fuzz/corpus/$name"
  work="$build_dir/fuzz/work-$name"
  mkdir -p "$work"
  echo "== $name: ${seconds}s" >&2
  if ! "$program" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$seeds/crash-" "$work" "$seeds" 2>"$work.log"; then
    echo "!! $name crashed; the input is in $seeds (log: $work.log)" >&2
    tail -n 30 "$work.log" >&2
    status=1
  elif grep -q -E 'runtime error:|ERROR: [A-Za-z]+Sanitizer' "$work.log"; then
    echo "!! $name met undefined behaviour it went on from (log: $work.log)" >&2
    grep -m 5 -E 'runtime error:|ERROR: [A-Za-z]+Sanitizer' "$work.log" >&2
    status=1
  else
    grep -E 'stat::number_of_executed_units|cov:' "$work.log" | tail -n 2 >&2
  fi
done
exit $status

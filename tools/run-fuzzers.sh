#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for SECONDS each, JOBS of them at a time, and fails
# when any of them found something. A found input is copied to fuzz/regressions/TARGET/, so
# the normal test build replays it from then on.
#   usage: tools/run-fuzzers.sh BUILD_DIR SECONDS [JOBS]
set -euo pipefail

build=$1
seconds=$2
jobs=${3:-1}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$build/fuzz-runs
mkdir -p "$work/corpus" "$work/findings"

targets=()
for program in "$build"/fuzz/fuzz_*; do
  [ -x "$program" ] && targets+=("${program##*/fuzz_}")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets in $build/fuzz; build them first" >&2
  exit 2
fi

run_target() {
  local target=$1
  local corpus=$work/corpus/$target
  mkdir -p "$corpus"
  local inputs=("$corpus")
  for d in "$source_dir/fuzz/seeds/$target" "$source_dir/fuzz/regressions/$target"; do
    [ -d "$d" ] && inputs+=("$d")
  done
  rm -f "$work/findings/$target-"*
  local status=0
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=3072 \
    -max_len=4096 -len_control=0 -print_final_stats=1 -artifact_prefix="$work/findings/$target-" \
    "${inputs[@]}" > "$work/$target.log" 2>&1 || status=$?
  echo "$status" > "$work/$target.status"
}
export -f run_target
export build seconds work source_dir

start=$(date +%s)
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}'
elapsed=$(( $(date +%s) - start ))

failed=0
total_runs=0
total_calls=0
printf '%-14s %14s %16s  %s\n' target executions "service calls" result
for target in "${targets[@]}"; do
  log=$work/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  calls=$(sed -n 's/^tsrdesk fuzz: service calls: *//p' "$log" | tail -1)
  status=$(cat "$work/$target.status")
  result=ok
  if [ "$status" != 0 ]; then
    failed=1
    result="FINDING (exit $status), see $log"
    mkdir -p "$source_dir/fuzz/regressions/$target"
    for f in "$work/findings/$target-"*; do
      [ -f "$f" ] || continue
      cp "$f" "$source_dir/fuzz/regressions/$target/${f##*/$target-}"
      result="$result; input saved as fuzz/regressions/$target/${f##*/$target-}"
    done
  fi
  total_runs=$(( total_runs + ${runs:-0} ))
  total_calls=$(( total_calls + ${calls:-0} ))
  printf '%-14s %14s %16s  %s\n' "$target" "${runs:-?}" "${calls:--}" "$result"
done
printf '%-14s %14s %16s  %s\n' all "$total_runs" "$total_calls" "in ${elapsed} s"
exit $failed

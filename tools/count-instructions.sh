#!/usr/bin/env bash
# Host instructions per operation of the hot paths, counted with callgrind: each scenario of
# count_probe runs with N and with 2N operations, and the difference divided by N leaves out
# the start-up. Instruction counts do not vary from run to run as times do.
# Usage: tools/count-instructions.sh BUILD_DIR [SCENARIO=N ...]
set -euo pipefail

build_dir=${1:?usage: count-instructions.sh BUILD_DIR [SCENARIO=N ...]}
shift
probe="$build_dir/bench/count_probe"

if ! command -v valgrind > /dev/null; then
    echo "instruction counts skipped: valgrind is not installed (apt-get install valgrind)"
    exit 0
fi
if [[ ! -x $probe ]]; then
    echo "count-instructions: $probe is missing; build the benchmarks first (make build)" >&2
    exit 1
fi

# Operations per scenario: enough that the per-operation figure is exact to the instruction,
# few enough that the whole table takes seconds under callgrind.
declare -A runs=([idle-tick]=2000 [idle-desk]=4000 [empty-int]=20000 [teletype]=4000 [word-60]=1000
                 [word-8000]=100)
for arg in "$@"; do runs[${arg%%=*}]=${arg#*=}; done

# Instructions callgrind collects over one run of the probe.
collected() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$probe" "$1" "$2" 2>&1 |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf '%-12s %14s  %s\n' scenario 'instr/op' 'operation'
while IFS=$'\t' read -r name what; do
    n=${runs[$name]:-1000}
    once=$(collected "$name" "$n")
    twice=$(collected "$name" $((2 * n)))
    if [[ -z $once || -z $twice ]]; then
        echo "count-instructions: callgrind gave no count for $name" >&2
        exit 1
    fi
    per_op=$(awk -v a="$once" -v b="$twice" -v n="$n" 'BEGIN { printf "%.1f", (b - a) / n }')
    printf '%-12s %14s  %s (N=%d)\n' "$name" "$per_op" "$what" "$n"
done < <("$probe" --list)

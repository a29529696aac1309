#!/usr/bin/env bash
# The interpreter against DOSBox on the program mix of bench/cpu/mix.asm (a .COM program):
# host instructions per emulated instruction, counted with callgrind (runs of N and 2N passes,
# the difference divided by the instructions of N passes), and the speed of DOSBox's normal
# core (cycles=max, headless with SDL's dummy drivers) in emulated instructions per CPU second,
# the CPU seconds of the mix less those of an empty run, beside the interpreter's own speed
# (cpu_bench's MIPS) measured in the same run, and the ratio of the two.
# Usage: tools/cpu-bench.sh BUILD_DIR [PASSES]
set -euo pipefail

build_dir=${1:?usage: cpu-bench.sh BUILD_DIR [PASSES]}
passes=${2:-2000}
probe="$build_dir/bench/mix_probe"
mix="$build_dir/bench/MIX.COM"

if [[ ! -x $probe || ! -f $mix ]]; then
    echo "cpu bench skipped: the program mix was not built (nasm missing? apt-get install nasm)"
    exit 0
fi
per_pass=$(("$("$probe" "$mix" 2 --count)" - "$("$probe" "$mix" 1 --count)"))
echo "program mix: $per_pass instructions a pass"

if command -v valgrind > /dev/null; then
    collected() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$probe" "$mix" "$1" 2>&1 |
            sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
    }
    once=$(collected 10)
    twice=$(collected 20)
    awk -v a="$once" -v b="$twice" -v n="$per_pass" \
        'BEGIN { printf "interpreter: %.1f host instructions per emulated instruction (callgrind)\n", (b - a) / (10 * n) }'
else
    echo "host instructions skipped: valgrind is not installed (apt-get install valgrind)"
fi

if ! command -v dosbox > /dev/null; then
    echo "DOSBox comparison skipped: dosbox is not installed (apt-get install dosbox)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$mix" "$work/c/MIX.COM"
cat > "$work/dosbox.conf" << 'CONF'
[sdl]
output=surface
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
CONF
# CPU seconds (user and system) of one DOSBox run of the mix with $1 passes.
cpu_seconds() {
    local TIMEFORMAT='%U %S'
    local times
    times=$({ time SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" \
        -c "mount c $work/c" -c "c:" -c "MIX.COM $1" -c "exit" > /dev/null 2>&1; } 2>&1)
    awk '{ print $1 + $2 }' <<< "$times"
}
empty=$(cpu_seconds 0)
full=$(cpu_seconds "$passes")
awk -v e="$empty" -v f="$full" -v n="$per_pass" -v p="$passes" \
    'BEGIN { printf "DOSBox normal core: %.1f M instructions per CPU second (%d passes: %.2f s less %.2f s empty)\n", n * p / (f - e) / 1e6, p, f, e }'
bench="$build_dir/bench/cpu_bench"
if [[ -x $bench ]]; then
    ours=$("$bench" 2> /dev/null | sed -n 's/.*MIPS=\([0-9.]*\).*/\1/p')
    awk -v e="$empty" -v f="$full" -v n="$per_pass" -v p="$passes" -v o="$ours" \
        'BEGIN { d = n * p / (f - e) / 1e6; printf "interpreter: %.1f M instructions per second (cpu_bench), %.2f times the DOSBox normal core\n", o, o / d }'
fi

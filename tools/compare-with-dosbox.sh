#!/usr/bin/env bash
# Runs the DOS probes of tests/dos/probes under Debian's DOSBox (headless) and shows, per
# probe, how DOSBox's output compares with the one recorded in NAME.dosbox, and where it
# departs from what this project's DOS gives (NAME.out): the lines each probe's source
# explains. With --record, NAME.dosbox is written anew.
# usage: tools/compare-with-dosbox.sh [--record] [NAME...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
probes=$here/tests/dos/probes
record=0
[ "${1:-}" = "--record" ] && { record=1; shift; }
command -v nasm > /dev/null || { echo "compare-with-dosbox: nasm is not installed" >&2; exit 1; }
command -v dosbox > /dev/null || { echo "compare-with-dosbox: dosbox is not installed" >&2; exit 1; }
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for out in "$probes"/*.out; do names+=("$(basename "$out" .out)"); done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in "${names[@]}"; do
  lower=$(echo "$name" | tr A-Z a-z)
  drive=$work/$name
  mkdir -p "$drive"
  program=$name.COM
  grep -q '^section header' "$probes/src/$lower.asm" && program=$name.EXE
  nasm -f bin -I"$probes/src/" -o "$drive/$program" "$probes/src/$lower.asm"
  if [ -f "$probes/$name.files" ]; then
    while IFS= read -r path; do [ -n "$path" ] && cp -r "$probes/$path" "$drive/$path"; done < "$probes/$name.files"
  fi
  [ -f "$probes/$name.in" ] && cp "$probes/$name.in" "$drive/_IN"
  args=""
  [ -f "$probes/$name.args" ] && args=$(cat "$probes/$name.args")
  "$here/tools/dosbox-run.sh" "$drive" "$program" $args
  if [ $record -eq 1 ]; then
    cp "$drive/_OUT" "$probes/$name.dosbox"
  elif ! cmp -s "$drive/_OUT" "$probes/$name.dosbox"; then
    echo "== $name: DOSBox now gives other lines than $name.dosbox:"
    diff "$probes/$name.dosbox" "$drive/_OUT" || true
  fi
  echo "== $name: DOSBox (<) and this DOS (>), as the source explains:"
  diff "$drive/_OUT" "$probes/$name.out" && echo "   (the same)"
done

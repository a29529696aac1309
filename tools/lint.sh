#!/usr/bin/env bash
# Checks the names in every source file of the tree against the .clang-tidy of its folder.
# Usage: tools/lint.sh BUILD_DIR [JOBS]. BUILD_DIR holds the compile_commands.json of any
# configured build of this tree; a source that build does not compile is checked with the
# tree's include path alone. A break in a path that tools/lint-strict holds strictly (the
# whole tree, unless a path is exempted there) fails the run; breaks in an exempted path are
# listed, for when its rework lands.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: tools/lint.sh BUILD_DIR [JOBS]}
jobs=${2:-2}
build=$(cd "$build" && pwd)
database=$build/compile_commands.json
if [ ! -f "$database" ]; then
  echo "lint: no compile database in $build: configure a build there first (cmake -S . -B $build)" >&2
  exit 1
fi
tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [ -z "$tidy" ]; then
  echo "lint: clang-tidy is missing: run tools/ensure-deps.sh (as root it installs it)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The project's own sources, once each (a fuzz target can stand in the database twice).
sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$database" | grep "^$root/" | grep -v "^$build/" |
  sort -u > "$work/files"
# The sources of the tree that this build does not compile (the installed package's consumer, a
# target configured out): checked with the tree's standard and include path alone.
if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$root" ls-files --cached --others --exclude-standard -- '*.cpp' | sed "s|^|$root/|"
else
  find "$root" -path "$root/build" -prune -o -path "$build" -prune -o -name '*.cpp' -print
fi | while IFS= read -r file; do [ -f "$file" ] && echo "$file"; done | sort -u |
  comm -23 - "$work/files" > "$work/loose"
export tidy build work root
export header_filter="^$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')/"
# check_one FILE [loose]: a loose file has no entry in the compile database.
check_one() {
  local report status=0
  report=$work/$(printf '%s' "$1" | md5sum | cut -c1-16)
  if [ "${2:-}" = loose ]; then
    "$tidy" --quiet --header-filter="$header_filter" "$1" -- -std=c++20 "-I$root" \
      > "$report.raw" 2> "$report.err" || status=$?
  else
    "$tidy" -p "$build" --quiet --header-filter="$header_filter" "$1" > "$report.raw" \
      2> "$report.err" || status=$?
  fi
  # 1 is a file that clang cannot compile: its names are still checked and its errors count
  # as breaks, an error in a header of the system as one of the file. Anything else (a crash)
  # leaves the file unchecked, which fails the run.
  awk -v root="$root/" -v file="$1" '
    /^\/[^:]+:[0-9]+:[0-9]+: error: / && index($0, root) != 1 {
      print file ":1:1: error: clang cannot compile it: " $0; next }
    { print }' "$report.raw" > "$report.out"
  if [ "$status" -gt 1 ]; then
    { echo "lint: clang-tidy failed (status $status) on $1:"; tail -n 20 "$report.err"; } \
      > "$report.failed"
  fi
}
export -f check_one
xargs -a "$work/files" -P "$jobs" -I{} bash -c 'check_one "$1"' _ {}
xargs -a "$work/loose" -P "$jobs" -I{} bash -c 'check_one "$1" loose' _ {}
if compgen -G "$work/*.failed" > /dev/null; then
  cat "$work"/*.failed >&2
  exit 1
fi

# Each break once, however many files include its header; paths from the tree's root. A
# diagnostic without a place (a name the compiler made up) names no file of ours.
cat "$work"/*.out | grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error): ' | sed "s|^$root/||" | sort -u |
  sort -t: -k1,1 -k2,2n -k3,3n > "$work/breaks" || true

# tools/lint-strict: path patterns held strictly, one a line; a "!" line exempts what it matches.
strict() {
  local path=$1 held pattern
  held=0
  while read -r pattern; do
    case $pattern in
      '' | '#'*) ;;
      '!'*) [[ $path == ${pattern#!}* ]] && held=0 ;;
      *) [[ $path == $pattern* ]] && held=1 ;;
    esac
  done < "$root/tools/lint-strict"
  [ "$held" -eq 1 ]
}
: > "$work/held"
: > "$work/listed"
while IFS= read -r line; do
  if strict "${line%%:*}"; then echo "$line" >> "$work/held"; else echo "$line" >> "$work/listed"; fi
done < "$work/breaks"

files=$(($(wc -l < "$work/files") + $(wc -l < "$work/loose")))
if [ -s "$work/listed" ]; then
  echo "lint: names not yet held to their folder's rule (listed, not failed on):"
  cat "$work/listed"
  echo "lint: per folder:"
  cut -d/ -f1 "$work/listed" | sort | uniq -c
fi
if [ -s "$work/held" ]; then
  echo "lint: names that break their folder's .clang-tidy:" >&2
  cat "$work/held" >&2
  echo "lint: $(wc -l < "$work/held") breaks in the strictly held paths ($files files checked):" \
    "rename them to their folder's rule, or, for a name that other programs know it by, add it" \
    "to the exceptions of the folder's .clang-tidy" >&2
  exit 1
fi
if [ -s "$work/listed" ]; then
  echo "lint: $files files checked, the strictly held paths clean"
else
  echo "lint: $files files checked, every name to its folder's rule"
fi

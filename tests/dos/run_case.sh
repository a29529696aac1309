#!/usr/bin/env bash
# Runs one case of a case folder under `tsrdesk dos` and compares what it printed and its exit
# status with the case's NAME.out and NAME.rc, as the READMEs of the case folders describe:
# the program and the paths NAME.files names are copied into an empty folder, the drive;
# NAME.args are its arguments, NAME.in its standard input, NAME.opts options of `tsrdesk dos`
# itself (one a line). The program file is NAME.COM or NAME.EXE (or what NAME.prog names), in
# the case folder or in PROGRAMS when it is built. OPTIONs after PROGRAMS go to every case
# (--xt runs it on the XT).
# usage: run_case.sh TSRDESK CASES NAME [PROGRAMS [OPTION...]]
set -u
tsrdesk=$1 name=$3
cases=$(cd "$2" && pwd) programs=$(cd "${4:-$2}" && pwd)
shift $(($# < 4 ? $# : 4))
work=$(mktemp -d "${TEST_TMPDIR:-/tmp}/dos-case-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/drive"

program=""
if [ -f "$cases/$name.prog" ]; then
  program=$(tr -d '\r\n' < "$cases/$name.prog")
else
  for ext in COM EXE; do
    for dir in "$cases" "$programs"; do
      [ -f "$dir/$name.$ext" ] && { program=$name.$ext; break 2; }
    done
  done
fi
[ -n "$program" ] || { echo "case $name: no program file"; exit 1; }
if [ -f "$cases/$program" ]; then cp "$cases/$program" "$work/drive/"; else cp "$programs/$program" "$work/drive/"; fi
if [ -f "$cases/$name.files" ]; then
  while IFS= read -r path || [ -n "$path" ]; do
    [ -n "$path" ] || continue
    mkdir -p "$work/drive/$(dirname "$path")"
    cp -r "$cases/$path" "$work/drive/$path"
  done < "$cases/$name.files"
fi
args=()
[ -f "$cases/$name.args" ] && read -r -a args < "$cases/$name.args"
opts=("$@")
if [ -f "$cases/$name.opts" ]; then
  while IFS= read -r opt || [ -n "$opt" ]; do [ -n "$opt" ] && opts+=("$opt"); done < "$cases/$name.opts"
fi
input=/dev/null
[ -f "$cases/$name.in" ] && input=$cases/$name.in
expected_rc=0
[ -f "$cases/$name.rc" ] && expected_rc=$(tr -d '\r\n ' < "$cases/$name.rc")

(cd "$work/drive" && "$tsrdesk" dos --drive "$work/drive" "${opts[@]}" "$program" "${args[@]}" \
    < "$input" > "$work/stdout" 2> "$work/stderr")
rc=$?

status=0
if ! cmp -s "$work/stdout" "$cases/$name.out"; then
  echo "case $name: standard output differs from $name.out (< expected, > got):"
  cmp "$cases/$name.out" "$work/stdout" | head -1
  diff "$cases/$name.out" "$work/stdout" | head -40
  status=1
fi
if [ "$rc" != "$expected_rc" ]; then
  echo "case $name: exit status $rc, expected $expected_rc"
  status=1
fi
if [ $status -ne 0 ]; then
  echo "standard error:"
  head -20 "$work/stderr"
fi
exit $status

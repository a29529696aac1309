#!/usr/bin/env bash
# Runs one case of a case folder under `tsrdesk dos` and compares what it printed and its exit
# status with the case's NAME.out and NAME.rc, as the READMEs of the case folders describe:
# the program and the paths NAME.files names are copied into an empty folder, the drive;
# NAME.args are its arguments, NAME.in its standard input, NAME.opts options of `tsrdesk dos`
# itself (one a line). The program file is NAME.COM or NAME.EXE (or what NAME.prog names), in
# the case folder or in PROGRAMS when it is built. OPTIONs after PROGRAMS go to every case
# (--xt runs it on the XT).
#
# NAME.segments marks words of the output that are segments where DOS put the program: lines
# "LINE FIELD psp" or "LINE FIELD environment" (FIELD counted from 1, fields split at blanks).
# What DOSBox printed there is where DOSBox put it; the case expects there the segments this
# DOS names in its trace of the run, in the same four lower-case hex digits.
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

expected=$cases/$name.out
if [ -f "$cases/$name.segments" ]; then
  opts+=(--trace)
fi
(cd "$work/drive" && "$tsrdesk" dos --drive "$work/drive" "${opts[@]}" "$program" "${args[@]}" \
    < "$input" > "$work/stdout" 2> "$work/stderr")
rc=$?
if [ -f "$cases/$name.segments" ]; then
  psp=$(sed -n 's/^dos: .* runs at PSP \([0-9A-F]\{4\}\)h.*/\1/p' "$work/stderr" | head -1 | tr A-F a-f)
  env=$(sed -n 's/^dos: .* runs at PSP .*, environment \([0-9A-F]\{4\}\)h.*/\1/p' "$work/stderr" | head -1 | tr A-F a-f)
  expected=$work/expected
  awk -v psp="$psp" -v env="$env" -v marks="$cases/$name.segments" '
    BEGIN { while ((getline m < marks) > 0) { split(m, f, " "); what[f[1] " " f[2]] = f[3]; has[f[1]] = 1 } }
    !has[NR] { print; next }
    { cr = sub(/\r$/, ""); n = split($0, w, " "); line = ""
      for (i = 1; i <= n; i++) {
        k = what[NR " " i]; if (k == "psp") w[i] = psp; else if (k == "environment") w[i] = env
        line = line (i > 1 ? " " : "") w[i] }
      printf "%s%s\n", line, cr ? "\r" : "" }' "$cases/$name.out" > "$expected"
fi

status=0
if ! cmp -s "$work/stdout" "$expected"; then
  echo "case $name: standard output differs from $name.out (< expected, > got):"
  cmp "$expected" "$work/stdout" | head -1
  diff "$expected" "$work/stdout" | head -40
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

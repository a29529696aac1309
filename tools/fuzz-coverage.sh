#!/usr/bin/env bash
# Replays the fuzz corpora through the coverage build's replay programs and reports the
# source-based coverage of the programs' code (llvm-profdata-14, llvm-cov-14).
#   usage: tools/fuzz-coverage.sh COVERAGE_BUILD_DIR CORPUS_DIR
set -euo pipefail

build=$1
corpora=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"

objects=()
for program in "$build"/fuzz/replay_*; do
  [ -x "$program" ] || continue
  target=${program##*/replay_}
  inputs=()
  for d in "$corpora/$target" "$source_dir/fuzz/seeds/$target" "$source_dir/fuzz/regressions/$target"; do
    [ -d "$d" ] && inputs+=("$d")
  done
  [ ${#inputs[@]} -gt 0 ] || continue
  echo "fuzz-coverage: replaying $target" >&2
  LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" "$program" "${inputs[@]}" > /dev/null 2>&1
  objects+=(-object "$program")
done
if [ ${#objects[@]} -eq 0 ]; then
  echo "fuzz-coverage: no corpus to replay; run make fuzz first" >&2
  exit 2
fi
llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
# The first object is given plainly, the others with -object.
report() {
  llvm-cov-14 report "${objects[1]}" "${objects[@]:2}" -instr-profile="$profiles/all.profdata" "$@"
}
report "$source_dir/platform" "$source_dir/common" "$source_dir/sysserv" "$source_dir/uiserv" \
  "$source_dir/alarmpop" "$source_dir/apps/script" "$source_dir/desk/book" \
  "$source_dir/desk/calendar" "$source_dir/terminal"
echo
echo "The three programs alone (sysserv, uiserv, alarmpop):"
report "$source_dir/sysserv" "$source_dir/uiserv" "$source_dir/alarmpop" | tail -1

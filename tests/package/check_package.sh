#!/usr/bin/env bash
# Installs the library into a scratch prefix and builds and runs a small caller against it.
set -euo pipefail
build_dir=$1
source_dir=$2
flags=${3:-}  # the sanitizer flags the library was built with, if any
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" > /dev/null
# The Lua module goes under the Lua C path of the prefix and leaves Lua to its interpreter.
module=$(find "$work/prefix" -path '*/lua/5.4/tsrdesk.so')
if [[ -z $module ]]; then
  echo "cmake --install put no tsrdesk.so under lib/lua/5.4" >&2
  exit 1
fi
if readelf -d "$module" | grep -q 'NEEDED.*liblua'; then
  echo "$module links a Lua library; it must take Lua from the interpreter" >&2
  exit 1
fi
cmake -S "$source_dir/tests/package/consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > /dev/null
cmake --build "$work/build" > /dev/null
"$work/build/consumer"

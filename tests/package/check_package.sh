#!/usr/bin/env bash
# Installs the library into a scratch prefix and builds and runs a small caller against it.
set -euo pipefail
build_dir=$1
source_dir=$2
flags=${3:-}  # the sanitizer flags the library was built with, if any
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" > /dev/null
cmake -S "$source_dir/tests/package/consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > /dev/null
cmake --build "$work/build" > /dev/null
"$work/build/consumer"

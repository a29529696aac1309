#!/usr/bin/env bash
# Runs a Lua script with the system's lua5.4, the C build of Lua, which finds require("tsrdesk")
# in MODULE_DIR. Exits 77 (skipped) when there is no lua5.4. TSRDESK_LUA_PRELOAD names the
# sanitizer runtimes a sanitized module needs loaded first, for lua5.4 alone.
# Usage: run_in_system_lua.sh MODULE_DIR SCRIPT [ARG...]
set -euo pipefail
module_dir=$1
shift
if ! command -v lua5.4 > /dev/null; then
  echo "skipped: no lua5.4 interpreter (Debian's package lua5.4)"
  exit 77
fi
export LUA_CPATH="$module_dir/?.so"
LD_PRELOAD="${TSRDESK_LUA_PRELOAD:-}" exec lua5.4 "$@"

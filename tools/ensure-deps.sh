#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed. As root it installs what is
# missing with apt-get; otherwise it prints the exact command to run and fails.
set -euo pipefail

# Build: compilers, tests, benchmarks, Lua for scripts. The desk: ncurses for terminfo, libvterm
# as the tests' headless terminal, libpulse-simple for sound. Screenshots: libpng, zlib for
# gzip-compressed fonts and the PC font of console-data. Calendars: libical, and
# python3-icalendar as a second reader of what `tsrdesk export` writes. Tools: tmux for the
# end-to-end desk test, tzdata for the zone of the desk's summer-time test, lua5.4 for the Lua
# module test, clang with libFuzzer for `make fuzz`, valgrind for instruction counts, nasm for
# the processor's test programs, the DOS example clients and the DOS probes, dosbox (its normal
# core) for `make bench`'s speed comparison and as a second DOS for the probes
# (tools/compare-with-dosbox.sh).
packages=(g++ make cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
          libncurses-dev libvterm-dev libpulse-dev libpng-dev zlib1g-dev console-data libical-dev
          python3-icalendar
          tmux tzdata lua5.4 clang libclang-rt-14-dev valgrind nasm dosbox)

# `make lint`: clang-tidy checks the names.
packages+=(clang-tidy)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "tsrdesk: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "tsrdesk: missing build packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

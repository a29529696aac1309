#!/usr/bin/env bash
# Runs a DOS program under Debian's DOSBox, headless (SDL's dummy drivers), as the case
# harness runs it under tsrdesk: the folder DIR as C: and the current folder, standard input
# from IN and standard output to OUT (both in DIR), the return code printed last.
# usage: dosbox-run.sh DIR PROG [ARGS...]  (IN and OUT are DIR/_IN and DIR/_OUT)
set -euo pipefail
dir=$(cd "$1" && pwd); shift
command -v dosbox > /dev/null || { echo "dosbox-run: dosbox is not installed" >&2; exit 77; }
conf=$(mktemp)
trap 'rm -f "$conf"' EXIT
input=""
[ -f "$dir/_IN" ] && input=" < _IN"
cat > "$conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$dir"
c:
set PATH=C:\\
$*$input > _OUT
echo %ERRORLEVEL% > _RC
exit
CONF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$conf" -noconsole -exit \
    > /dev/null 2>&1 || true

#!/usr/bin/env bash
# The desk end to end on a real terminal: tsrdesk runs in a tmux pane; keys go in with
# send-keys and the screen comes back with capture-pane. An appointment added with
# `tsrdesk add` rings at its minute, another is added through the desk's form, the popup goes
# with one Esc (the desk is --quiet), and F10 then y end the desk with status 0. The desk runs
# on a demo clock, so all of it happens on a copy of the book, which goes with the desk, and
# the book itself stays as it was. Exits 77 (skipped) without tmux.
set -euo pipefail
tsrdesk=$1
if ! command -v tmux > /dev/null; then
  echo "tmux is not installed: the end-to-end desk test is skipped (apt-get install tmux)"
  exit 77
fi
work=$(mktemp -d)
socket="$work/tmux"
cleanup() {
  tmux -S "$socket" kill-server 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
book="$work/appointments"
export HOME="$work" XDG_PICTURES_DIR="$work" LANG=C.UTF-8 TMPDIR="$work"

fail() {
  echo "FAIL: $1"
  echo "--- the pane:"
  tmux -S "$socket" capture-pane -p -t desk 2> /dev/null || true
  exit 1
}
pane() { tmux -S "$socket" capture-pane -p -t desk; }
# Waits up to $2 seconds for the pane to show the text $1.
wait_for() {
  for _ in $(seq 1 $(($2 * 10))); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed \"$1\""
}
keys() { tmux -S "$socket" send-keys -t desk "$@"; }

"$tsrdesk" add --book "$book" --date 2026-12-24 --time 09:00 --repeat daily "Stand-up" \
  || fail "tsrdesk add refused the appointment"
cp "$book" "$work/book-before"

# The clock starts ten seconds before the appointment.
tmux -S "$socket" -f /dev/null new-session -d -s desk -x 80 -y 25 \
  "'$tsrdesk' --quiet --book '$book' --date 2026-12-24 --time 08:59:50; echo \"exit status \$?\" > '$work/status'; sleep 30"
wait_for "Desk" 10
wait_for "Stand-up" 5  # the Today panel
wait_for "Today, from a copy of the book (demo clock)" 5
copy=$(ls "$work"/tsrdesk-demo-*/appointments) || fail "no copy of the book for the demo clock"
# The keys row has room for the help key beside the lock keys' legend.
pane | tail -n 1 | grep -qF "F1 Help" || fail "the keys row does not show F1 Help"

# A second appointment through the form: A opens the book, Ins the form; the date as given,
# the time typed over, w for weekly, then the text; Tab goes on to the details below it: all
# day stays no, it ends at 19:00, on Tuesdays and Thursdays, ten times, no end day, nothing
# left out, a reminder 15 minutes ahead; Enter on the last field saves.
keys a
wait_for "Appointments" 5
keys IC
wait_for "New appointment" 5
keys Enter
keys 1 7 : 3 0 Enter
keys w Enter
keys -l "Choir practice"
keys Tab Tab
wait_for "When it ends: HH:MM" 5
keys -l "19:00"
keys Tab
keys -l "tu,th"
keys Tab
keys -l "10"
keys Tab Tab Tab
wait_for "How long before the start it rings" 5
keys -l "15m"
keys Enter
wait_for "Choir practice" 5
wait_for "17:30-19:00  tu,th" 5
wait_for "weekly on tu,th, 10 times, reminder 15m before" 5
keys Escape
wait_for "Desk" 5

# The popup: its title has the clock's date and time, the label and the count; its line the text.
wait_for "26/12/24 09:00 tsrdesk 01" 30
pane | sed -n 3,5p | grep -qF "Stand-up" || fail "the popup does not show the appointment's text"
pane | tail -n 1 | grep -qF "Esc Close the alarm" || fail "the keys row does not say how the popup closes"
keys Escape  # closes the popup: with --quiet the alarm has no sound to stop first
for _ in $(seq 1 50); do
  pane | grep -qF "tsrdesk 01" || break
  sleep 0.1
done
pane | grep -qF "tsrdesk 01" && fail "the popup is still there after Esc"

pane | grep -qF "Are you sure" && fail "the Esc went on to the main menu"

# The daily appointment's ringing is marked in the copy's file too.
for _ in $(seq 1 50); do
  grep -qF "2026-12-24 09:00 daily;rang=2026-12-24 Stand-up" "$copy" && break
  sleep 0.1
done
grep -qF "2026-12-24 09:00 daily;rang=2026-12-24 Stand-up" "$copy" || { cat "$copy"; fail "the book did not follow the popup"; }
grep -qF "2026-12-24 17:30 weekly;days=tu,th;count=10;for=1h30m;remind=15m Choir practice" "$copy" \
  || { cat "$copy"; fail "the form's appointment is not in the book with its details"; }

keys F10
wait_for "Are you sure (Y/N)?" 5
keys y
for _ in $(seq 1 50); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
[ "$(cat "$work/status" 2> /dev/null)" = "exit status 0" ] || fail "the desk did not end with status 0 ($(cat "$work/status" 2> /dev/null))"
cmp -s "$book" "$work/book-before" || { cat "$book"; fail "the demo clock changed the book itself"; }
[ -e "$copy" ] && fail "the demo's copy of the book outlived the desk"
echo "the desk rang, followed the book's copy and quit, the book as it was"

#!/usr/bin/env bash
# POWER ends the program whatever its device does: here a MIDI file whose
# undefined status byte sends GStreamer's parser into a loop that never ends
# and never lets its pipeline stop. The settings are written, and the next
# copy starts at once.
# Usage: e2e_shutdown.sh <vantrel-audio> <make_test_media>
set -euo pipefail
program=$1
source "$(dirname "$0")/xsession.sh"
start_session
settings=$XDG_CONFIG_HOME/VantrelAudio/VantrelAudio.ini

# One note, then status byte F4, which no MIDI message has, then another note.
spin=$work/spin.mid
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\30\0\220\74\144\203\140\200\74\0\0\364\0\220\76\144\203\140\200\76\0\0\377\57\0' >"$spin"

start "$program" "$spin"
panel=$pid
find_window Vantrel "$panel" 30
# Long enough for the file to be opened and its parser to be caught in its loop.
sleep 2
kill -0 "$panel" 2>/dev/null || fail "the program ended before POWER"
xdotool key --window "$window" Return 2>/dev/null || true
within 10 ended "$panel" || fail "POWER did not end the program while its decoder spins"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -qi '^top=' "$settings" || fail "the settings were not written"

# The lock, the bus name and the socket were let go: a new copy runs.
start "$program"
find_window Vantrel "$pid" 30
echo "PASS"

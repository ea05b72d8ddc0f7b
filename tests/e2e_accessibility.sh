#!/usr/bin/env bash
# The built program as a screen reader meets it over AT-SPI, in an X server, a
# session bus and an accessibility bus of its own; accessibility_reader.py
# reads and presses the panel as a reader's user would.
# Usage: e2e_accessibility.sh <vantrel-audio> [make_test_media, unused: the disc is made here]
set -euo pipefail
program=$1
source "$(dirname "$0")/xsession.sh"
start_session

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" &
started+=($!)
within 10 test -s "$work/bus" || fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
# Accessibility switched on, as in a session with a screen reader.
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 &
started+=($!)
a11y_bus() {
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
within 10 a11y_bus || fail "at-spi-bus-launcher gave no accessibility bus"

# Three tracks of silence, the second long enough to play throughout the test.
truncate -s $(((4 + 120 + 4) * 75 * 2352)) "$work/disc.bin"
cat >"$work/disc.cue" <<CUE
FILE "disc.bin" BINARY
  TRACK 01 AUDIO
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    INDEX 01 00:04:00
  TRACK 03 AUDIO
    INDEX 01 02:04:00
CUE
export VANTREL_CD_DEVICE=$work/disc.cue

start "$program"
find_window Vantrel "$pid" 30
# No window manager gives the panel the focus: the reader's focus moves need it.
xdotool windowfocus --sync "$window"
timeout 80 /usr/bin/python3 "$(dirname "$0")/accessibility_reader.py" || fail "the panel does not read as it should"
echo "e2e_accessibility: all checks passed"

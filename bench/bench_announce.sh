#!/usr/bin/env bash
# How soon the sound menu hears of a click: the ms from starting xdotool's
# click on a cell to the player's first PropertiesChanged on the session bus
# (dbus-monitor's own time stamps), and how many it sends while idle.
# Usage: bench_announce.sh <make_test_media> <vantrel-audio>   (CLICKS=10 by default)
set -euo pipefail
source "$(dirname "$0")/../tests/xsession.sh"
[ $# -eq 2 ] || fail "usage: bench_announce.sh <make_test_media> <vantrel-audio>"
clicks=${CLICKS:-10}
export LC_ALL=C
start_session
"$1" "$work/media" >/dev/null || fail "make_test_media failed"
export VANTREL_CD_DEVICE=$work/media/disc5.cue
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>/dev/null &
started+=($!)
within 10 test -s "$work/bus" || fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")

start "$2"
find_window Vantrel "$pid" 30
within 10 [ "$(timeout 5 playerctl -p vantrel_audio status 2>/dev/null)" = Stopped ] || fail "no player on the bus"
sleep 2
stdbuf -oL dbus-monitor "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'" \
  >"$work/monitor" 2>/dev/null &
started+=($!)
sleep 1
signals() { grep -c 'member=PropertiesChanged' "$work/monitor" || true; }

idle_before=$(signals)
sleep 10
echo "PropertiesChanged while idle for 10 s: $(($(signals) - idle_before))"

read_geometry
delays=()
for ((i = 0; i < clicks; i++)); do
  cell=$((2 + i % 2)) # cells 2 and 3 in turn: every click changes the track
  left=$((3000 + (cell - 1) * 240 + 120)) top=$((200 + 135))
  xdotool mousemove --sync $((X + left / 15)) $((Y + top / 15))
  before=$(signals)
  t0=$EPOCHREALTIME
  xdotool click 1
  within 5 [ "$(signals)" -gt "$before" ] || fail "no PropertiesChanged after a click"
  first=$(grep 'member=PropertiesChanged' "$work/monitor" | sed -n "$((before + 1))p" | sed 's/.*time=\([0-9.]*\).*/\1/')
  delays+=("$(awk -v a="$t0" -v b="$first" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
  sleep 1
done
printf '%s\n' "${delays[@]}" | sort -n >"$work/delays"
echo "click on a cell to PropertiesChanged (ms, from starting xdotool): median $(sed -n "$(((clicks + 1) / 2))p" "$work/delays"), min $(head -1 "$work/delays"), max $(tail -1 "$work/delays") over $clicks clicks"

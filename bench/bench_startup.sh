#!/usr/bin/env bash
# Start-up time: from starting the program to the panel's window being mapped,
# in a private X server, with a private session bus and with none. Each
# program given is measured the same way, so an older build can stand beside.
# Usage: bench_startup.sh <make_test_media> <vantrel-audio>... (RUNS=15 by default)
set -euo pipefail
source "$(dirname "$0")/../tests/xsession.sh"
runs=${RUNS:-15}
make_media=$1
shift
start_session
"$make_media" "$work/media" || fail "make_test_media failed"
export VANTREL_CD_DEVICE=$work/media/disc5.cue

watch_maps

# Milliseconds from start to the first mapped window, one run of program $1.
one_run() {
  local line t0 t1 pid
  rm -rf "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"/*
  t0=${EPOCHREALTIME//[.,]/}
  "$1" 2>/dev/null &
  pid=$!
  await_map 30 || mapped=$EPOCHREALTIME
  t1=${mapped//[.,]/}
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  while IFS= read -r -t 0.3 line <&4; do :; done
  echo $(((t1 - t0) / 100))
}

# Median and range, in ms, of the times in file $1.
summary() {
  sort -n "$1" | awk '{ t[NR] = $1 } END { printf "median %.1f ms (min %.1f, max %.1f) over %d runs\n",
    t[int((NR + 1) / 2)] / 10, t[1] / 10, t[NR] / 10, NR }'
}

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>/dev/null &
started+=($!)
within 10 test -s "$work/bus" || fail "dbus-daemon did not start"
bus=$(head -1 "$work/bus")

# The cases take turns, so that a busy moment of the machine weighs on all alike.
for ((i = 0; i < runs; i++)); do
  for ((p = 1; p <= $#; p++)); do
    one_run "${!p}" >>"$work/times.$p.nobus"
    DBUS_SESSION_BUS_ADDRESS=$bus one_run "${!p}" >>"$work/times.$p.bus"
  done
done
for ((p = 1; p <= $#; p++)); do
  echo "${!p}"
  echo "  no session bus:   $(summary "$work/times.$p.nobus")"
  echo "  with session bus: $(summary "$work/times.$p.bus")"
done

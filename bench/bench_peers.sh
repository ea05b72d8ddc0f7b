#!/usr/bin/env bash
# The player side by side with its yardsticks, in one private X server with one
# private sound server (PulseAudio, a null sink) and one private session bus:
# start-up, idle cost and idle memory beside a bare Qt window of the panel's
# size (bench/bare_window), playback CPU and memory beside gst-launch-1.0
# running the same pipeline into the same sink, and a click's first sound.
# Programs take turns in an order that rotates each round; idle and playback
# pairs run at the same time, so a busy moment of the machine weighs on both alike. Prints medians and the
# median of the per-round ratios, each beside its goal.
# Usage: bench_peers.sh <make_test_media> <vantrel-audio> <bare_window>   (ROUNDS=5 by default)
# Any build of the player can be given, so an older one is measured the same way.
set -euo pipefail
source "$(dirname "$0")/../tests/xsession.sh"
[ $# -eq 3 ] || fail "usage: bench_peers.sh <make_test_media> <vantrel-audio> <bare_window>"
make_media=$1 ours=$(realpath "$2") bare=$(realpath "$3")
rounds=${ROUNDS:-5}
settle=2 idle_window=10 play_window=8
long=45 # seconds of each played medium: start-up, settle and window fit with room
export LC_ALL=C
start_session
media=$work/media res=$work/results
mkdir -p "$res"

# --- the sound server and the session bus -----------------------------------
mkdir -p "$work/pulse" && chmod 0700 "$work/pulse"
export PULSE_SERVER=unix:$work/pulse/native
# No DISPLAY: it would look for an X11 session bus of its own.
start env -u DISPLAY HOME="$work/pulse" PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no --high-priority=no \
  --log-target=stderr -L module-null-sink -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  2>"$work/pulse.log"
within 10 pactl info >/dev/null 2>&1 || fail "the private PulseAudio did not answer: $(tail -3 "$work/pulse.log")"

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>/dev/null &
started+=($!)
within 10 test -s "$work/bus" || fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# --- media --------------------------------------------------------------------
"$make_media" "$media" || fail "make_test_media failed"
disc=$media/disc5.cue

# gst-launch-1.0 writing a file of generated media; $1 names it for the failure.
generate() {
  local what=$1
  shift
  gst-launch-1.0 -q "$@" >/dev/null 2>&1 || fail "gst-launch-1.0 could not write $what"
}
pcm="audio/x-raw,format=S16LE,rate=44100,channels=2"
generate long.wav audiotestsrc num-buffers=$((long * 10)) samplesperbuffer=4410 ! "$pcm" ! wavenc ! \
  filesink location="$media/long.wav"
generate long.avi videotestsrc num-buffers=$((long * 25)) ! video/x-raw,width=160,height=120,framerate=25/1 ! \
  jpegenc ! avimux name=mux ! filesink location="$media/long.avi" \
  audiotestsrc num-buffers=$((long * 100)) samplesperbuffer=441 ! "$pcm" ! mux.
# A disc image of three tracks; its BIN is also the raw-file pipeline's input.
generate long.bin audiotestsrc num-buffers=$((long * 75)) samplesperbuffer=588 ! "$pcm" ! \
  filesink location="$media/long.bin"
{
  echo 'FILE "long.bin" BINARY'
  for t in 0 1 2; do
    printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n' $((t + 1)) $((t * long / 3 / 60)) $((t * long / 3 % 60))
  done
} >"$media/long.cue"

# A type-0 MIDI file of $2 quarter notes at 120 beats a minute, half a second each.
write_midi() {
  local pitches=(3c 40 43 48) body i p size
  body='\x00\xff\x51\x03\x07\xa1\x20\x00\xc0\x00' # tempo, then program 1 (piano)
  for ((i = 0; i < $2; i++)); do
    p=${pitches[i % 4]}
    body+="\\x00\\x90\\x$p\\x64\\x83\\x60\\x80\\x$p\\x00" # on, 480 ticks, off
  done
  body+='\x00\xff\x2f\x00'
  size=$((10 + $2 * 9 + 4))
  size=$(printf '\\x%02x' $((size >> 24)) $((size >> 16 & 255)) $((size >> 8 & 255)) $((size & 255)))
  printf '%b' "MThd\\x00\\x00\\x00\\x06\\x00\\x00\\x00\\x01\\x01\\xe0MTrk$size$body" >"$1"
}
write_midi "$media/long.mid" $((long * 2))

# --- the programs -------------------------------------------------------------
# Each case is a command line; every one goes through env, so each pays the same.
declare -A cmd
nodisc=$work/no-disc.cue
cmd[ours]="env VANTREL_CD_DEVICE=$disc $ours"
cmd[ours_nodisc]="env VANTREL_CD_DEVICE=$nodisc $ours"
playbin() { # playbin with our player's flags and sinks: audio and soft volume (0x12), video too (0x13)
  echo "env gst-launch-1.0 -q playbin uri=file://$media/$1 audio-sink=pulsesink $2"
}
cmd[ours_wav]="env VANTREL_CD_DEVICE=$nodisc $ours $media/long.wav"
cmd[gst_wav]=$(playbin long.wav "video-sink=fakesink flags=0x12")
cmd[ours_mid]="env VANTREL_CD_DEVICE=$nodisc $ours $media/long.mid"
cmd[gst_mid]=$(playbin long.mid "video-sink=fakesink flags=0x12")
cmd[ours_avi]="env VANTREL_CD_DEVICE=$nodisc $ours $media/long.avi"
cmd[gst_avi]=$(playbin long.avi "video-sink=ximagesink flags=0x13")
cmd[ours_disc]="env VANTREL_CD_DEVICE=$media/long.cue $ours $media/long.cue"
cmd[gst_raw]="env gst-launch-1.0 -q filesrc location=$media/long.bin ! rawaudioparse format=pcm pcm-format=s16le \
sample-rate=44100 num-channels=2 ! audioconvert ! audioresample ! pulsesink"
cmd[gst_cdda]="env gst-launch-1.0 -q cdiocddasrc device=$media/long.cue track=1 ! audioconvert ! audioresample ! pulsesink"


showing() {
  [ -n "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null)" ]
}

# True when process $1 really sounds: one of its streams, recorded a moment, is not silent.
sounding() {
  local index samples
  for index in $(pactl list sink-inputs 2>/dev/null | awk -v pid="\"$1\"" '
    /^Sink Input #/ { n = substr($3, 2) }
    $1 == "application.process.id" && $3 == pid { print n }'); do
    samples=$(timeout 1 parec --monitor-stream="$index" --raw --format=s16le --channels=2 --rate=44100 2>/dev/null |
      head -c 8820 | od -An -v -tx1 | grep -c '[1-9a-f]' || true)
    ((samples > 0)) && return 0
  done
  return 1
}

# The threads of process $1, one a line: id, run time in ns, context switches, name.
threads() {
  local task ns rest key value switches
  for task in /proc/"$1"/task/*; do
    { read -r ns rest <"$task/schedstat" && status=$(<"$task/status") && name=$(<"$task/comm"); } 2>/dev/null || continue
    switches=0
    while read -r key value; do
      [[ $key == *ctxt_switches: ]] && ((switches += value))
    done <<<"$status"
    echo "${task##*/} $ns $switches $name"
  done
}

resident_mb() {
  awk '$1 == "VmRSS:" { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"
}


# Samples the processes given as "case=pid" words over $1 seconds and appends
# CPU s a minute, wakeups a minute and MB resident to $res/<case>.{cpu,wakeups,rss}.
# A thread that ends within the window takes its counts along: said, not hidden.
measure() {
  local seconds=$1 t0 each
  shift
  for each; do threads "${each#*=}" >"$work/before.${each%%=*}"; done
  t0=$EPOCHREALTIME
  sleep "$seconds"
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { print (b - a) / 60 }' >"$work/minutes"
  for each; do
    threads "${each#*=}" >"$work/after.${each%%=*}"
    resident_mb "${each#*=}" >>"$res/${each%%=*}.rss"
  done
  for each; do
    awk -v minutes="$(<"$work/minutes")" -v out="$res/${each%%=*}" '
      NR == FNR { ns[$1] = $2; sw[$1] = $3; next }
      { cpu += $2 - ns[$1]; wakeups += $3 - sw[$1]; delete ns[$1] }
      END {
        printf "%.4f\n", cpu / 1e9 / minutes >>(out ".cpu")
        printf "%.0f\n", wakeups / minutes >>(out ".wakeups")
        for (t in ns) gone++
        if (gone) printf "note: %d thread(s) of %s ended within a window; their counts are missing\n", gone, out >"/dev/stderr"
      }' "$work/before.${each%%=*}" "$work/after.${each%%=*}"
  done
}

# Where the wakeups and CPU of case $1 went in the last window, a line per thread.
breakdown() {
  echo "Threads of ${1} over one idle window (wakeups/min, CPU ms/min, id, name):"
  awk -v minutes="$(<"$work/minutes")" '
    NR == FNR { ns[$1] = $2; sw[$1] = $3; next }
    { name = $0; for (i = 0; i < 3; i++) sub(/^[^ ]+ /, "", name)
      printf "  %8.0f %8.2f %8s  %s\n", ($3 - sw[$1]) / minutes, ($2 - ns[$1]) / 1e6 / minutes, $1, name }
  ' "$work/before.$1" "$work/after.$1" | sort -rn
}

# Starts case $1 in fresh per-user folders, its errors in $work/$1.log; sets $pid and $launched_at.
launch() {
  rm -rf "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
  launched_at=$EPOCHREALTIME
  # shellcheck disable=SC2086 # a case's words hold no blanks of their own
  start ${cmd[$1]} 2>>"$work/$1.log"
}

# Ends process $1, killed if still there 5 s after being asked, and forgets it.
finish() {
  local i
  kill "$1" 2>/dev/null && { within 5 ended "$1" || kill -KILL "$1" 2>/dev/null; }
  wait "$1" 2>/dev/null || true
  for i in "${!started[@]}"; do [ "${started[i]}" != "$1" ] || unset 'started[i]'; done
  started=("${started[@]}")
}

why() {
  echo "$1 ($(tail -2 "$work/$1.log" | tr '\n' ' '))"
}

watch_maps

# Appends to $res/$1.startup the ms from starting case $1 to its first mapped window.
startup() {
  while read -r -t 0.05 _ <&4; do :; done # what earlier runs left
  launch "$1"
  await_map 30 || fail "no window within 30 s: $(why "$1")"
  finish "$pid"
  awk -v a="$launched_at" -v b="$mapped" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }' >>"$res/$1.startup"
}

# Cases $3... started together; once `$1 <pid>` holds for each and they have
# settled, measured over $2 s. One for which it no longer holds at the end of
# the window, such as a player that stopped playing, voids the figures: the run fails.
together() {
  local state=$1 seconds=$2 name each pids=()
  shift 2
  for name; do
    launch "$name"
    pids+=("$name=$pid")
  done
  for each in "${pids[@]}"; do
    within 20 "$state" "${each#*=}" || fail "not $state after 20 s: $(why "${each%%=*}")"
  done
  sleep "$settle"
  measure "$seconds" "${pids[@]}"
  for each in "${pids[@]}"; do
    "$state" "${each#*=}" || fail "no longer $state at the end of the window, figures void: $(why "${each%%=*}")"
  done
  for each in "${pids[@]}"; do finish "${each#*=}"; done
}

# Prints when the sound server's output first holds a sample that is not silence.
first_sound() {
  parec -d null.monitor --raw --format=s16le --channels=2 --rate=44100 --latency-msec=5 2>/dev/null |
    stdbuf -oL od -An -v -w64 -tx1 | awk '/[1-9a-f]/ { print; exit }' | { read -r _ && echo "$EPOCHREALTIME"; }
}

# Appends to $1 the ms from starting xdotool's click on cell 2 of the stopped
# disc to its first sound out of the sound server.
time_cell_click() {
  local t0 listener
  rm -f "$work/first-sound"
  first_sound >"$work/first-sound" &
  listener=$!
  started+=("$listener")
  read_geometry
  # The middle of cell 2: left 3240, top 200, 240 x 270 twips.
  xdotool mousemove --sync $((X + 3360 / 15)) $((Y + 335 / 15))
  sleep 0.5
  [ ! -s "$work/first-sound" ] || fail "sound before the click: $(why ours)"
  t0=$EPOCHREALTIME
  xdotool click 1
  within 10 test -s "$work/first-sound" || fail "no sound 10 s after a click on cell 2: $(why ours)"
  awk -v a="$t0" -v b="$(<"$work/first-sound")" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }' >>"$1"
  finish "$listener"
}

# The first click on a cell after start-up, which makes the disc's device, and
# one after Stop, on the device made.
click() {
  local player
  launch ours
  player=$pid
  within 30 showing "$player" || fail "not showing after 30 s: $(why ours)"
  window=$(xdotool search --onlyvisible --pid "$player" | head -1)
  sleep "$settle"
  time_cell_click "$res/click"
  # Stop: the seventh of the transport bar's nine buttons (left 600, top 1500, 5385 x 375 twips).
  xdotool mousemove --sync $((X + (600 + 5385 * 13 / 18) / 15)) $((Y + 1687 / 15)) click 1
  sleep 1
  time_cell_click "$res/click_again"
  finish "$player"
}

# The words after $1 turned left $1 times.
rotate() {
  local n=$1
  shift
  local words=("$@")
  n=$((n % $#))
  echo "${words[@]:n}" "${words[@]:0:n}"
}

# --- warm-up: registry, font cache and page cache, unmeasured ---------------
res=$work/warm-up
mkdir -p "$res"
launch ours
within 30 showing "$pid" || fail "no window within 30 s: $(why ours)"
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --pid "$pid" | head -1)")"
finish "$pid"
cmd[bare]="env $bare $WIDTH $HEIGHT"
for name in ours ours_nodisc bare; do startup "$name"; done
pairs=("ours_wav gst_wav" "ours_mid gst_mid" "ours_avi gst_avi" "ours_disc gst_raw gst_cdda")
for pair in "${pairs[@]}"; do
  pids=()
  for name in $pair; do
    launch "$name"
    pids+=("$name=$pid")
  done
  for each in "${pids[@]}"; do
    within 20 sounding "${each#*=}" && continue
    [ "${each%%=*}" = gst_cdda ] || fail "not sounding after 20 s: $(why "${each%%=*}")"
    echo "note: cdiocddasrc does not play the image, left out: $(why gst_cdda)" >&2
    pairs[3]="ours_disc gst_raw"
  done
  for each in "${pids[@]}"; do finish "${each#*=}"; done
done

# --- the rounds ---------------------------------------------------------------
res=$work/results
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 0; r < rounds; r++)); do
  for name in $(rotate "$r" ours ours_nodisc bare); do startup "$name"; done
  # shellcheck disable=SC2046 # the rotated words are the cases
  together showing "$idle_window" $(rotate "$r" ours bare)
  ((r > 0)) || breakdown ours >"$work/threads"
  click
  for ((p = 0; p < ${#pairs[@]}; p++)); do
    # shellcheck disable=SC2046,SC2086
    together sounding "$play_window" $(rotate "$r" ${pairs[(p + r) % ${#pairs[@]}]})
  done
done

# --- the report ---------------------------------------------------------------
median() {
  sort -g "$1" | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The median over the rounds of $1's value over $2's.
ratio() {
  paste -d' ' "$1" "$2" | awk '{ print ($2 > 0 ? $1 / $2 : "inf") }' >"$work/ratios"
  median "$work/ratios"
}

# One line of the table: what, unit, our case, the reference's label and case, the goal (≤ N× or ≤ N).
row() {
  local what=$1 unit=$2 mine=$res/$3 label=$4 theirs=$res/$5 goal=${6:-} ours_m theirs_m r met=''
  ours_m=$(median "$mine")
  theirs_m=$(median "$theirs")
  r=$(ratio "$mine" "$theirs")
  case $goal in
    *×) met=$(awk -v r="$r" -v g="${goal//[^0-9.]/}" 'BEGIN { print r <= g ? "met" : "missed" }') ;;
    ?*) # an absolute goal: the ratio to a yardstick that costs next to nothing says little
      met=$(awk -v v="$ours_m" -v g="${goal//[^0-9.]/}" 'BEGIN { print v <= g ? "met" : "missed" }')
      r='' ;;
  esac
  printf "%-36s %-5s %9.4g   %-15s %9.4g %9s   %-12s %s\n" "$what" "$unit" "$ours_m" "$label" "$theirs_m" \
    "${r:+$(printf %.2f× "$r")}" "${goal:+goal $goal}" "$met"
}

echo "Vantrel Audio side by side: $rounds rounds on $(nproc) cores, load $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "player:      $ours"
echo "bare window: $bare (${WIDTH}x$HEIGHT, as the panel)"
echo "One Xvfb, one PulseAudio with a null sink, one private session bus for all."
echo "CPU: the sum over a process's threads of their run time (/proc/PID/task/*/schedstat)."
echo "Wakeups: the sum over its threads of voluntary + involuntary context switches"
echo "(/proc/PID/task/*/status), each a time a thread was switched in."
echo "Idle: ${settle} s after the window shows, over ${idle_window} s, beside the bare window at the same time."
echo "Playing: ${settle} s after its sound is heard (its stream recorded a moment is not silent), over ${play_window} s,"
echo "beside gst-launch-1.0 at the same time; checked again after the window."
echo "Columns: ours (median), the yardstick (median), median of the per-round ratios ours / yardstick."
echo
row "start to first mapped window, disc" ms ours.startup "bare window" bare.startup "≤ 1.5×"
row "start to first mapped window, none" ms ours_nodisc.startup "bare window" bare.startup "≤ 1.5×"
row "idle with a disc, CPU" s/min ours.cpu "bare window" bare.cpu "≤ 0.05"
row "idle with a disc, wakeups" /min ours.wakeups "bare window" bare.wakeups "≤ 300"
row "idle RSS" MB ours.rss "bare window" bare.rss "≤ 36"
row "playing WAV, CPU" s/min ours_wav.cpu "gst playbin" gst_wav.cpu "≤ 1.2×"
row "playing MIDI, CPU" s/min ours_mid.cpu "gst playbin" gst_mid.cpu "≤ 1.2×"
row "playing AVI, CPU" s/min ours_avi.cpu "gst playbin" gst_avi.cpu "≤ 1.2×"
row "playing the disc image, CPU" s/min ours_disc.cpu "gst raw-file" gst_raw.cpu "≤ 1.2×"
[ ! -s "$res/gst_cdda.cpu" ] ||
  row "playing the disc image, CPU" s/min ours_disc.cpu "gst cdiocddasrc" gst_cdda.cpu "≤ 1.2×"
printf "%-36s %-5s %9.4g   (from starting xdotool to the null sink's output)\n" "first click on a cell to its sound" ms \
  "$(median "$res/click")"
printf "%-36s %-5s %9.4g   (the same after Stop)\n" "a later click on a cell to its sound" ms \
  "$(median "$res/click_again")"
row "RSS playing WAV" MB ours_wav.rss "gst playbin" gst_wav.rss
row "RSS playing MIDI" MB ours_mid.rss "gst playbin" gst_mid.rss
row "RSS playing AVI" MB ours_avi.rss "gst playbin" gst_avi.rss
row "RSS playing the disc image" MB ours_disc.rss "gst raw-file" gst_raw.rss
echo
cat "$work/threads"

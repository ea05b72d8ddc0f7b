#!/usr/bin/env bash
# The player side by side with its yardsticks, in one private X server with one
# private sound server (PulseAudio, a null sink) and one private session bus:
# start-up beside a bare Qt window of the panel's size (bench/bare_window), and
# beside the window below, which lays out the panel's field texts before it maps;
# idle cost and idle memory beside a window that refreshes the panel's fields and
# cells as the panel does (bench/refresh_window), playback CPU and memory beside
# gst-launch-1.0 running the same pipeline into the same sink, and clicks of
# each kind to the sound they ask for, beside a prerolled pipeline that a button
# sets playing (bench/click_floor). Programs take turns in an order that rotates
# each round; idle and playback groups run at the same time, so a busy moment of
# the machine weighs on all alike. Prints medians and the median of the
# per-round ratios or differences, each beside its goal.
# Usage: bench_peers.sh <make_test_media> <vantrel-audio> <bare_window> <click_floor>
#   (ROUNDS=5 by default; refresh_window is taken from beside bare_window)
# Any build of the player can be given, so an older one is measured the same way.
set -euo pipefail
source "$(dirname "$0")/../tests/xsession.sh"
usage="usage: bench_peers.sh <make_test_media> <vantrel-audio> <bare_window> <click_floor>"
[ $# -eq 4 ] || fail "$usage"
make_media=$1 ours=$(realpath "$2") bare=$(realpath "$3") floor=$(realpath "$4")
refresh=$(dirname "$bare")/refresh_window
[ -x "$refresh" ] || fail "no refresh_window beside $bare"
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
# A disc image of three tracks, each a tone of its own (Hz), so that a click
# that changes track while one plays is timed to the new track's sound; its
# BIN is also the raw-file pipeline's and the click floor's input.
tone=([1]=300 [2]=1000 [3]=3000)
for t in 1 2 3; do
  generate long.bin audiotestsrc freq="${tone[t]}" num-buffers=$((long * 75 / 3)) samplesperbuffer=588 ! "$pcm" ! \
    filesink append=true location="$media/long.bin"
done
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
# The clicks' disc, stopped at start; the floor holds its track 2 prerolled, as the first click plays it.
cmd[ours_tones]="env VANTREL_CD_DEVICE=$media/long.cue $ours"
cmd[floor]="env $floor $media/long.bin $((long / 3))"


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

# Whether state $1 holds for case $2, process $3: the yardstick windows, which
# make no sound, hold any state by showing.
holds() {
  case $2 in
    bare | refresh*) showing "$3" ;;
    *) "$1" "$3" ;;
  esac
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
    within 20 holds "$state" "${each%%=*}" "${each#*=}" || fail "not $state after 20 s: $(why "${each%%=*}")"
  done
  sleep "$settle"
  measure "$seconds" "${pids[@]}"
  for each in "${pids[@]}"; do
    holds "$state" "${each%%=*}" "${each#*=}" ||
      fail "no longer $state at the end of the window, figures void: $(why "${each%%=*}")"
  done
  for each in "${pids[@]}"; do finish "${each#*=}"; done
}

# True when the sound server's output, recorded a moment, is silence.
quiet() {
  local loud
  loud=$(timeout 1 parec -d null.monitor --raw --format=s16le --channels=2 --rate=44100 2>/dev/null |
    head -c 8820 | od -An -v -tx1 | grep -c '[1-9a-f]' || true)
  ((loud == 0))
}

# Listens to the sound server's output for tone $1 of the bench disc: touches
# $work/listening once the output arrives, then writes to $work/heard when the
# tone starts. The output is cut into blocks of 256 frames (5.8 ms); a block is
# the tone when it is loud and its left channel crosses zero within 30 % of the
# tone's count for a block (300 Hz 3.5, 1000 Hz 11.6, 3000 Hz 34.8 times).
# Counting crossings tells the tones apart whatever their loudness, and the
# three lie far enough apart that neither silence nor another track's tone
# passes. A block that straddles a change of tone can land anywhere, so the
# tone counts from the first of two blocks in a row that are it.
listen() {
  local block first=''
  parec -d null.monitor --raw --format=s16le --channels=2 --rate=44100 --latency-msec=5 2>/dev/null |
    stdbuf -oL od -An -v -w1024 -td2 |
    awk -v expected="$(($1 * 2 * 256))" '
      { crossings = 0; sign = 0; peak = 0
        for (i = 1; i <= NF; i += 2) {
          v = $i + 0; if (v > peak) peak = v; if (-v > peak) peak = -v
          s = v > 0 ? 1 : v < 0 ? -1 : 0
          if (s != 0) { if (sign != 0 && s != sign) crossings++; sign = s }
        }
        n = crossings * 44100
        print (peak > 1000 && n >= 0.7 * expected && n <= 1.3 * expected) ? 1 : 0; fflush() }' |
    while read -r block; do
      [ -e "$work/listening" ] || touch "$work/listening"
      if ((block == 0)); then
        first=''
      elif [ -z "$first" ]; then
        first=$EPOCHREALTIME
      else
        echo "$first" >"$work/heard"
        break
      fi
    done
}

# The pixel on the screen of the middle of $window.
middle() {
  read_geometry
  echo $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}

# The pixel on the screen of the middle of a rectangle of $window given in twips: left top width height.
spot() {
  read_geometry
  echo $((X + ($1 + $3 / 2) / 15)) $((Y + ($2 + $4 / 2) / 15))
}

# Cell $1 of the panel.
cell() {
  local lefts=(3000 3240 3480 3720) tops=(200 470 740 995)
  spot "${lefts[($1 - 1) % 4]}" "${tops[($1 - 1) / 4]}" 240 270
}

# Transport button $1 of the nine in the device control's strip (left 600, top 1500, 5385 x 375 twips).
transport() {
  local names=(Prev Next Play Pause Back Step Stop Record Eject) i
  for i in "${!names[@]}"; do [ "${names[i]}" != "$1" ] || break; done
  spot $((600 + 5385 * i / 9)) 1500 $((5385 / 9)) 375
}

# An untimed click at pixel $1 $2, then up to 5 s for the output to fall silent.
hush() {
  xdotool mousemove --sync "$1" "$2" click 1
  within 5 quiet || fail "still sounding 5 s after a click meant to silence it: $(why "$player_case")"
}

# Appends to $res/$1 the ms from starting the xdotool call given after $2 to
# the start of tone $2 out of the sound server; the tone must not sound before.
time_click() {
  local kind=$1 expected=$2 t0 listener
  shift 2
  # Every timed move starts from the same place, off every window: a move
  # "--sync" to where the pointer already is waits for a motion that never comes.
  xdotool mousemove 1023 767
  rm -f "$work/listening" "$work/heard"
  listen "${tone[expected]}" &
  listener=$!
  started+=("$listener")
  within 5 test -e "$work/listening" || fail "no output of the sound server to listen to ($kind)"
  sleep 0.3
  [ ! -s "$work/heard" ] || fail "track $expected's tone before the click ($kind): $(why "$player_case")"
  t0=$EPOCHREALTIME
  xdotool "$@"
  within 10 test -s "$work/heard" || fail "no track $expected's tone 10 s after the click ($kind): $(why "$player_case")"
  awk -v a="$t0" -v b="$(<"$work/heard")" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }' >>"$res/click_$kind"
  finish "$listener"
}

# Starts case $1 and waits for its window, then settles; sets $player, $player_case and $window.
open_for_clicks() {
  player_case=$1
  launch "$1"
  player=$pid
  within 30 showing "$player" || fail "not showing after 30 s: $(why "$1")"
  window=$(xdotool search --onlyvisible --pid "$player" | head -1)
  sleep "$settle"
}

# Every kind of click on the player, each after the one before, a second apart
# so that each meets a settled player: the first on a cell after start-up, then
# after Stop, after Pause and while playing, each to the tone of the track it plays.
# shellcheck disable=SC2046 # a pixel is two words, x and y
clicks_ours() {
  local track_list
  open_for_clicks ours_tones
  time_click first_cell 2 mousemove --sync $(cell 2) click 1
  sleep 1
  hush $(transport Stop)
  time_click play_after_stop 2 mousemove --sync $(transport Play) click 1
  sleep 1
  hush $(transport Stop)
  time_click cell_after_stop 3 mousemove --sync $(cell 3) click 1
  sleep 1
  hush $(transport Pause)
  time_click play_after_pause 3 mousemove --sync $(transport Play) click 1
  sleep 1
  time_click cell_while_playing 1 mousemove --sync $(cell 1) click 1
  sleep 1
  time_click next_while_playing 2 mousemove --sync $(transport Next) click 1
  sleep 1
  # DISC shows the track list under the panel: its list fills the client area
  # but for the menu bar above it; its first entry, Track01, is at the list's top.
  xdotool mousemove --sync $(spot 5640 180 650 255) click 1
  find_window "^CD .* Window$" "$player" 10 # its caption, in the C locale the bench runs in
  sleep 1
  read_geometry
  track_list=$((HEIGHT - 2610 / 15))
  time_click list_double_click 1 mousemove --sync $((X + 2115 / 15 / 2)) $((Y + track_list + 8)) click --repeat 2 --delay 12 1
  finish "$player"
}

# The floor's first click, on a pipeline prerolled since start, and one after
# a click that paused it again.
# shellcheck disable=SC2046 # a pixel is two words, x and y
clicks_floor() {
  open_for_clicks floor
  time_click floor_first 2 mousemove --sync $(middle) click 1
  sleep 1
  hush $(middle)
  time_click floor_later 2 mousemove --sync $(middle) click 1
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
panel="$WIDTH $HEIGHT"
cmd[bare]="env $bare $panel"
cmd[refresh]="env $refresh $panel"
cmd[refresh_wav]=${cmd[refresh]}
for name in ours ours_nodisc bare refresh; do startup "$name"; done
clicks_ours
clicks_floor
# Playback groups; refresh_wav, a panel's refresh beside playbin, makes the WAV group's yardstick the sum of the two.
pairs=("ours_wav gst_wav refresh_wav" "ours_mid gst_mid" "ours_avi gst_avi" "ours_disc gst_raw gst_cdda")
for pair in "${pairs[@]}"; do
  pids=()
  for name in $pair; do
    launch "$name"
    pids+=("$name=$pid")
  done
  for each in "${pids[@]}"; do
    within 20 holds sounding "${each%%=*}" "${each#*=}" && continue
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
  for name in $(rotate "$r" ours ours_nodisc bare refresh); do startup "$name"; done
  # shellcheck disable=SC2046 # the rotated words are the cases
  together showing "$idle_window" $(rotate "$r" ours refresh)
  ((r > 0)) || breakdown ours >"$work/threads"
  for clicks in $(rotate "$r" clicks_ours clicks_floor); do "$clicks"; done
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

# One line of the table for a kind of click: what, our kind, the floor's kind and
# the goal's allowance in ms over the floor, met by the median of the per-round differences.
gap_row() {
  local what=$1 mine=$res/click_$2 theirs=$res/click_$3 allowance=$4 gap
  paste -d' ' "$mine" "$theirs" | awk '{ print $1 - $2 }' >"$work/gaps"
  gap=$(median "$work/gaps")
  printf "%-36s %-5s %9.4g   %-15s %9.4g %+8.1f    %-12s %s\n" "$what" ms "$(median "$mine")" "floor, ${3#floor_}" \
    "$(median "$theirs")" "$gap" "goal ≤ floor + $allowance ms" \
    "$(awk -v g="$gap" -v a="$allowance" 'BEGIN { print g <= a ? "met" : "missed" }')"
}

paste -d' ' "$res/gst_wav.cpu" "$res/refresh_wav.cpu" | awk '{ print $1 + $2 }' >"$res/gst_wav_refresh.cpu"

echo "Vantrel Audio side by side: $rounds rounds on $(nproc) cores, load $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "player:         $ours"
echo "bare window:    $bare (${panel/ /x}, as the panel)"
echo "refresh window: $refresh (the same size, the panel's fields and cells set every 500 ms)"
echo "click floor:    $floor (the clicks' first track prerolled through the player's chain)"
echo "One Xvfb, one PulseAudio with a null sink, one private session bus for all."
echo "CPU: the sum over a process's threads of their run time (/proc/PID/task/*/schedstat)."
echo "Wakeups: the sum over its threads of voluntary + involuntary context switches"
echo "(/proc/PID/task/*/status), each a time a thread was switched in."
echo "Idle: ${settle} s after the window shows, over ${idle_window} s, beside the refresh window at the same time."
echo "Playing: ${settle} s after its sound is heard (its stream recorded a moment is not silent), over ${play_window} s,"
echo "beside gst-launch-1.0 at the same time (WAV: and the refresh window); checked again after the window."
echo "Clicks: from starting the one xdotool call that moves the pointer and clicks to the start of the"
echo "clicked track's own tone in the null sink's output (a list's double click: two clicks 12 ms apart)."
echo "Columns: ours (median), the yardstick (median), median of the per-round ratios ours / yardstick"
echo "(clicks: of the per-round differences ours - floor, ms)."
echo
row "start to first mapped window, disc" ms ours.startup "bare window" bare.startup "≤ 1.3×"
row "start to first mapped window, none" ms ours_nodisc.startup "bare window" bare.startup "≤ 1.3×"
# What text alone costs before the first map: the panel's first frame has its fields' text.
row "refresh window's own start-up" ms refresh.startup "bare window" bare.startup
row "start to first mapped window, disc" ms ours.startup "refresh window" refresh.startup
row "idle with a disc, CPU" s/min ours.cpu "refresh window" refresh.cpu "≤ 1.3×"
row "idle with a disc, wakeups" /min ours.wakeups "refresh window" refresh.wakeups "≤ 300"
row "idle RSS" MB ours.rss "refresh window" refresh.rss "≤ 36"
row "playing WAV, CPU" s/min ours_wav.cpu "playbin+refresh" gst_wav_refresh.cpu "≤ 1.2×"
row "playing MIDI, CPU" s/min ours_mid.cpu "gst playbin" gst_mid.cpu "≤ 1.2×"
row "playing AVI, CPU" s/min ours_avi.cpu "gst playbin" gst_avi.cpu "≤ 1.2×"
row "playing the disc image, CPU" s/min ours_disc.cpu "gst raw-file" gst_raw.cpu "≤ 1.2×"
[ ! -s "$res/gst_cdda.cpu" ] ||
  row "playing the disc image, CPU" s/min ours_disc.cpu "gst cdiocddasrc" gst_cdda.cpu "≤ 1.2×"
gap_row "first click on a cell after start-up" first_cell floor_first 40
gap_row "Play after Stop" play_after_stop floor_later 15
gap_row "a cell after Stop" cell_after_stop floor_later 15
gap_row "Play after Pause" play_after_pause floor_later 15
gap_row "a cell while playing, another track" cell_while_playing floor_later 15
gap_row "Next while playing" next_while_playing floor_later 15
gap_row "track list double click, playing" list_double_click floor_later 15
row "RSS playing WAV" MB ours_wav.rss "gst playbin" gst_wav.rss
row "RSS playing MIDI" MB ours_mid.rss "gst playbin" gst_mid.rss
row "RSS playing AVI" MB ours_avi.rss "gst playbin" gst_avi.rss
row "RSS playing the disc image" MB ours_disc.rss "gst raw-file" gst_raw.rss
echo
cat "$work/threads"

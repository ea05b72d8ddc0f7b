#!/usr/bin/env bash
# The built program as the desktop drives it, in its own X server: on a
# private session bus, playerctl reads and drives it, a second copy hands it a
# WAV file and Quit saves the settings; with no bus, it plays a disc it is
# given, and a second copy hands over a file by the channel beside the lock.
# Usage: e2e_desktop.sh <vantrel-audio> <make_test_media>
set -euo pipefail
program=$1
source "$(dirname "$0")/xsession.sh"
start_session
"$2" "$work/media" || fail "make_test_media failed"

# A disc of silence whose tracks last the given seconds: long enough for the
# steps that must happen within one track on a slow machine.
silent_disc() {
  local name=$1 start=0 n=0 seconds
  shift
  {
    echo "FILE \"$name.bin\" BINARY"
    for seconds; do
      printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n' $((++n)) $((start / 60)) $((start % 60))
      start=$((start + seconds))
    done
  } >"$work/media/$name.cue"
  truncate -s $((start * 75 * 2352)) "$work/media/$name.bin"
}
silent_disc long 60 60 60
silent_disc given 6 6 1 1 1 1 1 1 1 1
python3 -c 'import sys, wave
w = wave.open(sys.argv[1], "wb")
w.setnchannels(2), w.setsampwidth(2), w.setframerate(44100)
w.writeframes(bytes(60 * 44100 * 4))' "$work/media/long.wav"
export VANTREL_CD_DEVICE=$work/media/long.cue
settings=$XDG_CONFIG_HOME/VantrelAudio/VantrelAudio.ini

desktop-file-validate "$(dirname "$0")/../app/vantrel-audio.desktop" || fail "the desktop file is not valid"

pc() { timeout 10 playerctl -p vantrel_audio "$@" 2>/dev/null; }
status_is() { [ "$(pc status)" = "$1" ]; }
metadata_is() { [ "$(pc metadata --format "$1")" = "$2" ]; }
position_above() { awk -v p="$(pc position)" -v min="$1" 'BEGIN { exit !(p > min) }'; }
position_below() { awk -v p="$(pc position)" -v max="$1" 'BEGIN { exit !(p < max) }'; }

# The colour (RRGGBB) of the panel at a point given in twips.
colour_at() {
  shoot "$work/panel.png"
  colours_at "$work/panel.png" "$1" "$2"
}

# A second copy given $@; it must end at once, with status 0.
second_copy() {
  local status=0
  timeout 10 "$program" "$@" 2>"$work/second.err" || status=$?
  [ "$status" -eq 0 ] || fail "a second copy given $* ended with status $status: $(cat "$work/second.err")"
  [ "$(windows Vantrel | wc -l)" -eq 1 ] || fail "a second copy given $* left a window"
}

# Enter presses POWER. The program may be gone before the key's release is
# sent, which xdotool reports as an error: the program's end is what counts.
enter_ends() {
  xdotool key --window "$window" Return 2>/dev/null || true
}

# --- With a session bus of our own.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" &
started+=($!)
within 10 test -s "$work/bus" || fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")

start "$program"
panel=$pid
find_window Vantrel "$panel" 30
within 10 status_is Stopped || fail "no player on the bus, or not stopped: '$(pc status)'"
# The disc is read once the panel is up, so its metadata may follow the window.
within 10 metadata_is '{{xesam:title}}|{{xesam:trackNumber}}|{{mpris:length}}' 'Track 01|1|60000000' ||
  fail "a stopped disc shows metadata '$(pc metadata)'"

# Play needs the range the panel's first refresh sets, as the Play button does,
# so a press may come too early. A press that lands as play starts pauses it,
# and the next one resumes.
play_from_stop() {
  status_is Playing && return
  pc play-pause
  within 3 status_is Playing
}
within 20 play_from_stop || fail "play-pause did not start the disc: '$(pc status)'"
within 5 position_above 0.5 || fail "the position did not move on: $(pc position)"

pc next
within 5 metadata_is '{{xesam:trackNumber}}|{{xesam:title}}|{{mpris:length}}' '2|Track 02|60000000' ||
  fail "next did not go to track 2: '$(pc metadata)'"
status_is Playing || fail "next stopped play: '$(pc status)'"
# Cell 2 turns current within two refreshes.
within 5 eval '[ "$(colour_at 3285 245)" = C0C0FF ]' || fail "the panel does not mark track 2 after next"

within 5 position_above 1.2 || fail "track 2 did not play on: $(pc position)"
pc previous
within 5 position_below 1.0 || fail "previous did not go back to the start of track 2: $(pc position)"
metadata_is '{{xesam:trackNumber}}' 2 || fail "previous left track 2 at once: '$(pc metadata)'"

pc play-pause
within 5 status_is Paused || fail "play-pause did not pause: '$(pc status)'"
pc play-pause
within 5 status_is Playing || fail "play-pause did not resume: '$(pc status)'"
metadata_is '{{xesam:trackNumber}}' 2 || fail "resuming left track 2: '$(pc metadata)'"

pc stop
within 5 status_is Stopped || fail "stop did not stop: '$(pc status)'"

second_copy "$work/media/long.wav"
within 10 metadata_is '{{xesam:url}}' "file://$work/media/long.wav" ||
  fail "the running copy did not take the WAV: '$(pc metadata)'"
within 10 status_is Playing || fail "the running copy does not play the WAV: '$(pc status)'"

# A bad argument is one line on stderr, and the running copy keeps its file.
second_copy "$work/media/missing.wav"
# (The sound system may add its own complaints about a missing sound card.)
[ "$(grep -c vantrel-audio "$work/second.err")" -eq 1 ] || fail "a missing file gave: $(cat "$work/second.err")"
metadata_is '{{xesam:url}}' "file://$work/media/long.wav" || fail "a missing file changed the running copy"

timeout 10 dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.vantrel_audio /org/mpris/MediaPlayer2 \
  org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit was not answered"
within 15 ended "$panel" || fail "Quit did not end the program"
[ "$status" -eq 0 ] || fail "the program ended with status $status after Quit"
grep -qx top=3000 "$settings" || fail "Quit wrote no settings"

# --- Without a bus: the disc given plays from track 1 on.
unset DBUS_SESSION_BUS_ADDRESS
rm -f "$settings"
start "$program" "cdda://" 2>"$work/bad.err"
panel=$pid
find_window Vantrel "$panel" 30
[ "$(grep -c vantrel-audio "$work/bad.err")" -eq 1 ] || fail "a URI naming no drive gave: $(cat "$work/bad.err")"
enter_ends
within 15 ended "$panel" || fail "Enter did not end the program"

start "$program" "$work/media/given.cue"
panel=$pid
find_window Vantrel "$panel" 30
# Cells 1 to 10 lit, cell 1 current: the disc given is the disc now, and track 1 plays.
cell1_current_and_cell6_lit() {
  shoot "$work/panel.png"
  [ "$(colours_at "$work/panel.png" 3045 245 3285 515 | paste -sd' ')" = "C0C0FF C0C000" ]
}
within 15 cell1_current_and_cell6_lit ||
  fail "the disc given does not play from track 1"

# True when the time in the big field changes within a little over a second.
time_moves() {
  local shot
  for shot in a b; do
    shoot "$work/$shot.png"
    convert "$work/$shot.png" -crop 160x35+38+5 +repage "$work/$shot-time.png"
    [ $shot = b ] || sleep 1.1
  done
  [ "$(compare -metric AE "$work/a-time.png" "$work/b-time.png" null: 2>&1 || true)" != 0 ]
}
# The whole disc plays on from track 1: cell 2 turns current; at the disc's end the panel stands still.
within 15 eval '[ "$(colour_at 3285 245)" = C0C0FF ]' || fail "the disc given did not play on into track 2"
within 40 eval '! time_moves' || fail "the disc given did not stop at its end"
second_copy "$work/media/long.wav"
within 15 time_moves || fail "the running copy without a bus did not play the WAV handed over"
enter_ends
within 15 ended "$panel" || fail "Enter did not end the program"
grep -qx 'Dir=.*/media/' "$settings" || fail "the file handed over is not the remembered folder: $(cat "$settings")"
echo "e2e_desktop: all checks passed"

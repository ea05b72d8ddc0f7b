#!/usr/bin/env bash
# The built program with the emulated CD drive, in its own X server: the disc
# is read from the drive, Eject reaches the drive, a disc put in afterwards is
# read by itself, and a click on one of its cells plays it from the drive.
# Screenshots of each step go to /tmp/drive-shots.
# Usage: e2e_drive.sh <vantrel-audio> <make_test_media>
set -euo pipefail
program=$1
source "$(dirname "$0")/xsession.sh"
[ -n "${VANTREL_EMULATED_DRIVE_PRELOAD:-}" ] || fail "VANTREL_EMULATED_DRIVE_PRELOAD names no emulated drive library"
start_session
"$2" "$work/media" || fail "make_test_media failed"
shots=/tmp/drive-shots
mkdir -p "$shots"

# The drive's state, replaced whole; what it was asked is in $state.seen.
state=$work/drive
put_disc() {
  printf 'path /dev/cdrom\ntray closed\ndisc %s\n' "$1" >"$state.new"
  mv "$state.new" "$state"
}
seen() {
  local value
  value=$(grep -s "^$1 " "$state.seen" | cut -d' ' -f2) || true
  echo "${value:-0}"
}
ejected() {
  (($(seen eject_ioctl) + $(seen eject_start_stop) > 0))
}
export VANTREL_CD_DEVICE=/dev/cdrom VANTREL_EMULATED_DRIVE=$state

# The point just inside cell n, in twips.
cell_point() {
  local tops=(200 470 740 995)
  echo $((3030 + ($1 - 1) % 4 * 240)) $((${tops[($1 - 1) / 4]} + 30))
}
# True when cells 1 to $1 show a track, cell $2 (0: none) as the current one, the rest none.
cells_are() {
  local n wanted='' seen_now
  for n in $(seq 16); do
    if ((n == $2)); then wanted+='C0C0FF '; elif ((n <= $1)); then wanted+='C0C000 '; else wanted+='808080 '; fi
  done
  shoot "$work/cells.png"
  # shellcheck disable=SC2046
  seen_now=$(colours_at "$work/cells.png" $(for n in $(seq 16); do cell_point "$n"; done) | tr '\n' ' ')
  cells="$seen_now"
  [ "$seen_now" = "$wanted" ]
}

put_disc "$work/media/disc5.cue"
start env LD_PRELOAD="$VANTREL_EMULATED_DRIVE_PRELOAD" "$program"
find_window Vantrel "$pid" 30
within 20 eval 'cells_are 5 0 || cells_are 5 1' || fail "the drive's 5-track disc shows cells $cells"
cp "$work/cells.png" "$shots/1-disc-from-drive.png"

# Eject: the ninth of the transport's buttons.
click_twips 5386 1500 598 375
within 10 ejected || fail "Eject never reached the drive: $(cat "$state.seen")"
within 10 cells_are 0 0 || fail "after Eject the cells show $cells"
cp "$work/cells.png" "$shots/2-ejected.png"

put_disc "$work/media/disc10.cue"
within 20 eval 'cells_are 10 0 || cells_are 10 1' || fail "the 10-track disc put in after Eject shows cells $cells"
cp "$work/cells.png" "$shots/3-new-disc.png"

read_before=$(seen read_cd_sectors)
read -r x y <<<"$(cell_point 3)"
click_twips $((x - 30)) $((y - 30)) 240 270
within 20 cells_are 10 3 || fail "after a click on cell 3 the cells show $cells"
within 10 eval '(($(seen read_cd_sectors) > read_before))' || fail "the drive read no audio for the play"
cp "$work/cells.png" "$shots/4-cell-3-plays.png"
echo "e2e_drive: all checks passed"

#!/usr/bin/env bash
# The built program as a person uses it, in its own X server: the panel's place,
# size and caption, the disc's cells, a click on a cell playing that track, a
# second copy refused, and POWER saving the settings. Screenshots are left in
# the working folder as e2e_panel_*.png.
# Usage: e2e_panel.sh <vantrel-audio> <make_test_media>
set -euo pipefail
program=$1
source "$(dirname "$0")/xsession.sh"
start_session
"$2" "$work/media" || fail "make_test_media failed"
export VANTREL_CD_DEVICE=$work/media/disc5.cue
settings=$XDG_CONFIG_HOME/VantrelAudio/VantrelAudio.ini

# Twips of cell n's top-left corner, then of a point just inside it: its
# number is drawn from its left edge, 3 px in: the background shows 2 px in.
cell_left() { echo $((3000 + ($1 - 1) % 4 * 240)); }
cell_top() {
  local tops=(200 470 740 995)
  echo "${tops[($1 - 1) / 4]}"
}
cell_points() {
  local n
  for n in $(seq 16); do
    echo $(($(cell_left "$n") + 30)) $(($(cell_top "$n") + 30))
  done
}

# True when cells 1 to $1 show CellAvailable, except cell $2 (0: none) in CellCurrent,
# and the rest CellNoTrack. The last picture is in $work/cells.png, the
# colours seen in $seen, those wanted in $wanted.
cells_are() {
  local n
  wanted=''
  for n in $(seq 16); do
    if ((n == $2)); then wanted+='C0C0FF '; elif ((n <= $1)); then wanted+='C0C000 '; else wanted+='808080 '; fi
  done
  shoot "$work/cells.png"
  # shellcheck disable=SC2046
  seen=$(colours_at "$work/cells.png" $(cell_points) | tr '\n' ' ')
  [ "$seen" = "$wanted" ]
}

power_on() {
  start "$program"
  panel=$pid
  find_window Vantrel "$panel" 30
}

power_off() {
  click_twips 120 80 375 1320
  within 15 ended "$panel" || fail "POWER did not end the program"
  [ "$status" -eq 0 ] || fail "the program ended with status $status after POWER"
}

# Each argument a pattern of a whole line the settings file must have.
has_settings() {
  local line
  for line in "$@"; do
    grep -qx "$line" "$settings" || fail "settings lack a line $line:"$'\n'"$(cat "$settings")"
  done
}

power_on
read_geometry
[ "${WIDTH}x$HEIGHT" = 435x132 ] || fail "client area is ${WIDTH}x$HEIGHT, not 435x132"
[ "$X,$Y" = 200,200 ] || fail "a first run put the panel at $X,$Y, not 200,200 (3000, 3000 twips)"
within 20 caption_is "VantrelAudio 1.10" ||
  fail "caption is '$(xdotool getwindowname "$window")', not 'VantrelAudio 1.10'"

# Stopped at the start of track 1, the second refresh already marks cell 1 as current.
within 20 eval 'cells_are 5 0 || cells_are 5 1' || fail "a 5-track disc shows cells $seen, not $wanted"
cp "$work/cells.png" e2e_panel_start.png

# The next refresh shows the playing track's time, the one after reads the
# track back and marks its cell: two refreshes, with slack for slow builds.
click_twips "$(cell_left 2)" "$(cell_top 2)" 240 270
within 20 cells_are 5 2 || fail "after a click on cell 2 the cells show $seen, not $wanted"
cp "$work/cells.png" e2e_panel_playing.png

# A second copy ends by itself; the deadline only keeps a regression from hanging the test.
timeout 30 "$program" && second=0 || second=$?
[ "$second" -ne 124 ] || fail "a second copy did not end by itself"
[ "$second" -eq 0 ] || fail "a second copy ended with status $second"
[ "$(windows Vantrel | wc -l)" -eq 1 ] || fail "a second copy left a window"
[ ! -e "$settings" ] || fail "a second copy wrote settings: $(cat "$settings")"

power_off
[ -f "$settings" ] || fail "POWER wrote no settings file"
has_settings '\[setting\]' top=3000 Left=3000 'Dir=.*'

# The panel comes back where it was left.
power_on
xdotool windowmove --sync "$window" 300 150
power_off
has_settings top=2250 Left=4500
power_on
read_geometry
[ "$X,$Y" = 300,150 ] || fail "the panel left at 300,150 came back at $X,$Y"
power_off
echo "e2e_panel: all checks passed"

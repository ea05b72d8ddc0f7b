# Shared by the end-to-end scripts, which source it: a private X server with no
# window manager, fresh per-user folders, and helpers to find, look at and
# click the program's window. Positions are given in twips, as the panel's.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

now_ms() {
  local t=${EPOCHREALTIME//[.,]/}
  echo $((t / 1000))
}

# Runs a command until it succeeds or $1 seconds have passed.
within() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.1
  done
}

started=()
cleanup() {
  local i
  # Newest first, so that the X server goes last.
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || continue
    wait "${started[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}

# Sets $work, $XDG_CONFIG_HOME, $XDG_RUNTIME_DIR and $DISPLAY.
start_session() {
  work=$(mktemp -d)
  trap cleanup EXIT
  export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"
  # Whatever desktop runs the tests, the program must come up in our server,
  # and meet no session bus but one a test starts itself.
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
  # A display number of our own choosing, not the lowest free one: tests run
  # side by side, and a server still going down on the lowest number can take
  # the new server's socket with it. -noreset: a client leaving must not make
  # the server reset under the next one connecting.
  local attempt server
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    Xvfb ":$((RANDOM % 900 + 100))" -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp \
      3>"$work/display" 2>"$work/xvfb.log" &
    server=$!
    started+=("$server")
    within 10 eval 'test -s "$work/display" || ! kill -0 $server 2>/dev/null' || break
    test -s "$work/display" && break
  done
  test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(cat "$work/display")
  # A program that cannot reach the server aborts: make sure it answers first.
  within 10 xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer: $(cat "$work/xvfb.log")"
}

# From here on the root window's events arrive on fd 4, a line each (xev): a
# window mapped on the screen shows as a line starting with MapNotify.
watch_maps() {
  mkfifo "$work/events"
  stdbuf -oL xev -root -event substructure >"$work/events" &
  started+=($!)
  exec 4<"$work/events"
  sleep 0.5
}

# Waits up to $1 s for a window to be mapped; sets $mapped to when it was seen ($EPOCHREALTIME).
await_map() {
  local line
  while IFS= read -r -t "$1" line <&4; do
    [[ $line == MapNotify* ]] && mapped=$EPOCHREALTIME && return 0
  done
  return 1
}

# Starts a program in the background, to be ended with the session; sets $pid.
start() {
  "$@" &
  pid=$!
  started+=("$pid")
}

# True once the process has ended; its status is then in $status.
ended() {
  kill -0 "$1" 2>/dev/null && return 1
  status=0
  wait "$1" || status=$?
}

# The ids of the visible windows whose name matches $1, one a line.
windows() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null || true
}

shown_or_ended() {
  [ -n "$(windows "$1")" ] || ! kill -0 "$2" 2>/dev/null
}

# Sets $window to the only visible window named like $1 once process $2 shows
# it, waiting up to $3 seconds.
find_window() {
  local ids
  within "$3" shown_or_ended "$1" "$2" || fail "no window named like '$1' after $3 s"
  ids=$(windows "$1")
  [ -n "$ids" ] || fail "the program ended before showing a window named like '$1'"
  [ "$(wc -l <<<"$ids")" -eq 1 ] || fail "more than one window named like '$1'"
  window=$ids
}

caption_is() {
  [ "$(xdotool getwindowname "$window")" = "$1" ]
}

# Sets $X, $Y, $WIDTH and $HEIGHT: the window's client area on the screen.
read_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
}

# Clicks the middle of a rectangle of the window given in twips: left top width height.
click_twips() {
  read_geometry
  xdotool mousemove --sync $((X + ($1 + $3 / 2) / 15)) $((Y + ($2 + $4 / 2) / 15)) click 1
}

# Takes a picture of the window's client area into $1.
shoot() {
  read_geometry
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$1"
}

# The colours (RRGGBB) of a picture's pixels at the given twip positions, one a line.
colours_at() {
  local picture=$1 format='' x y
  shift
  while (($#)); do
    x=$(($1 / 15)) y=$(($2 / 15))
    format+="%[hex:p{$x,$y}]\n"
    shift 2
  done
  identify -format "$format" "$picture"
}

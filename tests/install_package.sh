#!/usr/bin/env bash
# The Debian package as a machine gets it: lintian, appstreamcli and
# desktop-file-validate find no errors in it, apt installs it with what it
# depends on, and the installed command starts the player in an X server of
# its own, where it reads a disc image with its probe. apt removes it after.
# Needs root, or sudo.
# Usage: install_package.sh <vantrel-audio_*.deb> <make_test_media>
set -euo pipefail
deb=$(realpath "$1")
source "$(dirname "$0")/xsession.sh"
if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
start_session
uninstall() {
  timeout 300 "${as_root[@]}" apt-get remove -y -qq -o DPkg::Lock::Timeout=120 vantrel-audio >/dev/null 2>&1 ||
    echo "install_package: apt could not remove vantrel-audio" >&2
}

timeout 600 lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian reports errors in $deb:"$'\n'"$(cat "$work/lintian.log")"
dpkg-deb -x "$deb" "$work/unpacked"
timeout 60 appstreamcli validate --no-net "$work"/unpacked/usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli rejects the metadata:"$'\n'"$(cat "$work/appstream.log")"
desktop-file-validate "$work/unpacked/usr/share/applications/vantrel-audio.desktop" ||
  fail "desktop-file-validate rejects the menu entry"

trap 'cleanup; uninstall' EXIT
timeout 600 "${as_root[@]}" apt install -y -q --reinstall -o DPkg::Lock::Timeout=120 "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt could not install $deb:"$'\n'"$(cat "$work/apt.log")"

program=/usr/libexec/vantrel-audio/vantrel-audio
[ "$(command -v vantrel-audio)" = /usr/bin/vantrel-audio ] || fail "vantrel-audio is not the installed /usr/bin/vantrel-audio"
[ "$(readlink -f /usr/bin/vantrel-audio)" = "$program" ] || fail "/usr/bin/vantrel-audio does not lead to $program"
for file in vantrel-disc-probe audio.hlp; do
  [ -f "/usr/libexec/vantrel-audio/$file" ] || fail "no $file beside the installed player"
done
[ -f /usr/share/icons/hicolor/48x48/apps/vantrel-audio.png ] || fail "no icon installed"
[ "$(man -w vantrel-audio 2>/dev/null)" = /usr/share/man/man1/vantrel-audio.1.gz ] || fail "no manual page vantrel-audio(1)"

"$2" "$work/media" || fail "make_test_media failed"
export VANTREL_CD_DEVICE=$work/media/disc5.cue
start vantrel-audio
find_window Vantrel "$pid" 30
[ "$(readlink "/proc/$pid/exe")" = "$program" ] || fail "the command runs $(readlink "/proc/$pid/exe"), not $program"
within 20 caption_is "VantrelAudio 1.10" || fail "the installed player shows no refreshed caption"
# Its probe read the five tracks of the image: cell 5 is lit, cell 6 is not.
cells_lit() {
  shoot "$work/panel.png"
  [ "$(colours_at "$work/panel.png" 3030 500 3270 500 | tr '\n' ' ')" = "C0C000 808080 " ]
}
within 20 cells_lit || fail "the installed player shows cells 5 and 6 as $(colours_at "$work/panel.png" 3030 500 3270 500)"
echo "install_package: all checks passed"

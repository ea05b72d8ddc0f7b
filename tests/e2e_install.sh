#!/usr/bin/env bash
# cmake --install into a scratch prefix: the program with its help file and disc
# probe beside it, the command on the PATH, the menu entry and its icons, the
# manual page and the metadata; then the installed command started by name, as
# the menu entry starts it.
# Usage: e2e_install.sh <vantrel-audio> <make_test_media>
set -euo pipefail
program=$1
build=$(dirname "$(dirname "$program")")
source "$(dirname "$0")/xsession.sh"
start_session
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"

launcher=$prefix/bin/vantrel-audio
[ -L "$launcher" ] || fail "$launcher is not a link to the program"
installed=$(readlink -f "$launcher")
[[ $installed == "$prefix"/* && -x $installed ]] ||
  fail "$launcher leads to '$installed', not to a program inside the prefix"
[ -f "$(dirname "$installed")/audio.hlp" ] || fail "no audio.hlp beside $installed"
[ -x "$(dirname "$installed")/vantrel-disc-probe" ] || fail "no vantrel-disc-probe beside $installed"
for file in share/man/man1/vantrel-audio.1.gz share/metainfo/org.example.vantrel_audio.metainfo.xml \
  share/doc/vantrel-audio/copyright share/doc/vantrel-audio/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "no $file installed"
done

entry=$prefix/share/applications/vantrel-audio.desktop
[ -f "$entry" ] || fail "no menu entry $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
read -r command field <<<"$(sed -n 's/^Exec=//p' "$entry")"
[ "$field" = %U ] || fail "the entry's Exec passes '$field', not the files and discs opened with it (%U)"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ "$(PATH=$prefix/bin command -v "$command")" = "$launcher" ] ||
  fail "the entry's Exec '$command' is not the installed command"
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
  [ -f "$png" ] || fail "no icon $png"
  got=$(identify -format '%wx%h' "$png")
  [ "$got" = "${size}x$size" ] || fail "$png is $got"
done

"$2" "$work/media" || fail "make_test_media failed"
export VANTREL_CD_DEVICE=$work/media/disc5.cue
start env PATH="$prefix/bin:$PATH" "$command"
find_window Vantrel "$pid" 30
within 20 caption_is "VantrelAudio 1.10" || fail "the installed program shows no refreshed caption"
# The program looks for its help file in its folder, which Qt takes from the
# file the system runs: the link's target, beside audio.hlp.
[ "$(readlink "/proc/$pid/exe")" = "$installed" ] ||
  fail "the command runs $(readlink "/proc/$pid/exe"), not $installed"
echo "e2e_install: all checks passed"

#!/usr/bin/env bash
# A media render's plug-in is checked before anything of the clips is read or an
# output opened: an unknown plug-in, a transition given one clip or an effect
# two, a value it does not take, a third party's plug-in alike (through the i386
# engine). Each is refused with the message and status the same job on
# YUV4MPEG2 clips gets, while every read of A past its first bytes fails (the
# shim), and nothing is left behind. Run on each engine (FXHOST_ENGINE, FXHOST_QEMU).
#
# usage: media_plugin_check.sh FXHOST WORKDIR READ_FAILS_LIBRARY THIRD_PARTY_PLUGIN
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=media_lib.sh
source "$here/media_lib.sh"
read_fails=$3
third=$4
media_start "$1" "$2"

make_clip a.avi testsrc 720x576 25 tff "-c:v dvvideo -pix_fmt yuv420p" "-c:a pcm_s16le" 1
cp a.avi b.avi
ffmpeg -v error -i a.avi -f yuv4mpegpipe -pix_fmt yuv422p a.y4m
cp a.y4m b.y4m
mkdir -p third
cp "$third" third/

# The shim is there: a render that reads A fails on it.
status=0
FXHOST_READ_FAILS_NAME=/a.avi FXHOST_READ_FAILS_AFTER=16 LD_PRELOAD=$read_fails \
  "$fx" render fly a.avi b.avi -o out.avi -q 2>err.txt || status=$?
[ "$status" = 1 ] && grep -q 'a.avi' err.txt || fail "the shim fails no read of A: $(cat err.txt)"
rm -f out.avi

# plug-in and its options | clips (A then B, without their extension)
cases=(
  "flyy|a b"
  "film|a b"
  "fly|a"
  "fly --set direction=sideways|a b"
  "fly --set nosuch=1|a b"
  "fly --set direction=reverse --set nosuch=1|a b"
  "failopen --plugins third|a"
  "failopen --plugins third --set nosuch=1|a b"
)
for row in "${cases[@]}"; do
  IFS='|' read -r plugin clips <<<"$row"
  # shellcheck disable=SC2206
  names=($clips)
  y4m=("${names[@]/%/.y4m}") media=("${names[@]/%/.avi}")
  want=0
  # shellcheck disable=SC2086
  "$fx" render $plugin "${y4m[@]}" -o out.y4m -q 2>want.txt || want=$?
  [ "$want" != 0 ] || fail "$row: YUV4MPEG2 clips: not refused"
  message=$(grep '^fxhost: ' want.txt | head -1)
  # shellcheck disable=SC2086
  FXHOST_READ_FAILS_NAME=/a.avi FXHOST_READ_FAILS_AFTER=16 LD_PRELOAD=$read_fails \
    expect_error "$row" "$message" "$fx" render $plugin "${media[@]}" -o out.avi -q
  [ "$refused_status" = "$want" ] || fail "$row: exit $refused_status, not $want"
  ! grep -q 'Input/output error' err.txt || fail "$row: A was read: $(cat err.txt)"
done
echo "ok: every plug-in refused before A was read, as for YUV4MPEG2 clips"

# The engine that passed the check renders, and names itself.
case "${FXHOST_ENGINE:-}/${FXHOST_QEMU:-}" in
  native/*) engine='native' ;;
  plugin/1) engine='plugin \(i386 through qemu-i386\)' ;;
  *) engine='(native|plugin \(i386\))' ;;
esac
"$fx" render fly a.avi b.avi -o out.avi --progress 2>err.txt
tail -1 err.txt | grep -Eq "; engine $engine\$" || fail "the engine's name: $(tail -1 err.txt)"
[ "$(frames_of out.avi)" = 25 ] || fail "the render after the check: $(frames_of out.avi) frames"
echo "ok: the engine renders after its check and names itself"

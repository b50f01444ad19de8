#!/usr/bin/env bash
# What fxhost says and the status it ends with: malformed values as usage errors
# from the front and from the engine programs alike, a plug-in that crashes named
# with its signal and nothing left behind, the engine naming the user's clips, and
# an engine whose front was killed saying nothing, and no memory lost.
#
# usage: media_messages.sh FXHOST WORKDIR CRASHING-PLUGIN
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
crash=$3

# shellcheck source=media_lib.sh
source "$here/media_lib.sh"
media_start "$1" "$2"
bin=$(dirname "$fx")

make_clip a.mkv testsrc 320x240 25 tff "-c:v ffv1 -pix_fmt yuv422p" "-c:a pcm_s16le" 1
make_clip short.mkv smptebars 320x240 25 tff "-c:v ffv1 -pix_fmt yuv422p" "-c:a pcm_s16le" 0.4
ffmpeg -v error -i a.mkv -f yuv4mpegpipe -pix_fmt yuv422p a.y4m

# expect STATUS MESSAGE COMMAND...: the status, and the message on standard error.
expect() {
  local want=$1 message=$2 status=0
  shift 2
  "$@" >/dev/null 2>err.txt || status=$?
  [ "$status" = "$want" ] || fail "$*: exit $status, not $want: $(cat err.txt)"
  grep -qF -- "$message" err.txt || fail "$*: no '$message' in: $(cat err.txt)"
  [ -z "$(left_behind)" ] || fail "$*: left $(left_behind)"
  ! compgen -G 'out.*' >/dev/null || fail "$*: an output was written: $(echo out.*)"
}

# Malformed values: usage errors, from the front and from each engine program.
render=(render fly a.mkv a.mkv -o out.mkv -q)
bad_values=(
  "--field-order foo|--field-order is tff or bff, not 'foo'"
  "--audio-fade foo|--audio-fade is linear or equal-power, not 'foo'"
  "--engine fast|--engine is plugin, native or auto, not 'fast'"
  "-b:a fast|-b:a takes a bit rate (192k, 1.5M), not 'fast'"
  "--duration 1x|--duration takes a time"
  "--clip 1,2|--clip takes X,Y,WIDTH,HEIGHT"
)
for row in "${bad_values[@]}"; do
  IFS='|' read -r option message <<<"$row"
  # shellcheck disable=SC2086
  for program in "$fx" "$bin/fxhost-native" "$bin/fxhost-i386"; do
    expect 2 "$message" "$program" "${render[@]}" $option
  done
done
expect 2 "--count takes 1 to 64 tiles, not '0'" "$fx" sheet fly a.mkv -o out.png --count 0

# A plug-in that crashes: named with its signal, exit 1, nothing left behind, on
# each path (a media output, YUV4MPEG2 from media clips, YUV4MPEG2 throughout).
for out in out.mkv out.y4m; do
  for a in a.mkv a.y4m; do
    expect 1 "fxhost: $crash: the plug-in crashed (Segmentation fault)" \
      "$fx" render "$crash" "$a" a.y4m -o "$out" --duration 5f -q
  done
done

# The engine's messages name the user's clips, not the pipes it reads them from.
expect 1 "fxhost: short.mkv has 10 frames, too few for a transition of 20 frames" \
  "$fx" render fly short.mkv a.mkv -o out.y4m --duration 20f -q
expect 1 "fxhost: short.mkv has 10 frames, too few for a transition of 20 frames" \
  "$fx" frame fly a.mkv short.mkv --duration 20f --at 0 -o out.png
grep -q /dev/fd err.txt && fail "a pipe named: $(cat err.txt)"

# A B fxhost refuses beside A: every difference said at once, in one command
# whose clip fxhost then takes.
make_clip dv.avi testsrc 720x576 25 bff "-c:v dvvideo -pix_fmt yuv420p -aspect 4:3" "-c:a pcm_s16le" 1
make_clip imx.mxf testsrc 720x608 25 tff "-c:v mpeg2video -pix_fmt yuv422p -g 1 -b:v 50M \
  -minrate 50M -maxrate 50M -bufsize 2000000 -flags +ildct+ilme -intra_vlc 1 -qmin 1" "-c:a pcm_s16le" 1
make_clip rate.mov smptebars 720x576 30000/1001 bff "-c:v ffv1 -pix_fmt yuv422p" "-c:a pcm_s16le" 1
make_clip size.mov smptebars 640x480 25 tff "-c:v ffv1 -pix_fmt yuv422p" "-c:a pcm_s16le" 1
make_clip both.mp4 smptebars 640x480 30000/1001 tff "-c:v libx264 -pix_fmt yuv420p" "-c:a aac" 1
make_clip prog.mkv smptebars 720x576 25 prog "-c:v ffv1 -pix_fmt yuv422p" "-c:a pcm_s16le" 1
advice=(
  "dv.avi|rate.mov|runs at 30000/1001 frames/s (dv.avi: 25)"
  "dv.avi|size.mov|is 640x480 (dv.avi: 720x576), has the other field order than dv.avi"
  "dv.avi|both.mp4|is progressive, runs at 30000/1001 frames/s (dv.avi: 25), is 640x480"
  "dv.avi|prog.mkv|is progressive; convert B"
  "imx.mxf|size.mov|is 640x480 (imx.mxf: 720x608)"
  "imx.mxf|prog.mkv|is progressive, is 720x576 (imx.mxf: 720x608)"
)
for row in "${advice[@]}"; do
  IFS='|' read -r a b differs <<<"$row"
  out=out.${a##*.}
  expect 1 "$b $differs" "$fx" render fly "$a" "$b" -o "$out" --duration 5f -q
  command=$(sed -n 's/.* convert B: \(ffmpeg .*\)/\1/p' err.txt | sed 's/ (or give .*//')
  converted=${command##* }
  eval "$command -v error -y" || fail "$a, $b: the suggested command failed: $command"
  "$fx" render fly "$a" "$converted" -o "$out" --duration 5f -q 2>err.txt ||
    fail "$a, $b: after '$command': $(cat err.txt)"
  rm -f "$out" "$converted"
done
# The other way the message offers for a progressive B.
"$fx" render fly dv.avi prog.mkv -o out.avi --duration 5f -q --field-order bff ||
  fail "a progressive B with --field-order bff"
rm -f out.avi

# The front frees what it made for the engine on a job that fails before the
# engine starts, and on one that renders.
for args in "short.mkv a.mkv --duration 20f" "a.mkv a.mkv --duration 5f"; do
  # shellcheck disable=SC2086
  valgrind -q --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=9 \
    "$fx" render fly $args -o out.mkv -q -y 2>err.txt || [ $? = 1 ] || fail "a leak: $(cat err.txt)"
  rm -f out.mkv
done

# The front killed while its engine renders: the engine says nothing, and leaves
# nothing of an output of its own. Standard error goes through a pipe that stays open while either writes.
make_clip long.mkv testsrc 720x576 25 tff "-c:v ffv1 -pix_fmt yuv422p" "" 6
for out in o.mkv o.y4m; do
  for wait in 0.3 0.8; do
    { "$fx" render fly long.mkv long.mkv -o "$out" --duration 140f -q -y 2>&1 >/dev/null &
      echo $! >front.pid
      wait || true; } | cat >err.txt &
    sleep "$wait"
    kill -KILL "$(cat front.pid)" 2>/dev/null || true
    wait
    grep -v 'long-GOP' err.txt | grep . && fail "the engine spoke after its front was killed"
    # Into YUV4MPEG2 the engine writes the output (a media output is the killed
    # front's, whose temporary nothing can remove).
    [ "$out" = o.mkv ] || [ -z "$(left_behind)" ] || fail "the engine left $(left_behind)"
    rm -f "$out" o.mkv.part*
  done
done
echo "media messages: ok"

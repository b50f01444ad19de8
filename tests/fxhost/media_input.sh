#!/usr/bin/env bash
# Clips that lie about themselves: each is taken for what the demuxer gives, or
# refused (exit 1, a message naming the file and the cause, nothing written).
#   cut short: a file that ends inside a frame or before the frames its container
#     states, as A and as B;
#   a variable frame rate, found from the packets' timestamps, refused with the
#     FFmpeg command that makes it constant (which gives a clip fxhost takes);
#   long-GOP video in a MOV without a sync-sample table, every packet marked key:
#     re-encoded, not copied; intra-only video in such a MOV still copied;
#   an edit list: the frames the demuxer gives, not the header's count;
#   reads that fail midway (EIO), that would block a moment (EAGAIN, retried) and
#     that keep blocking (a bounded wait, then refused);
#   a pixel format FFmpeg cannot tell (damaged frames), as A and as B.
#
# usage: media_input.sh FXHOST WORKDIR READ_FAILS_LIBRARY
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
read_fails=$3

# shellcheck source=media_lib.sh
source "$here/media_lib.sh"
media_start "$1" "$2"

refused() {  # what, message wanted, command...: exit 1 as well
  expect_error "$@"
  [ "$refused_status" = 1 ] || fail "$1: exit status $refused_status, want 1"
}
pos_of() { ffprobe -v error -select_streams v:0 -show_entries packet=pos -of csv=p=0 "$1" | sed -n "$2p"; }

imx="-c:v mpeg2video -pix_fmt yuv422p -g 1 -b:v 50M -minrate 50M -maxrate 50M -bufsize 2000000 -flags +ildct+ilme -intra_vlc 1 -qmin 1"
make_clip a.mxf testsrc2 720x608 25 tff "$imx" "-c:a pcm_s16le"
make_clip b.mxf smptebars 720x608 25 tff "$imx" "-c:a pcm_s16le"
make_clip a.mov testsrc2 720x576 25 tff "-c:v mjpeg -pix_fmt yuvj422p -movflags +faststart" "-c:a pcm_s16le"

# Cut short: inside frame 30, and at its start (the container states 50).
head -c "$(($(pos_of a.mxf 31) + 20000))" a.mxf >inside.mxf
head -c "$(pos_of a.mxf 31)" a.mxf >between.mxf
head -c "$(($(pos_of a.mov 26) + 3000))" a.mov >inside.mov
cut_cases=(
  "MXF inside a frame, A|inside.mxf is cut short: it ends at 00:00:01.20 (frame 30), 20 frames before its stated end|render film inside.mxf -o out.mxf --offset 2f --duration 2f"
  "MXF inside a frame, B|inside.mxf is cut short: it ends at 00:00:01.20 (frame 30), 20 frames before its stated end|render fly a.mxf inside.mxf -o out.mxf --duration 5f"
  "MXF between frames|between.mxf is cut short: it ends at 00:00:01.20 (frame 30), 20 frames before its stated end|render fly a.mxf between.mxf -o out.mxf --duration 5f"
  "MOV inside a frame|inside.mov is cut short: it ends at 00:00:01.00 (frame 25), 25 frames before its stated end|render film inside.mov -o out.mov --offset 2f --duration 2f"
)
for entry in "${cut_cases[@]}"; do
  IFS='|' read -r what wanted args <<<"$entry"
  # shellcheck disable=SC2086
  refused "cut short: $what" "$wanted" "$fx" $args
done

# Variable frame rate: frames 30 to 39 dropped, the sound kept whole.
drop="setfield=tff,select='not(between(n\,30\,39))'"
ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 \
  -vf "$drop" -fps_mode vfr -c:v mjpeg -pix_fmt yuvj422p -c:a aac vfr_mjpeg.mp4
ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 \
  -vf "$drop" -fps_mode vfr -c:v libx264 -preset ultrafast -flags +ildct+ilme -c:a aac vfr_h264.mp4
for clip in vfr_mjpeg.mp4 vfr_h264.mp4; do
  refused "variable frame rate: $clip" \
    "$clip has a variable frame rate: its frame at 00:00:01.20 (frame 30) comes 0.44 s after the one before, not 0.04 s; fxhost takes clips of one rate: ffmpeg -i $clip -vf fps=25,setfield=tff" \
    "$fx" render film "$clip" -o out.mp4
  command=$(sed -n 's/.*fxhost takes clips of one rate: \(.*\) makes it one$/\1/p' err.txt)
  # shellcheck disable=SC2086
  ${command/OUT.mp4/cfr_$clip} -v error -y
  "$fx" render film "cfr_$clip" -o "out_$clip" --offset 5f --duration 2f -q -y ||
    fail "variable frame rate: $clip: the clip the command makes is refused"
  [ "$(frames_of "out_$clip")" = 100 ] || fail "variable frame rate: $clip: $(frames_of "out_$clip") frames, want 100"
done
echo "ok: a variable frame rate refused with a command that makes a clip fxhost takes"

# No sync-sample table: every packet marked key, whatever its pictures are.
strip_stss() { python3 -c "
import sys
d = open(sys.argv[1], 'rb').read()
i = d.find(b'stss')
assert i > 0, 'no stss'
open(sys.argv[2], 'wb').write(d[:i] + b'free' + d[i + 4:])" "$1" "$2"; }
# Long-GOP MPEG-2 (FFmpeg's demuxer gives H.264 its key flags from the pictures
# itself): re-encoded whole, not copied as intra.
make_clip gop.mov testsrc2 720x576 25 tff "-c:v mpeg2video -bf 0 -pix_fmt yuv422p -b:v 8M -flags +ildct+ilme" "-c:a pcm_s16le"
strip_stss gop.mov keys.mov
[ "$(ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 keys.mov | grep -vc K)" = 0 ] ||
  fail "long-GOP: not every packet marked key"
"$fx" render film keys.mov -o keys_out.mov --duration 2f -y 2>err.txt || { cat err.txt; fail "long-GOP: render"; }
grep -qF "keys.mov is long-GOP video" err.txt || { cat err.txt; fail "long-GOP: its packets copied as intra"; }
psnr=$(ffmpeg -i keys_out.mov -i gop.mov -lavfi '[0][1]psnr' -f null - 2>&1 | sed -n 's/.*average:\([0-9.]*\).*/\1/p')
awk -v p="$psnr" 'BEGIN { exit !(p > 40) }' || fail "long-GOP: the output is $psnr dB from its source"
# Intra-only MPEG-2 in a MOV (which then has no sync-sample table) is still copied.
make_clip intra.mov testsrc2 720x608 25 tff "$imx" "-c:a pcm_s16le"
! grep -q stss intra.mov || fail "intra: the MOV has a sync-sample table"
"$fx" render film intra.mov -o intra_out.mov --duration 2f -q -y || fail "intra: render"
cmp -s <(packet_hashes intra_out.mov | tail -40) <(packet_hashes intra.mov | tail -40) ||
  fail "intra MPEG-2 in a MOV: its packets not copied"
echo "ok: long-GOP video whose packets are all marked key is re-encoded, intra-only copied"

# An edit list that starts 0.4 s in: the 40 frames FFmpeg plays, copied.
ffmpeg -v error -y -itsoffset -0.4 -i a.mov -c copy edit.mov
"$fx" render film edit.mov -o edit_out.mov --offset 5f --duration 2f -q -y || fail "edit list: refused"
[ "$(frames_of edit_out.mov)" = 40 ] || fail "edit list: $(frames_of edit_out.mov) frames, want 40"
cmp -s <(packet_hashes edit_out.mov | tail -30) <(packet_hashes edit.mov | tail -30) ||
  fail "edit list: the packets after the span are not the clip's"
echo "ok: an edit list's frames, as FFmpeg gives them"

# Reads that fail from byte 600000 on (frame 20 or so).
"$fx" render film a.mov -o plain.mov --offset 10f --duration 2f -q -y || fail "read: the plain render"
read_cases=(
  "EIO||1|a.mov: read failed: Input/output error"
  "EAGAIN||0|"
  "EAGAIN|1|1|a.mov: read failed: Resource temporarily unavailable"
)
for entry in "${read_cases[@]}"; do
  IFS='|' read -r code always status wanted <<<"$entry"
  mode=$code${always:+ always}
  rm -f out.mov
  got=0
  FXHOST_READ_FAILS_NAME=/a.mov FXHOST_READ_FAILS_AFTER=600000 FXHOST_READ_FAILS_ERRNO=$code \
    FXHOST_READ_FAILS_ALWAYS=$always LD_PRELOAD=$read_fails timeout 60 "$fx" render film a.mov -o out.mov --offset 10f --duration 2f -q -y 2>err.txt || got=$?
  [ "$got" = "$status" ] || { cat err.txt; fail "read $mode: exit status $got, want $status"; }
  if [ -n "$wanted" ]; then
    grep -qxF "fxhost: $wanted" err.txt && [ ! -e out.mov ] && [ -z "$(left_behind)" ] ||
      { cat err.txt; fail "read $mode: no '$wanted', or output left"; }
  else
    cmp -s out.mov plain.mov || fail "read $mode: not the plain render's bytes"
  fi
done
echo "ok: failing reads refused, reads that would block a moment retried"

# Every packet's frame header damaged: FFmpeg cannot tell the pixel format.
make_clip pr.mov testsrc2 320x240 25 tff "-c:v prores_ks -flags +ildct" "-c:a pcm_s16le" 1
cp pr.mov nopix.mov
for pos in $(ffprobe -v error -select_streams v:0 -show_entries packet=pos -of csv=p=0 nopix.mov); do
  dd if=/dev/zero of=nopix.mov bs=1 seek="$pos" count=32 conv=notrunc status=none
done
refused "unknown pixel format, A" "nopix.mov: FFmpeg cannot tell its video's pixel format (prores)" \
  "$fx" render film nopix.mov -o out.mov
refused "unknown pixel format, B" "nopix.mov: FFmpeg cannot tell its video's pixel format (prores)" \
  "$fx" render fly pr.mov nopix.mov -o out.mov --duration 5f
echo "media input: all passed"

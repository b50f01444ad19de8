#!/usr/bin/env bash
# usage: renderPresets.sh FXHOST MELT FFMPEG FFPROBE WORK
# (MLT_REPOSITORY and MLT_DATA name the build's folders, with the presets.)
#
# The render presets for interlaced delivery as Kdenlive uses them: a project in
# the shape Kdenlive writes, with its render consumer as Kdenlive's render job
# writes it (the preset's `properties` and nothing about fields), rendered by melt.
# For clips of either field order the output says that field order, and the
# lossless preset's frames are fxhost's byte for byte; MLT's own FFV1 preset moves
# a top-first clip by a line and writes no field order, which the test must see.
set -euo pipefail
fxhost=$1 melt=$2 ffmpeg=$3 ffprobe=$4 work=$5
rm -rf "$work"
mkdir -p "$work"
cd "$work"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# Two clips of 20 frames, really interlaced (each field its own instant), in both
# field orders, at 360 x 288 (a test profile of square pixels: melt neither scales
# nor pads) and at DV's 720 x 576.
for order in tff bff; do
  for size in 360x288 720x576; do
    "$ffmpeg" -v error -y -f lavfi -i "testsrc2=size=$size:rate=50" -frames:v 20 \
      -vf "format=yuv422p,interlace=scan=$order" -f yuv4mpegpipe "a_${order}_$size.y4m"
    "$ffmpeg" -v error -y -f lavfi -i "smptebars=size=$size:rate=50" -frames:v 20 \
      -vf "format=yuv422p,interlace=scan=$order" -f yuv4mpegpipe "b_${order}_$size.y4m"
  done
done

# project ORDER SIZE PRESET OUTPUT [EXTENSION]: A on the lower track, B on the upper
# one from frame 10, a 10-frame Fly between them, and the render consumer; the
# clips of that extension (y4m unless given).
project() {
  local width=${2%x*} height=${2#*x} extension=${5:-y4m}
  cat >project.mlt <<EOF
<?xml version="1.0" encoding="utf-8"?>
<mlt LC_NUMERIC="C" version="7.12.0" producer="main_bin">
 <profile description="fieldfx test" width="$width" height="$height" progressive="0"
  sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="$width"
  display_aspect_den="$height" frame_rate_num="25" frame_rate_den="1" colorspace="601"/>
 <producer id="clipA" in="0" out="19">
  <property name="resource">$work/a_$1_$2.$extension</property>
  <property name="mlt_service">avformat</property>
 </producer>
 <producer id="clipB" in="0" out="19">
  <property name="resource">$work/b_$1_$2.$extension</property>
  <property name="mlt_service">avformat</property>
 </producer>
 <playlist id="playlist0">
  <entry producer="clipA" in="0" out="19"/>
 </playlist>
 <playlist id="playlist1">
  <blank length="10"/>
  <entry producer="clipB" in="0" out="19"/>
 </playlist>
 <tractor id="tractor0" in="0" out="29">
  <track producer="playlist0"/>
  <track producer="playlist1"/>
  <transition id="transition0" in="10" out="19">
   <property name="a_track">0</property>
   <property name="b_track">1</property>
   <property name="mlt_service">fieldfx.fly</property>
  </transition>
 </tractor>
 <consumer mlt_service="avformat" target="$work/$4" properties="lossless/$3" real_time="-1"/>
</mlt>
EOF
  # melt now and then exits at once with status 0 and nothing written: such a run
  # is tried again.
  local attempt
  for attempt in 1 2 3 4 5 6 7 8; do
    rm -f "$4"
    "$melt" -silent project.mlt </dev/null >>melt.log 2>&1 || { fail "melt: $3 ($1)"; return; }
    "$ffprobe" -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 "$4" \
      2>/dev/null | grep -q . && return
  done
  fail "melt wrote no video with $3 ($1)"
}

fieldOrder() {
  "$ffprobe" -v error -select_streams v -show_entries stream=field_order -of csv=p=0 "$1"
}

# The frames as planar 4:2:2, one after the other, in the order they were written.
frames() {
  "$ffmpeg" -v error -y -i "$1" -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt yuv422p "$2"
}

# Each order: its presets and the field order ffprobe must read.
for order in tff bff; do
  if [[ $order == tff ]]; then
    first=top expected=tt
  else
    first=bottom expected=bb
  fi
  "$fxhost" render fly "a_${order}_360x288.y4m" "b_${order}_360x288.y4m" --duration 10f \
    -o fxhost.y4m -y -q
  frames fxhost.y4m fxhost.yuv

  project $order 360x288 "Fieldfx-FFV1-$first-first" out.mkv
  [[ $(fieldOrder out.mkv) == "$expected" ]] || fail "FFV1 $first first: field order $(fieldOrder out.mkv)"
  frames out.mkv out.yuv
  cmp -s fxhost.yuv out.yuv || fail "FFV1 $first first: the frames are not fxhost's"

  project $order 360x288 "Fieldfx-ProRes-HQ-$first-first" out.mov
  [[ $(fieldOrder out.mov) == "$expected" ]] ||
    fail "ProRes $first first: field order $(fieldOrder out.mov)"
  coded=$("$ffprobe" -v error -select_streams v -read_intervals %+#1 \
    -show_entries frame=interlaced_frame,top_field_first -of csv=p=0 out.mov)
  [[ $coded == "1,$([[ $first == top ]] && echo 1 || echo 0)" ]] ||
    fail "ProRes $first first: frames coded as $coded (interlaced, top first)"
done

# PAL DV: bottom field first.
project bff 720x576 Fieldfx-DV-PAL-bottom-first out.mov
[[ $(fieldOrder out.mov) == bb ]] || fail "DV PAL: field order $(fieldOrder out.mov)"

# 4:2:0 clips (PAL DV): the luma is fxhost's, the chroma is not (MLT brings the
# clips to 4:2:2 over the whole frame, fxhost field by field).
plane() {
  "$ffmpeg" -v error -y -i "$1" -map 0:v -fps_mode passthrough -vf "extractplanes=$2" \
    -f rawvideo -pix_fmt gray "$3"
}
for clip in a b; do
  "$ffmpeg" -v error -y -i "${clip}_bff_720x576.y4m" -c:v dvvideo -pix_fmt yuv420p \
    -field_order bb -f mov "${clip}_bff_720x576.mov"
done
project bff 720x576 Fieldfx-FFV1-bottom-first out.mkv mov
"$fxhost" render fly a_bff_720x576.mov b_bff_720x576.mov --duration 10f -o fxhost.mkv \
  -c:v ffv1 -pix_fmt yuv422p -y -q
for p in y u; do
  plane fxhost.mkv $p fxhost.$p
  plane out.mkv $p out.$p
done
cmp -s fxhost.y out.y || fail "4:2:0 clips: the luma is not fxhost's"
! cmp -s fxhost.u out.u || fail "4:2:0 clips: MLT's chroma is now fxhost's"

# Without the field order: MLT's own lossless preset on top-first clips.
project tff 360x288 FFV1 plain.mkv
"$fxhost" render fly a_tff_360x288.y4m b_tff_360x288.y4m --duration 10f -o fxhost.y4m -y -q
frames fxhost.y4m fxhost.yuv
frames plain.mkv plain.yuv
[[ $(fieldOrder plain.mkv) != tt ]] || fail "MLT's FFV1 preset now keeps the field order"
! cmp -s fxhost.yuv plain.yuv || fail "MLT's FFV1 preset now renders fxhost's frames"

[[ $status -ne 0 ]] || rm -rf "$work"
exit $status

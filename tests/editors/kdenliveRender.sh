#!/usr/bin/env bash
# usage: kdenliveRender.sh MELT FFMPEG FFPROBE WORK
# (MLT_REPOSITORY and MLT_DATA name the build's folders, with the module and the
# presets.)
#
# The interlaced render presets as a render from Kdenlive 22.12's dialog runs
# them: the playlist its render job writes (the project with its black track,
# each video track a tractor of two playlists composited onto it by
# frei0r.cairoblend, the project's avfilter.fieldorder on the main tractor, and
# the consumer's properties as the dialog sets them), run as kdenlive_render runs
# melt (`melt -progress JOB out=N`), on a 1080i project:
# - ProRes and FFV1, either order: the stream says the preset's field order, and
#   so does every ProRes frame (cairoblend over the opaque clip once left the
#   frames saying bottom first; FFV1 frames say nothing of fields);
# - DV PAL: an HD project is scaled to DV's 720 x 576 at 16:9 (it once crashed
#   melt), and a DV PAL project renders at its own size and shape.
set -euo pipefail
melt=$1 ffmpeg=$2 ffprobe=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# clip ORDER SIZE: 6 interlaced frames of that field order (tff or bff).
clip() {
  "$ffmpeg" -v error -y -f lavfi -i "testsrc2=size=$2:rate=50" -frames:v 12 \
    -vf "format=yuv422p,interlace=scan=$1" -c:v ffv1 -field_order "${1:0:1}${1:0:1}" \
    "clip_$1_$2.mkv"
}

# composite TRACK: Kdenlive's compositing of that video track onto the black track.
composite() {
  cat <<EOF
  <transition id="transition$1">
   <property name="a_track">0</property>
   <property name="b_track">$1</property>
   <property name="version">0.1</property>
   <property name="mlt_service">frei0r.cairoblend</property>
   <property name="always_active">1</property>
   <property name="internal_added">237</property>
  </transition>
EOF
}

# job ORDER SIZE ASPECT PRESET SAR-NUM SAR-DEN OUTPUT: the clip on V1 from frame 2,
# V2 empty, in a project of that size, display aspect (W:H) and sample aspect; the
# job's consumer renders it with the preset, in the preset's container (Kdenlive
# writes its f).
job() {
  local width=${2%x*} height=${2#*x} format
  format=$(sed -n 's/^f=//p' "$MLT_DATA/presets/consumer/avformat/lossless/$4")
  cat >job.mlt <<EOF
<?xml version='1.0' encoding='utf-8'?>
<mlt LC_NUMERIC="C" producer="main_bin" version="7.12.0" root="$work">
 <profile frame_rate_num="25" sample_aspect_num="$5" display_aspect_den="${3#*:}" colorspace="709" progressive="0" description="test" display_aspect_num="${3%:*}" frame_rate_den="1" width="$width" height="$height" sample_aspect_den="$6"/>
 <consumer f="$format" properties="lossless/$4" channels="2" target="$work/$7" mlt_service="avformat" real_time="-1" threads="0" in="0" out="7"/>
 <producer id="producer0" in="00:00:00.000" out="00:00:00.200">
  <property name="length">6</property>
  <property name="eof">pause</property>
  <property name="resource">clip_$1_$2.mkv</property>
  <property name="audio_index">-1</property>
  <property name="video_index">0</property>
  <property name="mute_on_pause">0</property>
  <property name="mlt_service">avformat-novalidate</property>
  <property name="seekable">1</property>
  <property name="set.test_audio">1</property>
  <property name="set.test_image">0</property>
 </producer>
 <playlist autoclose="1" id="main_bin">
  <property name="xml_retain">1</property>
  <entry producer="producer0" in="00:00:00.000" out="00:00:00.200"/>
 </playlist>
 <producer id="black_track" in="00:00:00.000" out="00:00:00.280">
  <property name="length">2147483647</property>
  <property name="eof">continue</property>
  <property name="resource">black</property>
  <property name="aspect_ratio">1</property>
  <property name="mlt_service">color</property>
  <property name="mlt_image_format">rgba</property>
  <property name="set.test_audio">0</property>
 </producer>
 <playlist autoclose="1" id="playlist0">
  <blank length="2"/>
  <entry producer="producer0" in="00:00:00.000" out="00:00:00.200"/>
 </playlist>
 <playlist autoclose="1" id="playlist1"/>
 <tractor id="tractor0" in="00:00:00.000" out="00:00:00.280">
  <track hide="audio" producer="playlist0"/>
  <track hide="audio" producer="playlist1"/>
 </tractor>
 <playlist autoclose="1" id="playlist2"/>
 <playlist autoclose="1" id="playlist3"/>
 <tractor id="tractor1" in="00:00:00.000">
  <track hide="audio" producer="playlist2"/>
  <track hide="audio" producer="playlist3"/>
 </tractor>
 <tractor id="tractor2" in="00:00:00.000" out="00:00:00.280">
  <track producer="black_track"/>
  <track producer="tractor0"/>
  <track producer="tractor1"/>
$(composite 1)
$(composite 2)
  <filter id="filter0">
   <property name="mlt_service">avfilter.fieldorder</property>
   <property name="internal_added">237</property>
   <property name="av.order">$1</property>
  </filter>
 </tractor>
</mlt>
EOF
  rm -f "$7"
  "$melt" -progress job.mlt out=7 </dev/null >>melt.log 2>&1 || fail "melt: $4 on $2 (status $?)"
}

stream() {
  "$ffprobe" -v error -select_streams v -show_entries "stream=$1" -of csv=p=0 "$2"
}

# The frames' own flags, interlaced and top first, each distinct pair once.
frameFlags() {
  "$ffprobe" -v error -select_streams v -show_entries frame=interlaced_frame,top_field_first \
    -of csv=p=0 "$1" | sort -u | tr '\n' ' '
}

clip tff 1920x1080
clip bff 1920x1080
clip bff 720x576

# A 1080i project: ORDER PRESET OUTPUT STREAM FRAMES (- for a codec whose frames
# say nothing of fields)
while read -r order preset output expected flags; do
  job "$order" 1920x1080 16:9 "$preset" 1 1 "$output"
  [[ $(stream field_order "$output") == "$expected" ]] ||
    fail "$preset: field order $(stream field_order "$output")"
  [[ $flags == - || $(frameFlags "$output") == "$flags " ]] ||
    fail "$preset: frames flagged $(frameFlags "$output")"
done <<EOF
tff Fieldfx-ProRes-HQ-top-first out.mov tt 1,1
bff Fieldfx-ProRes-HQ-bottom-first out.mov bb 1,0
tff Fieldfx-FFV1-top-first out.mkv tt -
bff Fieldfx-FFV1-bottom-first out.mkv bb -
EOF

# DV PAL: SIZE ASPECT SAMPLE-ASPECT and the stream it must give.
while read -r size aspect sar expected; do
  job bff "$size" "$aspect" Fieldfx-DV-PAL-bottom-first "${sar%/*}" "${sar#*/}" out.mov
  got=$(stream width,height,sample_aspect_ratio,display_aspect_ratio,field_order out.mov || true)
  [[ $got == "$expected" ]] || fail "DV PAL on $size ($aspect): '$got', not '$expected'"
done <<EOF
1920x1080 16:9 1/1 720,576,64:45,16:9,bb
720x576 4:3 16/15 720,576,16:15,4:3,bb
EOF

[[ $status -ne 0 ]] || rm -rf "$work"
exit $status

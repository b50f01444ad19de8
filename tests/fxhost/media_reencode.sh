#!/usr/bin/env bash
# Long-GOP video re-encoded whole, at the source's quality: its average bit rate
# (within 10%), its GOP length, frames that decode cleanly, and the same bytes
# from the same render twice (the encoders on threads). H.264 interlaced under
# a VBR buffer (as AVCHD), progressive at a constant rate (slice threads), and
# MPEG-2 at a constant rate with B-frames (as HDV) and at a variable one.
#
# usage: media_reencode.sh FXHOST WORKDIR
set -euo pipefail
# shellcheck source=media_lib.sh
source "$(dirname "$0")/media_lib.sh"
media_start "$1" "$2"

# The video's bits a second, over its packets.
video_rate() {
  ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" |
    awk -v fps="$2" 'NF { s += $1; n++ } END { printf "%d\n", s * 8 * fps / n }'
}
# The commonest distance in display order from one I picture to the next.
gop_length() {
  ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 "$1" |
    tr -d '\n,' | grep -o 'I[^I]*' | awk '{ print length($0) }' | sort -n | uniq -c |
    sort -rn | awk 'NR == 1 { print $2 }'
}

x264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)
noise="noise=alls=4:allf=t"
cases=(
  # name|video arguments|GOP|fxhost's arguments
  "avchd.m2ts|${x264[*]} -flags +ildct+ilme -x264-params keyint=25:min-keyint=25:scenecut=0:tff=1:bitrate=4000:vbv-maxrate=6000:vbv-bufsize=6000:nal-hrd=vbr|25|"
  "h264cbr.ts|${x264[*]} -x264-params keyint=15:min-keyint=15:scenecut=0:bitrate=3000:vbv-maxrate=3000:vbv-bufsize=1500:nal-hrd=cbr|15|--field-order tff"
  "hdv.m2t|-c:v mpeg2video -b:v 5M -minrate 5M -maxrate 5M -bufsize 1835008 -g 12 -bf 2 -flags +ildct+ilme|12|"
  "mpeg2vbr.ts|-c:v mpeg2video -b:v 4M -maxrate 7M -bufsize 1835008 -g 15 -bf 2 -flags +ildct+ilme|15|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r clip video gop options <<<"$c"
  # shellcheck disable=SC2086
  ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 \
    -t 8 -vf "setfield=tff,$noise" $video -c:a mp2 -ac 2 "$clip"
  out=out_$clip
  for run in 1 2; do
    # shellcheck disable=SC2086
    "$fx" render film "$clip" -o "$run$out" --duration 1 $options -y -q 2>err.txt ||
      { cat err.txt; fail "$clip: render"; }
  done
  cmp -s "1$out" "2$out" || fail "$clip: two renders differ"
  errors=$(ffmpeg -v error -i "1$out" -f null - 2>&1)
  [ -z "$errors" ] || fail "$clip: the output does not decode cleanly: $errors"
  source_rate=$(video_rate "$clip" 25) rate=$(video_rate "1$out" 25)
  awk -v a="$source_rate" -v b="$rate" 'BEGIN { exit !(b > a * 0.9 && b < a * 1.1) }' ||
    fail "$clip: $rate bits a second, the source's $source_rate"
  [ "$(gop_length "$clip")" = "$gop" ] || fail "$clip: made with GOP $gop, reads as $(gop_length "$clip")"
  [ "$(gop_length "1$out")" = "$gop" ] || fail "$clip: GOP $(gop_length "1$out"), the source's $gop"
  rm -f "$clip" "1$out" "2$out"
  echo "ok: $clip re-encoded at $rate bits a second (the source's $source_rate), GOP $gop"
done

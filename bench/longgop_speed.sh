#!/usr/bin/env bash
# usage: bench/longgop_speed.sh [--cores N] [FXHOST [WORKDIR]]   (FXHOST default build/bin/fxhost)
#
# Long-GOP video, which fxhost re-encodes whole: an AVCHD-like pair (1080i H.264,
# 16.5 Mb/s under a VBR buffer, GOP 25) in M2TS and an HDV-like pair (1440x1080i
# MPEG-2, 25 Mb/s CBR, GOP 12 with B-frames) in TS, SECONDS long each (default
# 30), a one-second fly where A ends. fxhost against FFmpeg's own whole re-encode
# of the same frames (xfade and acrossfade) with the same encoder at the source's
# rate and GOP (PAIRS="avchd hdv" chooses). Each command runs RUNS times (default 1); the table gives the
# median wall time, the CPU time, the peak resident memory, the output's video bit
# rate and its commonest GOP length.
#
# --cores N (or CORES=N) runs every command on the first N cores only (taskset).
# The clips go into WORKDIR (default: a temporary folder, removed at the end);
# clips already there are used as they are.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=media_bench_lib.sh
source "$root/bench/media_bench_lib.sh"
bench_start longgop_speed "$root" "$@"
seconds=${SECONDS_LONG:-30}
runs=${RUNS:-1}

avchd="-c:v libx264 -preset fast -pix_fmt yuv420p -flags +ildct+ilme -x264-params keyint=25:min-keyint=25:scenecut=0:tff=1:bitrate=16500:vbv-maxrate=18000:vbv-bufsize=18000:nal-hrd=vbr"
hdv="-c:v mpeg2video -b:v 25M -minrate 25M -maxrate 25M -bufsize 9781248 -g 12 -bf 2 -sc_threshold 1000000000 -flags +ildct+ilme -aspect 16:9"
make_pair() {  # name, extension, size, video arguments, audio arguments
  local src out
  for src in testsrc2 smptebars; do
    out=${src:0:1}_$1.$2
    [ -s "$out" ] && continue
    # Moving pictures with some grain, which the encoders spend their rate on.
    # shellcheck disable=SC2086
    ffmpeg -v error -y -f lavfi -i "$src=size=$3:rate=25" -f lavfi -i "sine=sample_rate=48000" \
      -t "$seconds" -vf "setfield=tff,noise=alls=6:allf=t" $4 $5 -ac 2 "$out"
  done
}
video_rate() {  # file: the video's bits a second
  ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" |
    awk 'NF { s += $1; n++ } END { printf "%.1f", s * 8 * 25 / n / 1e6 }'
}
gop_length() {  # file: the commonest distance from one I picture to the next
  ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 "$1" |
    tr -d '\n,' | grep -o 'I[^I]*' | awk '{ print length($0) }' | sort -n | uniq -c |
    sort -rn | awk 'NR == 1 { print $2 }'
}
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | sed -n "$(((runs + 1) / 2))p"; }

# measure OUT COMMAND...: "wall s (CPU s), MB, Mb/s, GOP N" of RUNS runs.
measure() {
  local out=$1 walls="" wall cpu user sys peak
  shift
  for _ in $(seq "$runs"); do
    sync
    /usr/bin/time -f '%e %U %S %M' -o time.txt "${pin[@]}" "$@" >/dev/null 2>&1 ||
      { echo "longgop_speed: $* failed" >&2; exit 1; }
    read -r wall user sys peak <time.txt
    walls+="$wall "
    cpu=$(echo "$user + $sys" | bc -l)
  done
  printf '%.1f s (CPU %.1f s), %d MB, %s Mb/s, GOP %s' "$(median "$walls")" "$cpu" $((peak / 1024)) \
    "$(video_rate "$out")" "$(gop_length "$out")"
}

bench() {  # name, extension, ffmpeg's encoder arguments at the source's rate and GOP
  local a=t_$1.$2 b=s_$1.$2 offset=$((seconds - 1)) fxr xfr
  fxr=$(measure "fx.$2" "$fx" render fly "$a" "$b" -o "fx.$2" -y -q)
  # shellcheck disable=SC2086
  xfr=$(measure "xf.$2" ffmpeg -v error -y -i "$a" -i "$b" -filter_complex \
    "[0:v][1:v]xfade=transition=wipeleft:duration=1:offset=$offset[v];[0:a][1:a]acrossfade=d=1[a]" \
    -map '[v]' -map '[a]' $3 "xf.$2")
  printf '| %s (source %s Mb/s, GOP %s) | %s | %s |\n' "$1" "$(video_rate "$a")" "$(gop_length "$a")" "$fxr" "$xfr"
}

pairs=${PAIRS:-avchd hdv}
echo "Clips of $seconds s, a 1 s fly where A ends; median of $runs run(s)${cores:+, on $cores cores}."
echo
echo "| clips | fxhost | FFmpeg xfade, whole re-encode |"
echo "|---|---|---|"
for pair in $pairs; do
  case $pair in
  avchd)
    make_pair avchd m2ts 1920x1080 "$avchd" "-c:a ac3"
    bench avchd m2ts "-c:v libx264 -preset medium -pix_fmt yuv420p -flags +ildct+ilme -x264-params keyint=25:min-keyint=25:scenecut=0:bframes=3:b-adapt=0:tff=1:bitrate=16500:vbv-maxrate=18000:vbv-bufsize=18000:nal-hrd=vbr -c:a ac3"
    ;;
  hdv)
    make_pair hdv ts 1440x1080 "$hdv" "-c:a mp2"
    bench hdv ts "$hdv -c:a mp2"
    ;;
  *) echo "longgop_speed: PAIRS takes avchd and hdv, not $pair" >&2; exit 1 ;;
  esac
done

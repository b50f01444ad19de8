#!/usr/bin/env bash
# usage: bench/endtoend.sh [FXHOST [WORKDIR]]   (FXHOST default build/bin/fxhost)
#
# fxhost against FFmpeg on the same transition, end to end: two interlaced 4:2:2
# clips read from files, the transition rendered, the clip written to a pipe.
# Fly against FFmpeg's wipeleft and the cube against its circleopen, at 720x576
# (10 s clips, a 9 s transition from 1 s) and at 1920x1080 (5 s clips, a 4 s
# transition from 1 s, to keep the clips at 1 GB each). Each command runs three
# times, the two taking turns; the table gives the median wall time, FFmpeg's time
# over fxhost's, and the peak resident memory of each.
#
# The clips go into WORKDIR (default: a temporary folder, removed at the end);
# clips already there of the right size are used as they are.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=media_bench_lib.sh
source "$root/bench/media_bench_lib.sh"
bench_start endtoend "$root" "$@"

clips() {  # size, seconds: a_SIZE.y4m and b_SIZE.y4m (B the negative of A)
  local size=$1 seconds=$2 name
  for name in a b; do
    local file=${name}_$size.y4m filter=interlace=scan=tff,format=yuv422p
    [ "$name" = b ] && filter=negate,$filter
    if [ ! -s "$file" ] || [ "$(head -1 "$file" | grep -c "W${size%x*} H${size#*x} ")" = 0 ]; then
      ffmpeg -v error -f lavfi -i "testsrc2=size=$size:rate=50:duration=$seconds" -vf "$filter" \
        -f yuv4mpegpipe -y "$file"
    fi
  done
}

# Runs a command with its output piped to cat; "WALL PEAK_KB" in the named file.
timed() {
  local into=$1
  shift
  /usr/bin/time -f '%e %M' -o "$into" "$@" | cat >/dev/null
}

median() { sort -n | sed -n 2p; }

printf '| frame | fxhost | FFmpeg | transition | fxhost wall (s) | FFmpeg wall (s) | FFmpeg / fxhost | fxhost peak (MB) | FFmpeg peak (MB) |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for size in 720x576 1920x1080; do
  if [ "$size" = 720x576 ]; then seconds=10; else seconds=5; fi
  duration=$((seconds - 1))
  clips "$size" "$seconds"
  a=a_$size.y4m b=b_$size.y4m
  for pair in fly:wipeleft pcube:circleopen; do
    plugin=${pair%%:*} xfade=${pair#*:}
    : >fx.txt
    : >ff.txt
    for _ in 1 2 3; do
      timed one.txt "$fx" render "$plugin" "$a" "$b" -o - --duration "$duration" --offset 1 -q
      cat one.txt >>fx.txt
      timed one.txt ffmpeg -v error -i "$a" -i "$b" -filter_complex \
        "xfade=transition=$xfade:duration=$duration:offset=1,format=yuv422p" \
        -f yuv4mpegpipe -
      cat one.txt >>ff.txt
    done
    fx_wall=$(cut -d' ' -f1 fx.txt | median)
    ff_wall=$(cut -d' ' -f1 ff.txt | median)
    fx_peak=$(cut -d' ' -f2 fx.txt | median)
    ff_peak=$(cut -d' ' -f2 ff.txt | median)
    awk -v size="$size" -v p="$plugin" -v x="$xfade" -v d="$duration" -v s="$seconds" \
      -v fw="$fx_wall" -v gw="$ff_wall" -v fp="$fx_peak" -v gp="$ff_peak" 'BEGIN {
        printf "| %s | %s | %s | %d s of %d s clips | %.2f | %.2f | %.2f | %.1f | %.1f |\n",
          size, p, x, d, s, fw, gw, (fw > 0 ? gw / fw : 0), fp / 1024, gp / 1024 }'
  done
done

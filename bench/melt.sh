#!/usr/bin/env bash
# The MLT module in melt beside MLT's own luma transition: the same transition
# (A and B mixed over all their frames) with fieldfx.fly, fieldfx.pcube and luma
# with a PGM map of the frame's size (a left-to-right ramp), and Film beside the
# same clip with no filter; at 720x576 and 1920x1080, interlaced top field first,
# y4m in and out.
#
#   bench/melt.sh [BUILD [FRAMES]]     (default: build, 100 frames)
#
# The jobs take turns (each run of every job, then the next run), three runs each;
# a job's figure is its median run. Times are seconds of wall time and of CPU time
# (user + system, all threads: the steadier figure on a busy machine), and the
# ratios divide a job's time by luma's (by no filter's for Film): fieldfx.fly aims
# at 1.0 or less.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${2:-100}
export MLT_REPOSITORY=$build/mlt/modules MLT_DATA=$build/mlt/data
[ -e "$MLT_REPOSITORY/libmltfieldfx.so" ] || {
  echo "melt.sh: no module in $MLT_REPOSITORY (ninja -C $build mltfieldfx)" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

jobs=(luma fly pcube none film)

# job -> melt's words for it
job_words() {
  case $1 in
  luma) echo "$work/a.y4m $work/b.y4m -mix $frames -mixer luma resource=$work/map.pgm" ;;
  fly | pcube) echo "$work/a.y4m $work/b.y4m -mix $frames -mixer fieldfx.$1" ;;
  none) echo "$work/a.y4m" ;;
  film) echo "$work/a.y4m -attach fieldfx.film tone=sepia wear=60" ;;
  esac
}

# median of three "wall cpu" lines, by wall time and by CPU time
median() { sort -n -k"$1" | sed -n 2p | awk -v k="$1" '{ print $k }'; }

printf '| size | job | wall s | CPU s | wall ratio | CPU ratio |\n|---|---|---|---|---|---|\n'
for size in 720x576 1920x1080; do
  w=${size%x*} h=${size#*x}
  for c in a:testsrc2 b:smptebars; do
    ffmpeg -v error -y -f lavfi -i "${c#*:}=size=$size:rate=50" -frames:v "$frames" \
      -vf format=yuv422p,interlace=scan=tff -f yuv4mpegpipe "$work/${c%%:*}.y4m"
  done
  ffmpeg -v error -y -f lavfi -i "color=black:size=$size" -frames:v 1 \
    -vf "format=gray,geq=lum='X*255/W'" "$work/map.pgm"
  {
    printf 'description=bench\nframe_rate_num=25\nframe_rate_den=1\nwidth=%s\nheight=%s\n' "$w" "$h"
    printf 'progressive=0\nsample_aspect_num=1\nsample_aspect_den=1\n'
    printf 'display_aspect_num=%s\ndisplay_aspect_den=%s\ncolorspace=601\n' "$w" "$h"
  } >"$work/profile"
  for job in "${jobs[@]}"; do : >"$work/$job.times"; done
  for _ in 1 2 3; do
    for job in "${jobs[@]}"; do
      # shellcheck disable=SC2046 # the job's words split on purpose
      /usr/bin/time -f "%e %U %S" -o "$work/time" melt -silent -profile "$work/profile" \
        $(job_words "$job") -consumer "avformat:$work/out.y4m" f=yuv4mpegpipe pix_fmt=yuv422p \
        an=1 real_time=0 top_field_first=1 </dev/null >/dev/null 2>&1
      tail -1 "$work/time" | awk '{ printf "%s %.2f\n", $1, $2 + $3 }' >>"$work/$job.times"
    done
  done
  declare -A wall cpu
  for job in "${jobs[@]}"; do
    wall[$job]=$(median 1 <"$work/$job.times")
    cpu[$job]=$(median 2 <"$work/$job.times")
  done
  for job in "${jobs[@]}"; do
    base=luma
    [ "$job" = film ] || [ "$job" = none ] && base=none
    awk -v s="$size" -v j="$job" -v b="$base" -v w="${wall[$job]}" -v c="${cpu[$job]}" \
      -v bw="${wall[$base]}" -v bc="${cpu[$base]}" 'BEGIN {
        printf "| %s | %s | %.2f | %.2f | %s | %s |\n", s, (j == "none" ? "no filter" : j), w, c,
          (j == b ? "" : sprintf("%.2f (/%s)", bw > 0 ? w / bw : 0, b == "none" ? "no filter" : b)),
          (j == b ? "" : sprintf("%.2f", bc > 0 ? c / bc : 0)) }'
  done
done

#!/usr/bin/env bash
# Peak memory of a whole fxhost process (/usr/bin/time -v, maximum resident set
# size) rendering a transition of 1 s and of 60 s at 720x576 and 1920x1080, with
# the clips as files and as pipes (the pipe case keeps A's last frames in a window,
# the part over its memory budget in a temporary file). The peak must not grow
# with the transition: at most 64 MB at 720x576 and 160 MB at 1920x1080.
#
# usage: bench/fxhost_memory.sh [BUILD [WORKDIR]]
# It writes two 61 s clips per size into WORKDIR (about 13 GB at 1920x1080) and
# removes them at the end; the pipe case needs as much again in $TMPDIR (else
# /var/tmp) for a moment. It takes several minutes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-${FIELDFX_BUILD:-$root/build}}" && pwd)
work=${2:-$build/bench-memory}
fx=$build/bin/fxhost
[ -x "$fx" ] || { echo "fxhost_memory: no $fx (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "fxhost_memory: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
mkdir -p "$work"
cd "$work"
trap 'rm -f "$work"/*.y4m "$work"/b.fifo' EXIT

peak_mb() {  # /usr/bin/time -v's report → peak resident set in MB
  awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$1"
}
wall_s() {
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
    for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.1f", s }' "$1"
}

status=0
printf '| frame | transition | clips | peak memory (MB) | limit (MB) | wall (s) |\n'
printf '|---|---|---|---|---|---|\n'
for size in 720x576 1920x1080; do
  limit=64
  [ "$size" = 1920x1080 ] && limit=160
  for clip in a:testsrc2 b:smptebars; do
    ffmpeg -v error -f lavfi -i "${clip#*:}=size=$size:rate=25" -t 61 -vf setfield=tff \
      -pix_fmt yuv422p -f yuv4mpegpipe -y "${clip%%:*}.y4m"
  done
  for seconds in 1 60; do
    for clips in files pipes; do
      if [ "$clips" = files ]; then
        /usr/bin/time -v -o time.txt "$fx" render fly a.y4m b.y4m -o - --duration "$seconds" \
          -q >/dev/null
      else
        rm -f b.fifo
        mkfifo b.fifo
        cat b.y4m >b.fifo &
        cat a.y4m | /usr/bin/time -v -o time.txt "$fx" render fly - b.fifo -o - \
          --duration "$seconds" -q >/dev/null
        wait
      fi
      peak=$(peak_mb time.txt)
      printf '| %s | %s s | %s | %s | %s | %s |\n' "$size" "$seconds" "$clips" "$peak" "$limit" \
        "$(wall_s time.txt)"
      awk -v p="$peak" -v l="$limit" 'BEGIN { exit !(p <= l) }' || status=1
    done
  done
  rm -f a.y4m b.y4m
done
[ $status = 0 ] || echo "fxhost_memory: a peak is over its limit" >&2
exit $status

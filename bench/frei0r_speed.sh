#!/usr/bin/env bash
# Frames per second of the frei0r plug-ins in melt beside the same job in fxhost:
# a wipe (fly) and the cube over a whole clip, and Film, at 720x576 and 1920x1080,
# interlaced top field first, y4m in and out (the output thrown away).
#
#   bench/frei0r_speed.sh [BUILD [FRAMES]]     (default: build, 100 frames)
#
# Each job runs three times; the table shows the run with the median wall time, as
# frames per second of wall time and of CPU time (user + system, all threads; the
# steadier figure on a busy machine). "melt, no effect" is melt reading and
# writing the same clips with nothing applied: its own share.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${2:-100}
fxhost=$build/bin/fxhost
export FREI0R_PATH=$build/lib/frei0r-1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# command... -> "wall cpu": the seconds of the run with the median wall time, and
# its CPU seconds (user + system, all threads).
seconds() {
  local runs=() t
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1
    t=$(tail -1 "$work/time")
    runs+=("$t")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p | awk '{ printf "%s %.2f", $1, $2 + $3 }'
}
# "wall cpu" -> "fps by wall time / fps by CPU time"
fps() {
  awk -v f="$frames" -v t="$1" 'BEGIN { split(t, s, " ");
    printf "%.1f / %.1f", (s[1] > 0 ? f / s[1] : 0), (s[2] > 0 ? f / s[2] : 0) }'
}

printf '| size | job | melt fps (wall / CPU) | fxhost fps (wall / CPU) |\n|---|---|---|---|\n'
for size in 720x576 1920x1080; do
  w=${size%x*} h=${size#*x}
  for c in a:testsrc2 b:smptebars; do
    ffmpeg -v error -y -f lavfi -i "${c#*:}=size=$size:rate=25" -frames:v "$frames" \
      -vf setfield=tff -pix_fmt yuv422p -f yuv4mpegpipe "$work/${c%%:*}.y4m"
  done
  printf 'description=bench\nframe_rate_num=25\nframe_rate_den=1\nwidth=%s\nheight=%s\n' \
    "$w" "$h" >"$work/profile"
  printf 'progressive=0\ntop_field_first=1\nsample_aspect_num=1\nsample_aspect_den=1\n' \
    >>"$work/profile"
  printf 'display_aspect_num=%s\ndisplay_aspect_den=%s\n' "$w" "$h" >>"$work/profile"
  melt=(melt -silent -profile "$work/profile")
  out=(-consumer "avformat:$work/out.y4m" f=yuv4mpegpipe pix_fmt=yuv422p an=1 real_time=0)
  mix=(-mix "$frames" -mixer)
  fp=(progress="0=0;$frames=1" frames="$frames" "field order=top first")
  # melt's timeline: A and B mixed over all their frames, like fxhost with
  # --duration FRAMES --offset 0.

  t=$(seconds "${melt[@]}" "$work/a.y4m" "${out[@]}")
  printf '| %s | melt, no effect | %s | |\n' "$size" "$(fps "$t")"
  m=$(seconds "${melt[@]}" "$work/a.y4m" "$work/b.y4m" "${mix[@]}" frei0r.fieldfx_fly "${fp[@]}" \
      "${out[@]}")
  f=$(seconds "$fxhost" render fly "$work/a.y4m" "$work/b.y4m" -o - --duration "${frames}f" \
      --offset 0 -q)
  printf '| %s | fly | %s | %s |\n' "$size" "$(fps "$m")" "$(fps "$f")"
  m=$(seconds "${melt[@]}" "$work/a.y4m" "$work/b.y4m" "${mix[@]}" frei0r.fieldfx_pcube \
      "${fp[@]}" "${out[@]}")
  f=$(seconds "$fxhost" render pcube "$work/a.y4m" "$work/b.y4m" -o - --duration "${frames}f" \
      --offset 0 -q)
  printf '| %s | pcube | %s | %s |\n' "$size" "$(fps "$m")" "$(fps "$f")"
  m=$(seconds "${melt[@]}" "$work/a.y4m" -filter frei0r.fieldfx_film "field order=top first" \
      tone=sepia wear=0.6 "${out[@]}")
  f=$(seconds "$fxhost" render film "$work/a.y4m" -o - --set tone=sepia --set wear=60 -q)
  printf '| %s | film | %s | %s |\n' "$size" "$(fps "$m")" "$(fps "$f")"
done

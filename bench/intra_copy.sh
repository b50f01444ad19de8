#!/usr/bin/env bash
# usage: bench/intra_copy.sh [FXHOST [OTHER_FXHOST]]   (FXHOST default build/bin/fxhost)
#
# What copying costs a smart render in each intra codec whose packets fxhost
# checks for damage as it copies them (IMX, DNxHD 1080i, MJPEG, FFV1 10-bit with
# slice CRCs, on a busy picture): a pair of SECONDS-long clips (default 60), a
# one-second fly where A ends, against the copy floor (ffmpeg -c copy of both
# clips) and, given, another fxhost (a build before a change, say). Five runs
# each, taking turns; the median wall time. The clips are made in a temporary
# folder (some GB at 60 s), removed at the end.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fx=${1:-$root/build/bin/fxhost}
other=${2:-}
seconds=${SECONDS_LONG:-60}
[ -x "$fx" ] || { echo "intra_copy: no $fx (build first, or give the fxhost to run)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "intra_copy: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
fx=$(cd "$(dirname "$fx")" && pwd)/$(basename "$fx")
[ -z "$other" ] || other=$(cd "$(dirname "$other")" && pwd)/$(basename "$other")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

wall() {  # the wall time of a command, in seconds
  rm -f out.* copy.*
  /usr/bin/time -f %e -o time.txt "$@" >/dev/null 2>&1 || { echo "intra_copy: failed: $*" >&2; exit 1; }
  cat time.txt
}
middle() { tr ' ' '\n' <<<"$1" | grep . | sort -g | sed -n 3p; }

codecs=(
  "imx|mxf|720x608|-c:v mpeg2video -pix_fmt yuv422p -g 1 -b:v 50M -minrate 50M -maxrate 50M -bufsize 2000000 -flags +ildct+ilme -intra_vlc 1 -qmin 1"
  "dnxhd|mxf|1920x1080|-c:v dnxhd -b:v 120M -pix_fmt yuv422p -flags +ildct"
  "mjpeg|mov|720x576|-c:v mjpeg -pix_fmt yuvj422p -q:v 2"
  "ffv1|mkv|720x576|-c:v ffv1 -level 3 -g 1 -pix_fmt yuv422p10le"
)
echo "Clips of $seconds s, a 1 s transition where A ends; median of 5 runs."
echo
echo "| codec | fxhost | ${other:+other fxhost | }copy floor | fxhost / floor |"
echo "|---|---|${other:+---|}---|---|"
for entry in "${codecs[@]}"; do
  IFS='|' read -r name ext size video <<<"$entry"
  for src in testsrc2 smptebars; do
    # shellcheck disable=SC2086
    ffmpeg -v error -y -f lavfi -i "$src=size=$size:rate=25" -f lavfi -i sine=sample_rate=48000 \
      -t "$seconds" -vf noise=alls=30:allf=t,setfield=tff $video -c:a pcm_s16le -ac 2 "$src.$ext"
  done
  mine="" theirs="" floor=""
  for _ in 1 2 3 4 5; do
    mine+="$(wall "$fx" render fly "testsrc2.$ext" "smptebars.$ext" -o "out.$ext" -q) "
    [ -z "$other" ] || theirs+="$(wall "$other" render fly "testsrc2.$ext" "smptebars.$ext" -o "out.$ext" -q) "
    floor+="$(wall sh -c "ffmpeg -v error -i testsrc2.$ext -map 0 -c copy copy.$ext && ffmpeg -v error -y -i smptebars.$ext -map 0 -c copy copy.$ext") "
  done
  printf '| %s | %.2f s | %s%.2f s | %.2fx |\n' "$name" "$(middle "$mine")" \
    "${other:+$(middle "$theirs") s | }" "$(middle "$floor")" "$(echo "$(middle "$mine") / $(middle "$floor")" | bc -l)"
  rm -f "testsrc2.$ext" "smptebars.$ext"
done

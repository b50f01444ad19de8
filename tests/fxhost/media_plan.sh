#!/usr/bin/env bash
# The plan of a media render, made before the output exists: --plan prints it (in
# words, or as JSON) and writes nothing, and every refusal (the plug-in, its kind
# and values, an encoder's option, the container, clips too short, a B unlike A)
# comes from the clips' headers alone: A's reads fail past its first frames (the
# shim of failing reads), and each is still refused with its own message, with
# no output or temporary left.
#
# usage: media_plan.sh FXHOST WORKDIR READ_FAILS_LIBRARY
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
shim=$3
# shellcheck source=media_lib.sh
source "$here/media_lib.sh"
media_start "$1" "$2"

dv="-c:v dvvideo -pix_fmt yuv420p -aspect 4:3"
make_clip a.avi testsrc2 720x576 25 bff "$dv" "-c:a pcm_s16le" 4
make_clip b.avi smptebars 720x576 25 bff "$dv" "-c:a pcm_s16le" 4
make_clip small.mkv smptebars 352x288 25 bff "-c:v ffv1" "-c:a pcm_s16le" 1

# Each job's plan against its render: the frames copied, rendered and re-encoded,
# and the output file only from the render.
count() { python3 -c "import json,sys; print(json.load(sys.stdin)['frames'][sys.argv[1]])" "$1" <plan.json; }
while IFS='|' read -r what out args; do
  rm -f "$out"
  # shellcheck disable=SC2086
  "$fx" render $args -o "$out" --plan=json >plan.json || fail "$what: --plan=json"
  [ ! -e "$out" ] && [ -z "$(left_behind)" ] || fail "$what: --plan wrote"
  # shellcheck disable=SC2086
  "$fx" render $args -o "$out" --plan >plan.txt || fail "$what: --plan"
  grep -qF "total $(($(count copied) + $(count rendered) + $(count encoded))) frames: copied $(count copied), rendered $(count rendered), re-encoded $(count encoded)" plan.txt ||
    { cat plan.txt; fail "$what: the plan in words differs from its JSON"; }
  # shellcheck disable=SC2086
  "$fx" render $args -o "$out" -y 2>err.txt || { cat err.txt; fail "$what: render"; }
  more=$(count encoded)
  grep -qE "copied $(count copied), rendered $(count rendered) frames?$([ "$more" = 0 ] || echo " \\($more more re-encoded\\)")" err.txt ||
    { cat err.txt plan.txt; fail "$what: rendered otherwise than planned"; }
  echo "ok: $what: planned as rendered"
done <<'JOBS'
a DV pair|fly.avi|fly a.avi b.avi --duration 10f
an effect|film.avi|film a.avi --offset 20f --duration 10f --set wear=80
-c:v|ffv1.mkv|fly a.avi b.avi --duration 10f -c:v ffv1
JOBS
grep -qF '"why": "-c:v ffv1: the whole video is re-encoded"' plan.json || fail "-c:v: no reason"

refuse() {  # what, message wanted, status wanted, A's bytes read ("" for any), arguments...
  local what=$1 wanted=$2 want_status=$3 reads=$4
  shift 4
  rm -f out.avi out.mkv out.mxf out.mp4
  local status=0 shimmed=()
  [ -z "$reads" ] || shimmed=(env "LD_PRELOAD=$shim" FXHOST_READ_FAILS_NAME=a.avi
    "FXHOST_READ_FAILS_AFTER=$reads" FXHOST_READ_FAILS_ERRNO=EIO)
  "${shimmed[@]}" "$fx" render "$@" >/dev/null 2>err.txt || status=$?
  [ "$status" = "$want_status" ] && grep -qF -- "$wanted" err.txt ||
    { cat err.txt; fail "$what: exit status $status, want $want_status and '$wanted'"; }
  [ ! -e out.avi ] && [ ! -e out.mkv ] && [ ! -e out.mxf ] && [ ! -e out.mp4 ] && [ -z "$(left_behind)" ] ||
    fail "$what: output left behind"
  echo "ok: $what refused before the output"
}
refuse "unknown plug-in" "flyy: no such plug-in" 1 0 flyy a.avi b.avi -o out.avi
refuse "an effect given two clips" "fx1_film is an effect: give one input clip" 1 0 \
  film a.avi b.avi -o out.avi
refuse "a transition given one clip" "fx2_fly is a transition: give two input clips" 1 0 \
  fly a.avi -o out.avi
refuse "unknown parameter" "fx2_fly has no parameter 'speed' (it has: direction)" 1 0 \
  fly a.avi b.avi -o out.avi --set speed=3
refuse "bad value" "wear is" 1 0 film a.avi -o out.avi --set wear=300
refuse "encoder option" "nosuchoption" 2 0 fly a.avi b.avi -o out.mkv -c:v ffv1 -nosuchoption:v 1
refuse "container" "mp4 cannot hold dvvideo video" 1 "" fly a.avi b.avi -o out.mp4
refuse "container's audio" "mp4 cannot hold pcm_s16le audio" 1 "" \
  fly a.avi b.avi -o out.mp4 -c:v mpeg2video
refuse "clips too short" "too few for a transition of 250 frames" 1 "" fly a.avi b.avi -o out.avi --duration 10
refuse "B unlike A" "small.mkv" 1 "" fly a.avi small.mkv -o out.avi

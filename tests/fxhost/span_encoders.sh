#!/usr/bin/env bash
# The span's frames encoded on several encoders at once give the bytes that one
# encoder gives, frame after frame (FXHOST_ENCODERS=1, the plain path): random
# cases of DV, ProRes and DNxHD, with pictures of noise over the whole range of
# sample values (below black, above white), sizes that are no multiple of a
# macroblock, spans of one frame, of fewer frames than encoders and of a count
# that is no multiple of them, transitions and Film, and a B of another codec
# whose frames are encoded after the span. Whole files must match where the
# container writes no date or identifier (AVI, MOV), every stream's packets
# elsewhere (MXF).
#
# usage: span_encoders.sh FXHOST WORKDIR   (SEED=N repeats a run's cases)
set -euo pipefail
fx=$(realpath "$1")
rm -rf "$2" && mkdir -p "$2" && cd "$2"
seed=${SEED:-$(date +%s)}
RANDOM=$seed
echo "seed $seed"

fail() { echo "FAIL (SEED=$seed): $*" >&2; exit 1; }

# noise OUT SIZE FRAMES FIELD VIDEO-ARGS: frames of noise whose values reach both
# ends of 10 bits, a bar of the lowest and the highest value, and a tone.
noise() {
  local depth=yuv422p10le
  # shellcheck disable=SC2086
  ffmpeg -v error -y -f lavfi -i "nullsrc=size=$2:rate=25,format=$depth,geq=lum='if(lt(X,8),0,if(lt(X,16),1023,random(1)*1023))':cb='random(2)*1023':cr='if(lt(Y,4),1023,random(3)*1023)'" \
    -f lavfi -i sine=sample_rate=48000 -t "$(($3 * 40))ms" -vf "setfield=$4" $5 -c:a pcm_s16le -ac 2 "$1"
}

same() {
  case $1 in
  *.avi | *.mov) cmp -s "$1" "$2" ;;
  *) diff -q <(ffmpeg -v error -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#') \
    <(ffmpeg -v error -i "$2" -map 0 -c copy -f framemd5 - | grep -v '^#') >/dev/null ;;
  esac
}

# check NAME ARGS...: the render with one encoder, then with 2 to 5.
check() {
  local name=$1 out=$2
  shift 2
  FXHOST_ENCODERS=1 "$fx" "$@" -o "one.${out##*.}" -q -y 2>err.txt || { cat err.txt; fail "$name: one encoder"; }
  local n
  for n in 2 3 5; do
    FXHOST_ENCODERS=$n "$fx" "$@" -o "$out" -q -y 2>err.txt || { cat err.txt; fail "$name: $n encoders"; }
    same "one.${out##*.}" "$out" || fail "$name: $n encoders give other bytes than one"
  done
}

# The formats: name, extension, sizes to choose from, video arguments.
formats=(
  "dv|avi|720x576|-c:v dvvideo -pix_fmt yuv420p"
  "prores|mov|1000x562 1920x1080 718x486|-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le -flags +ildct"
  "dnxhd|mxf|1920x1080|-c:v dnxhd -b:v 120M -pix_fmt yuv422p -flags +ildct"
)
for entry in "${formats[@]}"; do
  IFS='|' read -r name ext sizes video <<<"$entry"
  read -ra choices <<<"$sizes"
  size=${choices[RANDOM % ${#choices[@]}]}
  field=tff
  [ "$name" = dv ] && field=bff
  frames_a=$((8 + RANDOM % 12)) frames_b=$((8 + RANDOM % 12))
  noise "a_$name.$ext" "$size" "$frames_a" "$field" "$video"
  noise "b_$name.$ext" "$size" "$frames_b" "$field" "$video"
  for span in 1 2 $((3 + RANDOM % 5)); do
    check "$name $size fly over ${span}f" "out_$name.$ext" render fly "a_$name.$ext" "b_$name.$ext" \
      --duration "${span}f"
  done
  offset=$((RANDOM % (frames_a - 4)))
  check "$name $size film from ${offset}f" "film_$name.$ext" render film "a_$name.$ext" \
    --offset "${offset}f" --duration "$((1 + RANDOM % 4))f"
  echo "ok: $name $size"
done

# B of another codec: its frames are encoded after the span, on the one encoder.
noise b_other.mov 1920x1080 6 tff "-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le -flags +ildct"
check "dnxhd then prores" mixed.mxf render fly a_dnxhd.mxf b_other.mov --duration 3f
echo "ok: a B of another codec"
echo "span encoders: all passed"

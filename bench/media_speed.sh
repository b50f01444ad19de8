#!/usr/bin/env bash
# usage: bench/media_speed.sh [--cores N] [FXHOST [WORKDIR]]   (FXHOST default build/bin/fxhost)
#
# A smart render between two media files against what it is weighed by: a pair
# of DV PAL clips in AVI with PCM audio and a pair of 1080i ProRes 422 clips in
# MOV with 24-bit PCM (SECONDS long each, default 60), a one-second fly
# transition where A ends. Beside fxhost (natively, and with its renderer, the
# plug-in engine, through qemu-i386): the copy floor (ffmpeg -i CLIP -c copy of both
# clips, one after the other) and FFmpeg's xfade and acrossfade re-encoding the
# whole output to the clips' codec. Each command runs three times, taking turns;
# the table gives the median wall time, the peak resident memory and the ratios.
#
# --cores N (or CORES=N) runs every command on the first N cores only (taskset),
# as on a smaller machine: FFmpeg's re-encoding spreads over the cores it has,
# and so do fxhost's encoders of the span.
#
# The clips go into WORKDIR (default: a temporary folder, removed at the end);
# clips already there are used as they are.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=media_bench_lib.sh
source "$root/bench/media_bench_lib.sh"
bench_start media_speed "$root" "$@"
seconds=${SECONDS_LONG:-60}

make_pair() {  # name, extension, size, field, video arguments, audio arguments
  local name=$1 ext=$2 size=$3 field=$4 video=$5 audio=$6 src
  for src in testsrc2 smptebars; do
    local out=${src:0:1}_$name.$ext
    [ -s "$out" ] && continue
    # shellcheck disable=SC2086
    ffmpeg -v error -y -f lavfi -i "$src=size=$size:rate=25" -f lavfi -i "sine=sample_rate=48000" \
      -t "$seconds" -vf "setfield=$field" $video $audio -ac 2 "$out"
  done
}

# run LABEL COMMAND...: the wall time and peak memory of one run, appended to LABEL's lists.
declare -A walls peaks
run() {
  local label=$1
  shift
  # What the previous command wrote goes to the disk first, untimed, so that no
  # command pays for another's writeback.
  sync
  /usr/bin/time -f '%e %M' -o time.txt "${pin[@]}" "$@" >/dev/null 2>&1 ||
    { echo "media_speed: $label failed" >&2; exit 1; }
  read -r wall peak <time.txt
  walls[$label]+="$wall "
  peaks[$label]=$peak
}
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | sed -n 2p; }

bench() {  # name, extension, ffmpeg's encoder arguments for the whole output
  local name=$1 ext=$2 encode=$3 a=t_$1.$2 b=s_$1.$2
  local offset=$((seconds - 1))
  # Each round starts at another command, so that none always follows FFmpeg's
  # re-encode (whose output the disk is still taking in).
  local round step
  for round in 0 1 2; do
    for step in 0 1 2 3; do
      case $(((round + step) % 4)) in
      0) run "$name fxhost" "$fx" render fly "$a" "$b" -o "fx.$ext" -y -q ;;
      1) run "$name fxhost (renderer emulated)" env FXHOST_QEMU=1 FXHOST_ENGINE=plugin "$fx" render fly "$a" "$b" -o "fx.$ext" -y -q ;;
      2) run "$name copy floor" sh -c "ffmpeg -v error -y -i $a -c copy -map 0 copy_a.$ext && ffmpeg -v error -y -i $b -c copy -map 0 copy_b.$ext" ;;
      3)
        # shellcheck disable=SC2086
        run "$name ffmpeg xfade" ffmpeg -v error -y -i "$a" -i "$b" -filter_complex \
          "[0:v][1:v]xfade=transition=wipeleft:duration=1:offset=$offset[v];[0:a][1:a]acrossfade=d=1[a]" \
          -map '[v]' -map '[a]' $encode "xf.$ext"
        ;;
      esac
    done
  done
  local fxw copy xf emu
  fxw=$(median "${walls[$name fxhost]}")
  emu=$(median "${walls[$name fxhost (renderer emulated)]}")
  copy=$(median "${walls[$name copy floor]}")
  xf=$(median "${walls[$name ffmpeg xfade]}")
  printf '| %s | %.2f s, %d MB | %.2f s (%.2fx native) | %.2f s | %.2f s | %.2fx | %.1fx |\n' \
    "$name" "$fxw" $((peaks[$name fxhost] / 1024)) "$emu" "$(echo "$emu / $fxw" | bc -l)" "$copy" "$xf" \
    "$(echo "$fxw / $copy" | bc -l)" "$(echo "$xf / $fxw" | bc -l)"
}

make_pair dv avi 720x576 bff "-c:v dvvideo -pix_fmt yuv420p -aspect 4:3" "-c:a pcm_s16le"
make_pair prores mov 1920x1080 tff "-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le -flags +ildct" "-c:a pcm_s24le"
echo "Clips of $seconds s, a 1 s transition where A ends; median of 3 runs${cores:+, on $cores cores}."
echo
echo "| clips | fxhost (peak memory) | renderer emulated | copy floor | FFmpeg xfade | fxhost / floor | xfade / fxhost |"
echo "|---|---|---|---|---|---|---|"
bench dv avi "-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le"
bench prores mov "-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le -flags +ildct -c:a pcm_s24le"

#!/usr/bin/env bash
# fxhost's audio on media files, end to end: a file that cannot be read is never
# taken for the end of its audio, sound keeps its time across gaps and overlaps
# in the timestamps, and compressed audio is copied packet for packet wherever
# it is not mixed.
#
# usage: media_audio.sh FXHOST WORKDIR READ-FAILS-LIBRARY
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fx=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
shim=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# shellcheck source=media_lib.sh
source "$here/media_lib.sh"

# Quiet sound (a tenth of full scale) with a beep at nine tenths from BEEP
# seconds for a tenth of a second, in frames of 20 ms.
beep_source() {  # seconds, beep at, [sample rate]
  echo "aevalsrc=if(between(t\,$2\,$2+0.1)\,0.9*sin(2*PI*1000*(t-$2))\,0.1*sin(2*PI*440*t)):s=${3:-48000}:n=960:d=$1"
}
# The samples of a file's first audio stream, as 16-bit mono.
mono16() { ffmpeg -v error -i "$1" -map 0:a:0 -ac 1 -f s16le -c:a pcm_s16le -; }
# Where the beep starts: the first sample above half of full scale.
beep_at() {
  mono16 "$1" | python3 -c '
import sys, array
s = array.array("h", sys.stdin.buffer.read())
print(next((i for i, v in enumerate(s) if abs(v) > 16384), -1))'
}
near() { [ "$1" -ge $(($2 - $3)) ] && [ "$1" -le $(($2 + $3)) ]; }

# A read that fails half-way through the file, seen by the audio's reader (the
# file's second opening; the first is the video's): a failure with the file and
# the cause, nothing written. A read that asks to be tried again, once, is.
ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i "$(beep_source 2 1)" \
  -t 2 -vf setfield=tff -c:v ffv1 -g 1 -pix_fmt yuv422p -c:a pcm_s16le reads.mkv
half=$(($(stat -c %s reads.mkv) / 2))
status=0
LD_PRELOAD=$shim FXHOST_READ_FAILS_NAME=reads.mkv FXHOST_READ_FAILS_OPENING=2 \
  FXHOST_READ_FAILS_AFTER=$half FXHOST_READ_FAILS_ERRNO=EIO FXHOST_ENGINE=native \
  "$fx" render film reads.mkv -o eio.mkv --offset 5f --duration 5f -q -y 2>err.txt || status=$?
[ $status = 1 ] || { cat err.txt; fail "read error: exit $status, want 1"; }
grep -qF "reads.mkv: read failed: Input/output error" err.txt || { cat err.txt; fail "read error: no message"; }
[ ! -e eio.mkv ] && [ -z "$(left_behind)" ] || fail "read error: output left behind"
LD_PRELOAD=$shim FXHOST_READ_FAILS_NAME=reads.mkv FXHOST_READ_FAILS_OPENING=2 \
  FXHOST_READ_FAILS_AFTER=$half FXHOST_READ_FAILS_ERRNO=EAGAIN FXHOST_ENGINE=native \
  "$fx" render film reads.mkv -o again.mkv --offset 5f --duration 5f -q -y 2>err.txt ||
  { cat err.txt; fail "read tried again: render"; }
near "$(beep_at again.mkv)" 48000 8 || fail "read tried again: beep at $(beep_at again.mkv), want 48000"
echo "ok: a read that fails is a failure, one to try again is tried again"

# Audio whose timestamps skip 0.4 s after 0.6 s (no packets there), and audio
# whose timestamps step back 10 ms there: the gap is silence and the overlap is
# dropped, so that the beep (1 s into the sound) lands at its time, 1.4 s and
# 0.99 s, in an effect and after a transition.
gaps=(
  "gap|PTS+0.4/TB|1.6|67200"
  "overlap|PTS-0.01/TB|2.2|47520"
)
for entry in "${gaps[@]}"; do
  IFS='|' read -r name shift seconds want <<<"$entry"
  ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i "$(beep_source "$seconds" 1)" \
    -af "asetpts='if(gte(T,0.6),$shift,PTS)'" -t 2 -vf setfield=tff -c:v ffv1 -g 1 \
    -pix_fmt yuv422p -c:a pcm_s16le $name.mkv
  "$fx" render film $name.mkv -o film_$name.mkv --offset 30f --duration 5f -q -y || fail "$name: film"
  got=$(beep_at film_$name.mkv)
  near "$got" "$want" 48 || fail "$name: the beep at sample $got, want $want"
  # B's part starts at frame 40 (the second 1.6 s) after a crossfade of 10 frames.
  "$fx" render fly reads.mkv $name.mkv -o fly_$name.mkv --duration 10f -q -y || fail "$name: fly"
  got=$(mono16 fly_$name.mkv | python3 -c '
import sys, array
s = array.array("h", sys.stdin.buffer.read())
print(next((i for i, v in enumerate(s) if i > 96000 and abs(v) > 16384), -1))')
  near "$got" $((want + 76800)) 48 || fail "$name: after a transition the beep at $got, want $((want + 76800))"
done
# The gap itself is silence.
mono16 film_gap.mkv | python3 -c '
import sys, array
s = array.array("h", sys.stdin.buffer.read())
sys.exit(max(abs(v) for v in s[int(0.62 * 48000):int(0.98 * 48000)]) != 0)' || fail "gap: not silence"
echo "ok: gaps and overlaps in the timestamps keep the sound at its time"

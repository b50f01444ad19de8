#!/usr/bin/env bash
# fxhost's audio on media files, end to end: a file that cannot be read is never
# taken for the end of its audio, sound keeps its time across gaps and overlaps
# in the timestamps, and compressed audio is copied packet for packet wherever
# it is not mixed.
#
# usage: media_audio.sh FXHOST WORKDIR READ-FAILS-LIBRARY
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
shim=$3

# shellcheck source=media_lib.sh
source "$here/media_lib.sh"
media_start "$1" "$2"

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

# Reads of the audio's own opening of the file that fail half-way through it:
# PCM's decoding reader (the second opening; the first is the video's) and
# AC-3's copying one (the third) in an effect. One that fails is a failure
# with the file and the cause, nothing written; one that asks to be tried
# again, once, is; one that asks for ever fails after a while.
ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i "$(beep_source 2 1)" \
  -t 2 -vf setfield=tff -c:v ffv1 -g 1 -pix_fmt yuv422p -c:a pcm_s16le reads.mkv
ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i "$(beep_source 2 1)" \
  -t 2 -vf setfield=tff -c:v mjpeg -pix_fmt yuvj422p -c:a ac3 reads.mov
reads() {  # clip, opening, errno, always; then fxhost's arguments
  local clip=$1 opening=$2 code=$3 always=$4
  shift 4
  env LD_PRELOAD="$shim" FXHOST_READ_FAILS_NAME="$clip" FXHOST_READ_FAILS_OPENING="$opening" \
    FXHOST_READ_FAILS_AFTER=$(($(stat -c %s "$clip") / 2)) FXHOST_READ_FAILS_ERRNO="$code" \
    ${always:+FXHOST_READ_FAILS_ALWAYS=1} FXHOST_ENGINE=native timeout 60 \
    "$fx" render film "$clip" --offset 5f --duration 5f -q -y "$@"
}
for entry in "reads.mkv|2" "reads.mov|3"; do
  IFS='|' read -r clip opening <<<"$entry"
  out=out_$clip
  for failing in "EIO|" "EAGAIN|always"; do
    IFS='|' read -r code always <<<"$failing"
    status=0
    reads "$clip" "$opening" "$code" "$always" -o "$out" 2>err.txt || status=$?
    [ $status = 1 ] && grep -qF "$clip: read failed: Input/output error" err.txt ||
      { cat err.txt; fail "$clip: $code ${always:-once}: exit $status, want 1 with a message"; }
    [ ! -e "$out" ] && [ -z "$(left_behind)" ] || fail "$clip: $code: output left behind"
  done
  reads "$clip" "$opening" EAGAIN "" -o "$out" 2>err.txt || { cat err.txt; fail "$clip: EAGAIN once: render"; }
  near "$(beep_at "$out")" "$(beep_at "$clip")" 2 || fail "$clip: EAGAIN once: beep at $(beep_at "$out")"
done
echo "ok: a read that fails is a failure, one to try again is tried again for a while"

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

# Compressed audio in its own codec, copied wherever it is not mixed: in an
# effect every packet of A's, across a transition A's packets that end by the
# crossfade and B's from its first after it, the stretch between encoded in
# whole packets that join both with no gap or overlap. The output decodes
# cleanly, A's beep (1 s in) lands at its time, B's (1 s into B, 2.6 s into the
# output) within one packet of its time. Formats: name, extension, video and
# audio arguments, samples a packet.
copied=(
  "mp2|ts|-c:v mpeg2video -b:v 8M -flags +ildct+ilme|-c:a mp2 -b:a 256k|1152"
  "ac3|mov|-c:v mjpeg -pix_fmt yuvj422p|-c:a ac3|1536"
  "ac3_h264|mts|-c:v libx264 -preset ultrafast -flags +ildct+ilme -x264opts tff=1 -pix_fmt yuv420p|-c:a ac3|1536"
  "aac|mov|-c:v mjpeg -pix_fmt yuvj422p|-c:a aac|1024"
  # In ADTS frames, as MPEG-TS carries AAC: the encoded stretch framed alike.
  "aac_adts|ts|-c:v mpeg2video -b:v 8M -flags +ildct+ilme|-c:a aac|1024"
)
# A clip of 2 s with sound that never repeats (a rising tone on each channel)
# and a beep 1 s in.
sound_clip() {  # out, video source, tone, video and audio arguments
  # shellcheck disable=SC2086
  ffmpeg -v error -y -f lavfi -i "$2=size=720x576:rate=25" -f lavfi \
    -i "aevalsrc=if(between(t\,1\,1.1)\,0.9*sin(2*PI*1000*(t-1))\,0.1*sin(2*PI*($3+200*t)*t))|0.1*sin(2*PI*($3+50+300*t)*t):s=48000:d=2" \
    -t 2 -vf setfield=tff $4 $5 "$1"
}
# copy_check OUT A [B SPAN-FRAMES SAMPLES-A-PACKET]: the output's audio packets
# against A's (an effect) or A's and B's (a transition), its timestamps and beeps.
copy_check() {
  python3 - "$@" <<'PYTHON'
import json, subprocess, sys
out, a = sys.argv[1:3]
b = sys.argv[3] if len(sys.argv) > 3 else None
def probe(path, what, stream, *args):  # ffprobe's streams or packets
    run = subprocess.run(["ffprobe", "-v", "error", "-select_streams", stream, *args, "-of", "json", path],
                         capture_output=True, text=True, check=True)
    return json.loads(run.stdout)[what]
def start_of(path, stream):
    return float(probe(path, "streams", stream, "-show_entries", "stream=start_time")[0]["start_time"])
def packets(path):  # (time against the video's start, duration, hash), in order
    start = start_of(path, "v:0")
    rows = probe(path, "packets", "a:0", "-show_data_hash", "md5", "-show_entries",
                 "packet=pts_time,duration_time,data_hash:packet_side_data=side_data_type")
    return [(float(p["pts_time"]) - start, float(p["duration_time"]), p["data_hash"],
             any(d.get("side_data_type") == "Skip Samples" for d in p.get("side_data_list", [])))
            for p in rows]
def beeps(path):  # where the sound first passes half of full scale, against the video's start, in s
    start, audio = start_of(path, "v:0"), start_of(path, "a:0")
    pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-af", "pan=mono|c0=c0",
                          "-f", "s16le", "-"], capture_output=True, check=True).stdout
    s = memoryview(pcm).cast("h")
    loud = [i for i in range(len(s)) if abs(s[i]) > 16384]
    times = [audio - start + i / 48000 for i in loud]
    # The first sample of each beep: those more than 0.5 s after the one before.
    return [t for k, t in enumerate(times) if k == 0 or t - times[k - 1] > 0.5]
po, pa = packets(out), packets(a)
hashes = lambda ps: [p[2] for p in ps]
for k in range(1, len(po)):  # timestamps run on
    if abs(po[k][0] - po[k - 1][0] - po[k - 1][1]) > 2.5e-5:
        sys.exit(f"audio packet {k} at {po[k][0]:.6f}, the one before ends at {po[k - 1][0] + po[k - 1][1]:.6f}")
beep_a = beeps(a)[0]
# A's packets that end before its video starts are left out, but for an
# encoder's priming at the clip's start that the container tells a decoder to skip.
pa = [p for p in pa if p[0] + p[1] > 1e-6 or p[3]]
if not b:
    if hashes(po) != hashes(pa):
        sys.exit("the effect's audio packets are not A's")
    if any(abs(x[0] - y[0]) > 2.5e-5 for x, y in zip(po, pa)):
        sys.exit("the effect's audio packets are not at A's times")
    if abs(beeps(out)[0] - beep_a) > 2 / 48000:
        sys.exit(f"the beep at {beeps(out)[0]:.6f} s, A's at {beep_a:.6f} s")
    sys.exit(0)
span, size = int(sys.argv[4]), int(sys.argv[5])
pb = packets(b)
fade_start, fade_end = 2 - span / 25, 2.0
# A's packets that end by the crossfade, then an encoded stretch, then B's from
# its first that starts after the crossfade, each moved by as much.
ma = sum(1 for t, d, _, _ in pa if t + d <= fade_start + 1e-6)
if hashes(po[:ma]) != hashes(pa[:ma]) or po[ma][2] == pa[ma][2]:
    sys.exit(f"the output's first {ma} audio packets are not A's, that end by the crossfade")
jb = next(k for k, p in enumerate(pb) if p[0] >= span / 25 - 1e-6)
j0 = next((k for k in range(ma, len(po)) if po[k][2] == pb[jb][2]), None)
if j0 is None or hashes(po[j0:]) != hashes(pb[jb:jb + len(po) - j0]):
    sys.exit("the output's audio packets after the crossfade are not B's")
moved = po[j0][0] - (fade_start + pb[jb][0])
if not -1e-4 < moved < size / 48000:
    sys.exit(f"B's packets moved by {moved:.6f} s")
if po[-1][0] + po[-1][1] < 2 - span / 25 + 2 - size / 48000:
    sys.exit("the audio ends early")
if len(po) - j0 > len(pb) - jb:
    sys.exit("more of B's packets than B has")
got = beeps(out)
want = [beep_a, fade_start + beeps(b)[0]]
if len(got) != 2 or abs(got[0] - want[0]) > 2 / 48000 or abs(got[1] - want[1]) > size / 48000:
    sys.exit(f"beeps at {got}, want {want}")
PYTHON
}
for entry in "${copied[@]}"; do
  IFS='|' read -r name ext video audio size <<<"$entry"
  sound_clip a_$name.$ext testsrc2 300 "$video" "$audio"
  sound_clip b_$name.$ext smptebars 500 "$video" "$audio"
  "$fx" render film a_$name.$ext -o film_$name.$ext --offset 10f --duration 10f -q -y 2>/dev/null ||
    fail "$name: film"
  [ -z "$(ffmpeg -v error -i film_$name.$ext -f null - 2>&1)" ] || fail "$name: film: FFmpeg reports errors"
  copy_check film_$name.$ext a_$name.$ext || fail "$name: film"
  "$fx" render fly a_$name.$ext b_$name.$ext -o fly_$name.$ext --duration 10f -q -y 2>/dev/null ||
    fail "$name: fly"
  [ -z "$(ffmpeg -v error -i fly_$name.$ext -f null - 2>&1)" ] || fail "$name: fly: FFmpeg reports errors"
  copy_check fly_$name.$ext a_$name.$ext b_$name.$ext 10 "$size" || fail "$name: fly"
  echo "ok: $name"
done

#!/usr/bin/env bash
# fxhost on media files, end to end: FFmpeg makes pairs of clips in the formats
# users bring (DV, DVCPRO50, IMX, ProRes, DNxHD, FFV1, H.264) with audio, fxhost
# renders a transition and Film between them, and FFmpeg reads the results back:
# the packets outside the span are A's and B's byte for byte, the span's pictures
# are the YUV4MPEG2 path's where the codec is lossless, the crossfade's samples
# are the formula's and the others the sources', timestamps run on, ffprobe shows
# A's facts, and FFmpeg decodes the output without a word. Then a table of bad
# input, each refused with its message and nothing left behind.
#
# usage: media.sh FXHOST WORKDIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=media_lib.sh
source "$here/media_lib.sh"
media_start "$1" "$2"

# The formats: name, extension, size, rate, field order, video and audio
# arguments, and the checks that apply: copy (packets outside the span are the
# sources'), pictures (the same of the pictures: a DIF stream carries its audio
# in the video's frames, which the muxer writes anew), pcm (samples checked against the formula), lossless (the pictures
# are the YUV4MPEG2 path's).
formats=(
  "dvpal|avi|720x576|25|bff|-c:v dvvideo -pix_fmt yuv420p -aspect 4:3|-c:a pcm_s16le|copy pcm"
  "dvntsc|dv|720x480|30000/1001|bff|-c:v dvvideo -pix_fmt yuv411p -aspect 4:3|-c:a pcm_s16le|pictures pcm"
  "dv50|mov|720x576|25|bff|-c:v dvvideo -pix_fmt yuv422p -aspect 4:3|-c:a pcm_s16le|copy pcm"
  "imx|mxf|720x608|25|tff|-c:v mpeg2video -pix_fmt yuv422p -g 1 -b:v 50M -minrate 50M -maxrate 50M -bufsize 2000000 -flags +ildct+ilme -intra_vlc 1 -qmin 1 -threads 4 -timecode 10:00:00:00|-c:a pcm_s16le|copy pcm"
  "prores|mov|1920x1080|25|tff|-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le -flags +ildct -color_primaries bt709 -color_trc bt709 -colorspace bt709 -timecode 01:00:00:00|-c:a pcm_s24le|copy pcm"
  "dnxhd|mxf|1920x1080|25|tff|-c:v dnxhd -b:v 120M -pix_fmt yuv422p -flags +ildct -color_primaries bt709 -color_trc bt709 -colorspace bt709|-c:a pcm_s16le|copy pcm"
  "ffv1|mkv|720x576|25|tff|-c:v ffv1 -level 3 -g 1 -pix_fmt yuv422p10le|-c:a pcm_s16le|copy pcm"
  # A stream header of odd size, which Matroska pads to an even one.
  "ffv1_16|mkv|720x576|25|tff|-c:v ffv1 -level 3 -g 1 -slices 16 -pix_fmt yuv422p10le|-c:a pcm_s16le|copy pcm"
  "ffv1_8|mkv|720x576|25|tff|-c:v ffv1 -level 3 -g 1 -pix_fmt yuv422p|-c:a pcm_s16le|copy pcm lossless"
  "mjpeg|mov|720x576|25|tff|-c:v mjpeg -pix_fmt yuvj422p|-c:a pcm_s16le|copy pcm"
  "h264|ts|1920x1080|25|tff|-c:v libx264 -preset ultrafast -flags +ildct+ilme -x264opts tff=1 -pix_fmt yuv420p|-c:a aac|"
  # MPEG-2 with B-frames in MP4, where a seek to the start lands near the end.
  "mpeg2|mp4|720x576|25|tff|-c:v mpeg2video -b:v 8M -flags +ildct+ilme|-c:a aac|"
)

# pcm_check OUT A B OFFSET SPAN TOTAL BITS RATE [effect]: the output's samples against the
# sources' and the crossfade's formula (FFmpeg's acrossfade, linear).
pcm_check() {
  python3 - "$@" <<'PYTHON'
import subprocess, sys, array, os
out, a, b, offset, span, total, bits, rate = sys.argv[1:9]
effect = "effect" in sys.argv[9:]
track = int(sys.argv[9]) if len(sys.argv) > 9 and sys.argv[9].isdigit() else 0
offset, span, total, bits = int(offset), int(span), int(total), int(bits)
num, den = (int(x) for x in (rate + "/1").split("/")[:2])
def samples(path):  # the track's samples; none where the clip has no such track
    run = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", f"0:a:{track}", "-f", "s32le",
                          "-c:a", "pcm_s32le", "-"], capture_output=True)
    return array.array("i", run.stdout if run.returncode == 0 else b"")
# A clip's audio placed against its video: LEAD_A and LEAD_B samples of silence
# before it (below 0: that many trimmed), where it starts after (before) its video.
def placed(s, lead):
    return array.array("i", [0] * (lead * 2)) + s if lead >= 0 else s[-lead * 2:]
o = samples(out)
sa = placed(samples(a), int(os.environ.get("LEAD_A", "0")))
sb = sa if effect else placed(samples(b), int(os.environ.get("LEAD_B", "0")))
def at_or_silence(s, i):
    return s[i] if i < len(s) else 0
def at(frame):  # the sample where a frame begins, to the nearest
    return (2 * frame * 48000 * den + num) // (2 * num)
ch = 2
# A DIF stream holds the samples its frames' pattern gives (1600 and 1602 a frame
# at 29.97): within a sample of the video's end.
slack = 1 if out.endswith(".dv") else 0
if abs(len(o) - at(total) * ch) > slack * ch:
    sys.exit(f"audio has {len(o) // ch} samples, video wants {at(total)}")
f0, f1 = at(offset), at(offset + span)
n = f1 - f0
scale = 2.0 ** 31
for i in range(min(at(total), len(o) // ch)):
    for c in range(ch):
        got = o[i * ch + c]
        if effect or i < f0:
            want = at_or_silence(sa, i * ch + c)
        elif i >= f1:
            want = at_or_silence(sb, (i - f0) * ch + c)
        else:
            k = i - f0
            x = (at_or_silence(sa, i * ch + c) / scale * ((n - 1 - k) / n) +
                 at_or_silence(sb, k * ch + c) / scale * (k / n))
            # Rounded once, to the codec's depth (16 or 24 bits, in the top of 32).
            depth = 2.0 ** (bits - 1)
            want = int(max(-depth, min(depth - 1, round(x * depth)))) << (32 - bits)
        if got != want:
            sys.exit(f"sample {i} channel {c}: {got}, want {want}")
PYTHON
}

for entry in "${formats[@]}"; do
  IFS='|' read -r name ext size rate field video audio checks <<<"$entry"
  a=a_$name.$ext b=b_$name.$ext out=out_$name.$ext
  make_clip "$a" testsrc2 "$size" "$rate" "$field" "$video" "$audio"
  make_clip "$b" smptebars "$size" "$rate" "$field" "$video" "$audio"
  frames_a=$(frames_of "$a") frames_b=$(frames_of "$b")
  span=10
  offset=$((frames_a - span))
  "$fx" render fly "$a" "$b" -o "$out" --duration ${span}f -q -y 2>err.txt || { cat err.txt; fail "$name: render"; }
  ! grep -F 'damaged' err.txt || fail "$name: damage found in FFmpeg's own packets"
  total=$((offset + frames_b))
  [ "$(frames_of "$out")" = "$total" ] || fail "$name: $(frames_of "$out") frames, want $total"
  [ -z "$(ffmpeg -v error -i "$out" -f null - 2>&1)" ] || fail "$name: FFmpeg reports errors"
  [ "$(video_facts "$out")" = "$(video_facts "$a")" ] ||
    { diff <(video_facts "$a") <(video_facts "$out") || true; fail "$name: video facts differ"; }
  [ "$(audio_facts "$out")" = "$(audio_facts "$a")" ] ||
    { diff <(audio_facts "$a") <(audio_facts "$out") || true; fail "$name: audio facts differ"; }
  # Timestamps: one frame apart, from the first.
  ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of default=nw=1:nk=1 "$out" |
    grep -v '^$' | sort -g |
    awk -v rate="$(awk -F/ '{ print $1 / ($2 ? $2 : 1) }' <<<"$rate")" 'NR == 1 { first = $1 } { t = $1 - first; if (t < (NR - 1) / rate - 0.002 || t > (NR - 1) / rate + 0.002) { print "frame " NR - 1 " at " $1; exit 1 } }' ||
    fail "$name: timestamps not continuous"
  if [[ $checks == *copy* || $checks == *pictures* ]]; then
    hashes=packet_hashes
    [[ $checks == *pictures* ]] && hashes=picture_hashes
    $hashes "$out" >out.h
    $hashes "$a" | sed -n "1,${offset}p" >a.h
    $hashes "$b" | tail -n +$((span + 1)) >b.h
    head -n "$offset" out.h | cmp -s - a.h || fail "$name: A's packets not copied"
    tail -n +$((offset + span + 1)) out.h | cmp -s - b.h || fail "$name: B's packets not copied"
    grep -qF "copied $((total - span)), rendered $span frames" err.txt ||
      "$fx" render fly "$a" "$b" -o "$out" --duration ${span}f -y 2>&1 | grep -F "copied $((total - span)), rendered $span frames" >/dev/null ||
      fail "$name: no summary of copied and rendered frames"
  fi
  bits=16
  [[ $audio == *s24* ]] && bits=24
  [[ $checks == *pcm* ]] && { pcm_check "$out" "$a" "$b" "$offset" "$span" "$total" $bits "$rate" || fail "$name: audio"; }
  if [[ $checks == *lossless* ]]; then
    ffmpeg -v error -i "$a" -f yuv4mpegpipe -y a.y4m
    ffmpeg -v error -i "$b" -f yuv4mpegpipe -y b.y4m
    "$fx" render fly a.y4m b.y4m -o ref.y4m --duration ${span}f -q -y
    cmp -s <(picture_hashes "$out") <(picture_hashes ref.y4m) || fail "$name: pictures differ from the YUV4MPEG2 path's"
    # The i386 program's own commands on media clips: a render into YUV4MPEG2, a
    # still and a sheet, as from the YUV4MPEG2 clips.
    "$fx" render fly "$a" "$b" -o - --duration ${span}f -q >media.y4m
    cmp -s <(picture_hashes media.y4m) <(picture_hashes ref.y4m) || fail "$name: render to YUV4MPEG2 differs"
    "$fx" frame pcube "$a" "$b" --at 1.5 -o media.png -y 2>/dev/null
    "$fx" frame pcube a.y4m b.y4m --at 1.5 -o ref.png -y 2>/dev/null
    cmp -s media.png ref.png || fail "$name: frame differs"
    "$fx" sheet swirl2 "$a" "$b" -o media.png -y 2>/dev/null
    "$fx" sheet swirl2 a.y4m b.y4m -o ref.png -y 2>/dev/null
    cmp -s media.png ref.png || fail "$name: sheet differs"
  fi
  # Film over frames 10 to 19 of A: the rest of A copied, the audio A's.
  "$fx" render film "$a" -o "film_$name.$ext" --offset 10f --duration 10f --set wear=80 -q -y ||
    fail "$name: film"
  [ "$(frames_of "film_$name.$ext")" = "$frames_a" ] || fail "$name: film frames"
  [ -z "$(ffmpeg -v error -i "film_$name.$ext" -f null - 2>&1)" ] || fail "$name: film: FFmpeg reports errors"
  if [[ $checks == *copy* || $checks == *pictures* ]]; then
    $hashes "film_$name.$ext" >film.h
    $hashes "$a" >a.h
    cmp -s <(sed -n '1,10p;21,$p' film.h) <(sed -n '1,10p;21,$p' a.h) || fail "$name: film: A's packets not copied"
    cmp -s <(sed -n '11,20p' film.h) <(sed -n '11,20p' a.h) && fail "$name: film: the span is not rendered"
  fi
  [[ $checks == *pcm* ]] && { pcm_check "film_$name.$ext" "$a" "$a" 10 10 "$frames_a" $bits "$rate" effect || fail "$name: film audio"; }
  if [[ $checks == *lossless* ]]; then
    "$fx" render film a.y4m -o ref.y4m --offset 10f --duration 10f --set wear=80 -q -y
    cmp -s <(picture_hashes "film_$name.$ext") <(picture_hashes ref.y4m) || fail "$name: film differs from the YUV4MPEG2 path's"
  fi
  [ -z "$(left_behind)" ] || fail "$name: left behind: $(left_behind)"
  echo "ok: $name"
done

# Two audio tracks in A, one in B: each of A's tracks crosses to B's of its place,
# the second to silence; A's languages kept.
ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -f lavfi -i sine=frequency=550:sample_rate=48000 -t 2 -map 0 -map 1 -map 2 -vf setfield=bff \
  -c:v dvvideo -pix_fmt yuv422p -c:a pcm_s16le -ac 2 -metadata:s:a:0 language=eng \
  tracks_a.mov
"$fx" render fly tracks_a.mov b_dv50.mov -o tracks.mov --duration 10f -q -y || fail "tracks: render"
languages() { ffprobe -v error -select_streams a -show_entries stream=index:stream_tags=language -of csv=p=0 "$1" | tr '\n' ' '; }
[ "$(languages tracks.mov)" = "$(languages tracks_a.mov)" ] && [[ $(languages tracks.mov) == *eng* ]] ||
  fail "tracks: the output's audio streams are not A's: $(languages tracks.mov)"
frames=$(frames_of tracks_a.mov)
for track in 0 1; do
  pcm_check tracks.mov tracks_a.mov b_dv50.mov $((frames - 10)) 10 $((frames - 10 + $(frames_of b_dv50.mov))) 16 25 $track ||
    fail "tracks: audio track $track"
done
echo "ok: two audio tracks"

# B with more audio streams than A: the second output stream is silence over A's
# part, then B's second stream fading in over the span and carried on, with its
# language; the first crosses from A's to B's as ever.
ffmpeg -v error -y -i tracks_a.mov -map 0 -c copy -metadata:s:a:1 language=spa tracks_b.mov
"$fx" render fly b_dv50.mov tracks_b.mov -o more.mov --duration 10f -q -y || fail "B's extra audio: render"
[ "$(languages more.mov)" = "1,fra 2,spa " ] || fail "B's extra audio: languages $(languages more.mov)"
frames=$(frames_of b_dv50.mov)
for track in 0 1; do
  pcm_check more.mov b_dv50.mov tracks_b.mov $((frames - 10)) 10 $((frames - 10 + $(frames_of tracks_b.mov))) 16 25 $track ||
    fail "B's extra audio: track $track"
done
# One in a codec the output's container may not hold (AAC at 44.1 kHz into MXF):
# made like A's first stream (PCM at 48 kHz), with a line that says so.
ffmpeg -v error -y -i b_imx.mxf -f lavfi -i sine=frequency=300:sample_rate=44100 -map 0 -map 1 -t 2 \
  -c copy -c:a:1 aac aac_b.mkv
"$fx" render fly a_imx.mxf aac_b.mkv -o more.mxf --duration 10f -y 2>err.txt || { cat err.txt; fail "B's AAC into MXF: render"; }
grep -qF "aac_b.mkv: its audio stream 2 is written as a_imx.mxf's first is (pcm_s16le): mxf does not say it holds aac" err.txt ||
  { cat err.txt; fail "B's AAC into MXF: no line"; }
[ "$(ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate -of csv=p=0 more.mxf | tr '\n' ' ')" = "pcm_s16le,48000 pcm_s16le,48000 " ] &&
  [ -z "$(ffmpeg -v error -i more.mxf -f null - 2>&1)" ] || fail "B's AAC into MXF: not PCM at 48 kHz"
echo "ok: B's audio streams past A's carried through"

# Audio that starts after its video (by 0.3 s) and before it (the video 0.2 s
# late): led by silence, or trimmed, so that each clip's sound stays with its
# pictures to the sample, in an effect and across a transition.
offset_clip() {  # out, the video's and the audio's -itsoffset
  ffmpeg -v error -y -itsoffset "$2" -f lavfi -i testsrc2=size=720x576:rate=25 -itsoffset "$3" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000,aeval=val(0)|-val(0):c=stereo" -t 2 \
    -vf setfield=tff -c:v ffv1 -g 1 -pix_fmt yuv422p -c:a pcm_s16le "$1"
}
offset_clip late.mkv 0 0.3
offset_clip early.mkv 0.2 0
for clip in late early; do
  lead=14400
  [ $clip = early ] && lead=-9600
  "$fx" render film $clip.mkv -o film_$clip.mkv --offset 5f --duration 5f -q -y || fail "$clip audio: film"
  LEAD_A=$lead pcm_check film_$clip.mkv $clip.mkv $clip.mkv 5 5 "$(frames_of $clip.mkv)" 16 25 effect ||
    fail "$clip audio: not in step with the video"
done
"$fx" render fly late.mkv early.mkv -o fly_offsets.mkv --duration 10f -q -y || fail "audio offsets: fly"
LEAD_A=14400 LEAD_B=-9600 pcm_check fly_offsets.mkv late.mkv early.mkv 40 10 $((40 + $(frames_of early.mkv))) 16 25 ||
  fail "audio offsets: the crossfade is not in step with the video"
echo "ok: audio that starts before or after its video kept in step"

# Bad input and awkward outputs: each refused with its message, and no output
# or temporary left behind.
a=a_dvpal.avi b=b_dvpal.avi
head -c 100000 /dev/urandom >garbage.mov
ffmpeg -v error -f lavfi -i sine=sample_rate=48000 -t 1 -y tone.wav
head -c $(($(stat -c %s "$b") / 2)) "$b" >cut.avi
# Frames 25 on come at half the rate.
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -fps_mode passthrough \
  -vf "setfield=tff,setpts='if(gte(N,25),(2*N-25)/25/TB,N/25/TB)'" -c:v ffv1 -g 1 -y vfr.mkv
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -vf setfield=prog -c:v ffv1 -g 1 \
  -y prog.mkv
# A ProRes frame inside the span with its header broken.
cp a_prores.mov damaged.mov
pos=$(ffprobe -v error -select_streams v:0 -show_entries packet=pos -of csv=p=0 damaged.mov | sed -n 45p)
printf 'XXXXXXXXXXXXXXXX' | dd of=damaged.mov bs=1 seek="$pos" conv=notrunc status=none
cp "$a" before.avi
# DV frames with a dropout (a kilobyte of zeros): outside the span they are copied
# as they are, each with a warning; inside it the render is refused.
dropout() {  # clip, frame (from 1)...
  local clip=$1 n pos
  shift
  for n in "$@"; do
    pos=$(ffprobe -v error -select_streams v:0 -show_entries packet=pos -of csv=p=0 "$clip" | sed -n "${n}p")
    head -c 1000 /dev/zero | dd of="$clip" bs=1 seek=$((pos + 5000)) conv=notrunc status=none
  done
}
cp "$a" dropout_out.avi
dropout dropout_out.avi 11 13 15 17 19 21 23
"$fx" render fly dropout_out.avi "$b" -o dropout.avi --duration 10f -q -y 2>err.txt || { cat err.txt; fail "dropout outside the span: refused"; }
grep -qxF "fxhost: warning: dropout_out.avi: damaged video at 00:00:00.40 (frame 10), copied as it is: DIF block 63 of 1800 is not in its place" err.txt &&
  [ "$(grep -c 'damaged video at' err.txt)" = 5 ] && grep -qxF "fxhost: warning: dropout_out.avi: 7 damaged video packets in all" err.txt ||
  { cat err.txt; fail "dropout outside the span: warnings"; }
cmp -s <(packet_hashes dropout.avi | head -40) <(packet_hashes dropout_out.avi | head -40) ||
  fail "dropout outside the span: A's packets not copied as they are"
# Re-encoded (another codec for the output), they are decoded as they are.
"$fx" render fly dropout_out.avi "$b" -o dropout.mkv -c:v ffv1 --duration 10f -q -y 2>err.txt ||
  { cat err.txt; fail "dropout outside the span, re-encoded: refused"; }
grep -qF "dropout_out.avi: damaged video at 00:00:00.40 (frame 10), decoded as it is" err.txt ||
  { cat err.txt; fail "dropout outside the span, re-encoded: no warning"; }
echo "ok: damaged packets outside the span copied, with warnings"
cp "$a" dropout_in.avi
dropout dropout_in.avi 46

# Damage each intra codec's check finds without decoding: COUNT bytes of BYTE
# written at OFFSET into the data of packet N (from 0), found wherever the
# container put it.
damage_packet() {  # clip, packet, offset, count, byte (hex)
  python3 - "$@" <<'PYTHON'
import subprocess, sys
clip, n, offset, count, byte = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5], 16)
probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos,size",
                        "-of", "csv=p=0", clip], capture_output=True, text=True, check=True).stdout.split()
sizes = [int(line.split(",")[0]) for line in probe]
pos = int(probe[n].split(",")[1])
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", clip, "-map", "0:v:0", "-c", "copy", "-f", "data", "-"],
                     capture_output=True, check=True).stdout
head = raw[sum(sizes[:n]):sum(sizes[:n]) + 64]
with open(clip, "r+b") as f:
    data = f.read()
    start = data.find(head, pos)
    if start < 0 or start > pos + 256:
        sys.exit(f"{clip}: packet {n}'s data not found near {pos}")
    f.seek(start + offset)
    f.write(bytes([byte]) * count)
PYTHON
}
# name, clip, offset, count, byte, what the check says.
damage_cases=(
  "imx|a_imx.mxf|20000|8000|00|picture 1's slice for macroblock row"
  "dnxhd|a_dnxhd.mxf|40|4|ee|its compression ID 4008636142 is unknown or gives more than its 606208 bytes"
  "mjpeg|a_mjpeg.mov|20|16|00|no marker at byte 20, where its segments lead"
  "ffv1|a_ffv1.mkv|100|16|00|slice 1 of "
)
for entry in "${damage_cases[@]}"; do
  IFS='|' read -r name clip offset count byte finding <<<"$entry"
  ext=${clip##*.}
  # Frame 10, outside the span: copied as it is, with a warning at its time.
  cp "$clip" "dmg_$name.$ext"
  damage_packet "dmg_$name.$ext" 10 "$offset" "$count" "$byte" || fail "$name: cannot damage the clip"
  "$fx" render fly "dmg_$name.$ext" "b_$name.$ext" -o "dmg_out_$name.$ext" --duration 10f -q -y 2>err.txt ||
    { cat err.txt; fail "$name: damage outside the span: refused"; }
  grep -F "fxhost: warning: dmg_$name.$ext: damaged video at 00:00:00.40 (frame 10), copied as it is: $finding" err.txt >/dev/null &&
    [ "$(grep -c 'damaged video' err.txt)" = 1 ] || { cat err.txt; fail "$name: damage outside the span: warning"; }
  cmp -s <(packet_hashes "dmg_out_$name.$ext" | head -40) <(packet_hashes "dmg_$name.$ext" | head -40) ||
    fail "$name: damage outside the span: A's packets not copied as they are"
  # Frame 45, inside it: refused with its time.
  cp "$clip" "dmg_$name.$ext"
  damage_packet "dmg_$name.$ext" 45 "$offset" "$count" "$byte" || fail "$name: cannot damage the clip"
  expect_error "$name: damage inside the span" "dmg_$name.$ext: damaged video at 00:00:01.80 (frame 45): $finding" \
    "$fx" render fly "dmg_$name.$ext" "b_$name.$ext" -o "out.$ext" --duration 10f
done
# No false alarms on FFmpeg's own encoders with their usual options, beyond the
# formats above: DNxHR, 10-bit DNxHD, FFV1 level 1 and level 3 without slice CRCs,
# MPEG-2 long-GOP, MJPEG in AVI.
clean_cases=(
  "dnxhr.mov|-c:v dnxhd -profile:v dnxhr_hq -pix_fmt yuv422p|1920x1080"
  "dnxhd10.mxf|-c:v dnxhd -b:v 185M -pix_fmt yuv422p10le -flags +ildct|1920x1080"
  "ffv1_1.mkv|-c:v ffv1 -level 1 -g 1 -pix_fmt yuv422p|720x576"
  "ffv1_nocrc.mkv|-c:v ffv1 -level 3 -slicecrc 0 -slices 24 -g 1 -pix_fmt yuv422p10le|720x576"
  "mpeg2.ts|-c:v mpeg2video -flags +ildct+ilme -b:v 8M|720x576"
  "mjpeg.avi|-c:v mjpeg -pix_fmt yuvj420p|720x576"
)
for entry in "${clean_cases[@]}"; do
  IFS='|' read -r clip args size <<<"$entry"
  # shellcheck disable=SC2086
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=25" -t 1 $args "clean_$clip"
  "$fx" render film "clean_$clip" -o "clean_out_$clip" --field-order tff --offset 5f --duration 2f -q -y 2>err.txt ||
    { cat err.txt; fail "$clip: render"; }
  ! grep -F damaged err.txt || fail "$clip: damage found in FFmpeg's own packets"
done
echo "ok: undamaged clips of every intra codec pass their checks"
expect_error "not a media file" "garbage.mov: cannot open" "$fx" render fly garbage.mov "$b" -o out.avi
expect_error "no video" "tone.wav has no video stream" "$fx" render fly "$a" tone.wav -o out.avi
# A media clip is read more than once: a pipe is refused at once with what to give.
mkfifo clip.fifo
expect_error "media clip from a named pipe" "clip.fifo is a named pipe: a media clip is read more than once" \
  "$fx" render fly clip.fifo "$b" -o out.avi
rm clip.fifo
expect_error "media clip from standard input" "- is standard input: a media clip" \
  "$fx" render fly - "$b" -o out.avi </dev/null
expect_error "cut short" "cut.avi is cut short" "$fx" render fly "$a" cut.avi -o out.avi
expect_error "damaged inside the span" "damaged.mov: damaged video at 00:00:01.76 (frame 44)" \
  "$fx" render fly damaged.mov b_prores.mov -o out.mkv -c:v ffv1 --duration 10f
expect_error "dropout inside the span" "dropout_in.avi: damaged video at 00:00:01.80 (frame 45): DIF block 63" \
  "$fx" render fly dropout_in.avi "$b" -o out.avi --duration 10f
expect_error "variable frame rate" "vfr.mkv has a variable frame rate" "$fx" render film vfr.mkv -o out.mkv
expect_error "other rates" "convert B: ffmpeg -i a_dvntsc.dv -vf fps=25" \
  "$fx" render fly "$a" a_dvntsc.dv -o out.avi
expect_error "container without the codec" "mp4 cannot hold dvvideo video; give -c:v" \
  "$fx" render fly "$a" "$b" -o out.mp4
expect_error "container without the audio codec" "mp4 cannot hold pcm_s16le audio; give -c:a aac" \
  "$fx" render fly "$a" "$b" -o out.mp4 -c:v mpeg2video
# B's audio alone (A has none) is held to the same rule.
ffmpeg -v error -y -i "$a" -map 0:v -c copy mute.avi
expect_error "container without B's audio codec" "mp4 cannot hold pcm_s16le audio; give -c:a aac" \
  "$fx" render fly mute.avi "$b" -o out.mp4 -c:v mpeg2video
# -c:a: another audio codec for every stream; FLAC keeps the PCM path's samples.
"$fx" render fly a_ffv1.mkv b_ffv1.mkv -o flac.mkv -c:a flac --duration 10f -q -y || fail "-c:a flac"
"$fx" render fly a_ffv1.mkv b_ffv1.mkv -o pcm.mkv --duration 10f -q -y || fail "-c:a flac: the PCM render"
[ "$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 flac.mkv)" = flac ] &&
  cmp -s <(ffmpeg -v error -i flac.mkv -map 0:a -f s32le -) <(ffmpeg -v error -i pcm.mkv -map 0:a -f s32le -) ||
  fail "-c:a flac: not FLAC, or its samples differ from the PCM render's"
"$fx" render fly "$a" "$b" -o aac.mp4 -c:v mpeg2video -c:a aac -b:a 192k -q -y || fail "-c:a aac -b:a"
[ "$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 aac.mp4)" = aac ] &&
  [ -z "$(ffmpeg -v error -i aac.mp4 -f null - 2>&1)" ] || fail "-c:a aac: not clean AAC"
status=0
"$fx" render fly "$a" "$b" -o out.y4m -c:a aac 2>err.txt || status=$?
[ "$status" = 1 ] && grep -qF -- "-c:a is for a media output; out.y4m is YUV4MPEG2" err.txt && [ ! -e out.y4m ] ||
  { cat err.txt; fail "-c:a into YUV4MPEG2: exit status $status"; }
echo "ok: -c:a"
expect_error "progressive" "prog.mkv is progressive; fxhost renders interlaced video field by field: give --field-order tff" \
  "$fx" render film prog.mkv -o out.mkv
expect_error "output is an input" "the output is also an input" "$fx" render fly "$a" "$b" -o "$a" -y
cmp -s "$a" before.avi || fail "an input was changed"
"$fx" render film prog.mkv -o kept.mkv --field-order tff -q || fail "--field-order tff"
cp kept.mkv kept_before.mkv
expect_error "existing output, -n" "exists" "$fx" render film prog.mkv -o kept.mkv --field-order tff -n
cmp -s kept.mkv kept_before.mkv || fail "-n: the existing output changed"
# Another codec for the whole output: nothing copied.
"$fx" render fly "$a" "$b" -o out.mkv -c:v ffv1 -y 2>err.txt || fail "-c:v ffv1"
grep -qF "copied 0, rendered 25 frames (50 more re-encoded)" err.txt || { cat err.txt; fail "-c:v: summary"; }
[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 out.mkv)" = ffv1 ] ||
  fail "-c:v ffv1: not ffv1"
# The encoder's options, in FFmpeg's form: each shows in the output (a probe and
# what it gives), and one the encoder lacks or a value it does not take is a usage
# error, found before anything is read or written.
video_bytes() { ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" | awk '{ s += $1 } END { print s }'; }
keyframes() { ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 "$1" | grep -c K; }
probe() { ffprobe -v error -select_streams v:0 -show_entries "stream=$2" -of csv=p=0 "$1"; }
encoder_cases=(
  "out.mov|-c:v prores_ks -profile:v hq|probe out.mov profile|HQ"
  "out.mkv|-c:v ffv1 -pix_fmt yuv422p10le|probe out.mkv pix_fmt|yuv422p10le"
  "out.mkv|-c:v libx264 -preset:v ultrafast -x264-params keyint=5:scenecut=0|keyframes out.mkv|15"
  "out.mkv|-c:v mpeg2video -g 1 -flags:v +ildct|keyframes out.mkv|75"
  "out.mkv|-c:v mpeg2video -b:v 2M|video_bytes out.mkv|within 750000"
  "out.mkv|-c:v mjpeg -q:v 31 -strict:v unofficial|video_bytes out.mkv|below 800000"
)
for entry in "${encoder_cases[@]}"; do
  IFS='|' read -r out args check wanted <<<"$entry"
  # shellcheck disable=SC2086
  "$fx" render fly "$a" "$b" -o "$out" -q -y $args || fail "$args: render"
  got=$($check)
  case $wanted in
  within*) [ "$got" -gt $((${wanted#within } * 3 / 4)) ] && [ "$got" -lt $((${wanted#within } * 5 / 4)) ] ;;
  below*) [ "$got" -lt "${wanted#below }" ] ;;
  *) [ "$got" = "$wanted" ] ;;
  esac || fail "$args: $check gives $got, want $wanted"
  rm -f "$out"
done
echo "ok: -c:v with the encoder's options"
encoder_errors=(
  "-c:v ffv1 -nosuch:v 3|ffv1 has no option 'nosuch'"
  "-c:v ffv1 -pix_fmt nv12|ffv1 does not take -pix_fmt nv12; it takes yuv420p"
  "-c:v prores_ks -profile:v bogus|-profile:v: prores_ks does not take 'bogus'"
  "-c:v mjpeg -q:v best|-q:v takes a quality scale"
  "-b:v 5M|-b:v is an option of the encoder that -c:v CODEC chooses"
  "-c:v ffv1 -g 1 -g 2|-g given twice"
  "-c:v nosuch|unknown video codec 'nosuch'"
  "-c:a libx264|unknown audio codec 'libx264'"
  "-b:a fast|-b:a takes a bit rate (192k, 1.5M), not 'fast'"
)
for entry in "${encoder_errors[@]}"; do
  IFS='|' read -r args wanted <<<"$entry"
  status=0
  # shellcheck disable=SC2086
  "$fx" render fly "$a" "$b" -o out.mkv $args 2>err.txt || status=$?
  [ "$status" = 2 ] && grep -qF -- "$wanted" err.txt && [ ! -e out.mkv ] ||
    { cat err.txt; fail "$args: exit status $status, want 2 and '$wanted'"; }
done
echo "ok: encoder options refused as usage errors"
# A signal while the span renders (slowly: Film over every frame of a 1080i clip,
# through qemu-i386, takes seconds): 128 + 15, and no output or temporary left.
FXHOST_QEMU=1 FXHOST_ENGINE=plugin "$fx" render film a_prores.mov -o signalled.mov -q -y &
pid=$!
for _ in $(seq 100); do output_open "$pid" && break; sleep 0.05; done
sleep 0.5
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 143 ] || fail "signal: exit status $status"
[ ! -e signalled.mov ] && [ -z "$(left_behind)" ] || fail "signal: output left behind"
echo "ok: a signal mid-render leaves nothing"
# YUV4MPEG2 in and out is the i386 program's job, byte for byte as before.
make_y4m() { ffmpeg -v error -f lavfi -i "$1=size=352x288:rate=25" -frames:v 20 -vf setfield=tff -pix_fmt yuv422p -f yuv4mpegpipe -y "$2"; }
make_y4m testsrc2 a.y4m
make_y4m smptebars b.y4m
"$fx" render fly a.y4m b.y4m -o front.y4m --duration 10f -q -y
"$(dirname "$fx")/fxhost-i386" render fly a.y4m b.y4m -o direct.y4m --duration 10f -q -y 2>/dev/null ||
  qemu-i386 "$(dirname "$fx")/fxhost-i386" render fly a.y4m b.y4m -o direct.y4m --duration 10f -q -y
cmp -s front.y4m direct.y4m || fail "YUV4MPEG2: not the i386 program's bytes"
echo "ok: YUV4MPEG2 jobs go to the i386 program"
echo "media: all passed"

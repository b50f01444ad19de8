#!/usr/bin/env bash
# The span's frames state what the copied frames around them state: each frame's
# headers (DV's DIF header and video auxiliary packs; MPEG-2's sequence header and
# extensions, group and picture headers and picture coding extension, and its
# size; ProRes's frame header; DNxHD's header with its compression ID; MJPEG's
# segments up to the scan; FFV1's slices) and the decoder's view of each frame
# (field order, colour, aspect), for every intra-coded format of media.sh's table,
# against the copied frame before the span; MPEG-2's group timecode runs on
# through the span. IMX in MXF's D-10 mapping stays D-10: its label, every frame
# of one size, pictures that play with none repeated or lost, no word from FFmpeg.
# And every render of the table's formats gives the same bytes twice.
#
# usage: media_headers.sh FXHOST WORKDIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fx=$(realpath "$1")
rm -rf "$2" && mkdir -p "$2" && cd "$2"
# shellcheck source=media_lib.sh
source "$here/media_lib.sh"
# media.sh's table of formats.
eval "$(sed -n '/^formats=(/,/^)/p' "$here/media.sh")"

# headers FILE: a line for each video frame, "HEADERS|TIMECODE" (the group's
# timecode as a frame count, or -).
headers() {
  python3 - "$1" <<'PYTHON'
import subprocess, sys
path = sys.argv[1]
def probe(entries):
    return [x.strip().rstrip(",") for x in subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of", "csv=p=0", path],
        capture_output=True, text=True, check=True).stdout.split("\n") if x.strip()]
codec = probe("stream=codec_name")[0]
num, den = (int(x) for x in probe("stream=r_frame_rate")[0].split("/"))
fps = round(num / den)
sizes = [int(x) for x in probe("packet=size")]
data = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", "data", "-"],
                      capture_output=True, check=True).stdout
assert sum(sizes) == len(data)
class Bits:
    def __init__(self, b): self.b, self.at = b, 0
    def u(self, *widths):
        out = []
        for n in widths:
            v = 0
            for _ in range(n):
                v = v << 1 | (self.b[self.at >> 3] >> (7 - (self.at & 7))) & 1
                self.at += 1
            out.append(v)
        return ",".join(map(str, out))
def mpeg2(p):
    fields, tc, i = ["size=%d" % len(p)], None, 0
    while True:
        i = p.find(b"\0\0\1", i)
        if i < 0 or i + 4 > len(p):
            break
        code, b = p[i + 3], Bits(p[i + 4:i + 200])
        if code == 0xB3:  # size, aspect, rate, bit rate, VBV, matrices
            fields.append("seq:" + b.u(12, 12, 4, 4, 18, 1, 10, 1, 1))
            if p[i + 11] & 2:
                fields.append("intra_matrix:" + p[i + 11:i + 76].hex())
        elif code == 0xB5:
            ident = int(b.u(4))
            if ident == 1:  # profile and level, chroma, extensions, low delay
                fields.append("seqext:" + b.u(8, 1, 2, 2, 2, 12, 1, 8, 1, 2, 5))
            elif ident == 2:
                fields.append("dispext:" + b.u(3, 1))
            elif ident == 8:  # DC precision, structure, field order, flags
                fields.append("codingext:" + b.u(16, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1))
            else:
                fields.append("ext%d" % ident)
        elif code == 0xB8:
            drop, h, m, _, s, f = (int(x) for x in b.u(1, 5, 6, 1, 6, 6).split(","))
            minutes = h * 60 + m  # a drop-frame label skips two a minute but every tenth
            tc = (minutes * 60 + s) * fps + f - (2 * (minutes - minutes // 10) if drop else 0)
            fields.append("gop:drop=%d,%s" % (drop, b.u(1, 1)))
        elif code == 0:
            fields.append("picture:" + b.u(10, 3, 16))
        elif 1 <= code <= 0xAF:
            break
        i += 4
    return " ".join(fields), tc
def dv(p):  # the first DIF sequence's header flags, and its VAUX source packs
    packs = {}
    for block in range(3, 6):
        for k in range(block * 80 + 3, block * 80 + 78, 5):
            packs.setdefault(p[k], p[k:k + 5].hex())
    return "dif:%s vaux:%s,%s" % (p[3:8].hex(), packs.get(0x60), packs.get(0x61)), None
def prores(p):
    return "frame_header:" + p[8:8 + (p[8] << 8 | p[9])].hex(), None
def dnxhd(p):  # the prefix, interlace flags, size, depth, compression ID
    return "header:" + p[0:0x2c].hex(), None
def mjpeg(p):  # the segments (a frame's quantisation and Huffman tables are its own)
    fields, i = [], 2
    while i + 4 <= len(p) and p[i] == 0xFF:
        length = p[i + 2] << 8 | p[i + 3]
        table = p[i + 1] in (0xDB, 0xC4)
        fields.append("%02x:%s" % (p[i + 1], "" if table else p[i + 4:i + 2 + length].hex()))
        if p[i + 1] == 0xDA:
            break
        i += 2 + length
    return " ".join(fields), None
def ffv1(p):  # the slices, each closed by its size and CRC
    slices, end = 0, len(p)
    while end > 0:
        end -= (p[end - 8] << 16 | p[end - 7] << 8 | p[end - 6]) + 8
        slices += 1
    return "slices:%d,%d" % (slices, end), None
parse = {"mpeg2video": mpeg2, "dvvideo": dv, "prores": prores, "dnxhd": dnxhd, "mjpeg": mjpeg, "ffv1": ffv1}[codec]
frames = probe("frame=key_frame,pict_type,interlaced_frame,top_field_first,pix_fmt,color_range,"
               "color_space,color_primaries,color_transfer,sample_aspect_ratio,chroma_location")
if len(frames) != len(sizes):
    sys.exit("%s: %d pictures decoded from %d frames" % (path, len(frames), len(sizes)))
at = 0
for size, frame in zip(sizes, frames):
    fields, tc = parse(data[at:at + size])
    at += size
    print("%s decoded:%s|%s" % (fields, frame, "-" if tc is None else tc))
PYTHON
}

# span_headers NAME OUT FIRST COUNT [RUNS]: the headers of frames FIRST to
# FIRST+COUNT-1 (from 0) are those of frame FIRST-1, copied; the group timecode of
# the first RUNS frames runs on from frame 0's.
span_headers() {
  local name=$1 out=$2 first=$3 count=$4 runs=${5:-0}
  headers "$out" >headers.txt
  local want
  want=$(sed -n "${first}p" headers.txt | cut -d'|' -f1)
  sed -n "$((first + 1)),$((first + count))p" headers.txt | cut -d'|' -f1 | while read -r got; do
    [ "$got" = "$want" ] || { diff <(tr ' ' '\n' <<<"$want") <(tr ' ' '\n' <<<"$got") || true; exit 1; }
  done || fail "$name: the span's frames' headers are not the copied frames'"
  [ "$runs" = 0 ] || head -n "$runs" headers.txt | cut -d'|' -f2 |
    awk 'NR == 1 { first = $1 } $1 != first + NR - 1 { print "frame " NR - 1 ": timecode frame " $1 ", want " first + NR - 1; exit 1 }' ||
    fail "$name: the group timecode does not run on"
}

# The essence container an MXF file's header partition names: d10 or generic.
mxf_label() {
  python3 - "$1" <<'PYTHON'
import sys
head = open(sys.argv[1], "rb").read(1 << 17)
at = head.find(bytes.fromhex("060e2b34020501010d010201010200")[:7])
value = at + 17 + (head[at + 16] & 0x7F if head[at + 16] & 0x80 else 0)
batch = value + 80
count = int.from_bytes(head[batch:batch + 4], "big")
uls = [head[batch + 8 + 16 * k:batch + 24 + 16 * k] for k in range(count)]
d10 = any(ul[:7] == bytes.fromhex("060e2b34040101") and ul[8:14] == bytes.fromhex("0d0103010201") for ul in uls)
print("d10" if d10 else "generic")
PYTHON
}

# D-10: IMX 50 as FFmpeg's D-10 muxer writes it, every frame 250,000 bytes, with
# the group timecode (B with another) and an intra matrix of its own.
matrix=$(python3 -c "print(','.join(str(8 + i % 8 + i // 8 * 2) for i in range(64)))")
d10_video="-c:v mpeg2video -pix_fmt yuv422p -g 1 -b:v 50M -minrate 50M -maxrate 50M -bufsize 2000000 -rc_init_occupancy 2000000 -flags +ildct+ilme+low_delay -intra_vlc 1 -non_linear_quant 1 -qmin 1 -qmax 28 -dc 10 -intra_matrix $matrix -f mxf_d10"
make_clip a_d10.mxf testsrc2 720x608 25 tff "$d10_video -timecode 10:00:00:00" "-c:a pcm_s16le"
make_clip b_d10.mxf smptebars 720x608 25 tff "$d10_video -timecode 11:00:00:00" "-c:a pcm_s16le"
[ "$(mxf_label a_d10.mxf)" = d10 ] || fail "d10: FFmpeg's D-10 clip reads as generic"

# d10_check NAME OUT [BYTES]: D-10 throughout, every frame of one size, FFmpeg silent.
d10_check() {
  local bytes=${3:-250000}
  [ "$(mxf_label "$2")" = d10 ] || fail "$1: the output is not labelled D-10"
  [ "$(ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$2" | sort -u)" = "$bytes" ] ||
    fail "$1: frames not all of D-10's $bytes bytes: $(ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$2" | sort | uniq -c | tr '\n' ' ')"
  [ -z "$(ffmpeg -v error -i "$2" -f null - 2>&1)" ] || fail "$1: FFmpeg reports: $(ffmpeg -v error -i "$2" -f null - 2>&1 | head -3)"
}
frames=$(frames_of a_d10.mxf)
# moving OUT COUNT: the first COUNT decoded pictures each differ from the one before
# (A's move): none shown twice where the span meets the copied frames.
moving() { picture_hashes "$1" | head -n "$2" | uniq -d | grep -q . && return 1 || return 0; }

# Film over frames 10 to 19: the timecode runs on through the whole output, the
# pictures outside the span are A's, none repeated or lost where the span meets them.
"$fx" render film a_d10.mxf -o film_d10.mxf --offset 10f --duration 10f -q -y || fail "d10 film: render"
d10_check "d10 film" film_d10.mxf
span_headers "d10 film" film_d10.mxf 10 10 "$frames"
cmp -s <(picture_hashes film_d10.mxf | sed '11,20d') <(picture_hashes a_d10.mxf | sed '11,20d') ||
  fail "d10 film: the pictures outside the span are not A's, in order"
moving film_d10.mxf "$frames" || fail "d10 film: a picture shown twice"
echo "ok: d10 film"

# A fly between two D-10 clips: A's timecode on through the span, B's own after it.
"$fx" render fly a_d10.mxf b_d10.mxf -o fly_d10.mxf --duration 10f -q -y || fail "d10 fly: render"
d10_check "d10 fly" fly_d10.mxf
offset=$((frames - 10))
span_headers "d10 fly" fly_d10.mxf "$offset" 10 "$frames"
cmp -s <(picture_hashes fly_d10.mxf | sed "$((offset + 1)),$((offset + 10))d") \
  <(picture_hashes a_d10.mxf | head -n "$offset"; picture_hashes b_d10.mxf | tail -n +11) ||
  fail "d10 fly: the pictures outside the span are not A's and B's, in order"
moving fly_d10.mxf "$frames" || fail "d10 fly: a picture shown twice"
echo "ok: d10 fly"

# B in generic MXF, its frames D-10's: encoded as D-10's too (none but D-10's is sure
# to be of one size), the timecode running on from A's to the end.
ffmpeg -v error -y -i b_d10.mxf -c copy -f mxf b_imx.mxf
"$fx" render fly a_d10.mxf b_imx.mxf -o fly_imx.mxf --duration 10f -y 2>err.txt || { cat err.txt; fail "d10 after generic: render"; }
grep -qF "b_imx.mxf: its frames are re-encoded, as it is not D-10, as the output is" err.txt ||
  { cat err.txt; fail "d10 after generic: no line that says B is re-encoded"; }
d10_check "d10 after generic" fly_imx.mxf
span_headers "d10 after generic" fly_imx.mxf "$offset" $(($(frames_of fly_imx.mxf) - offset)) "$(frames_of fly_imx.mxf)"
echo "ok: d10 fly into a B of generic MXF"

# D-10 holds one audio stream: with two the output is generic MXF, with a line.
ffmpeg -v error -y -i b_imx.mxf -f lavfi -i sine=sample_rate=48000 -map 0 -map 1 -c:v copy -c:a pcm_s16le -t 2 two_tracks.mxf
"$fx" render fly a_d10.mxf two_tracks.mxf -o fly_two.mxf --duration 10f -y 2>err.txt || { cat err.txt; fail "d10 two tracks: render"; }
grep -qF "fly_two.mxf: written as generic MXF, not D-10 as a_d10.mxf is: D-10 holds one audio stream" err.txt ||
  { cat err.txt; fail "d10 two tracks: no line that says why the output is not D-10"; }
[ "$(mxf_label fly_two.mxf)" = generic ] && [ -z "$(ffmpeg -v error -i fly_two.mxf -f null - 2>&1)" ] ||
  fail "d10 two tracks: not a generic MXF that FFmpeg reads without a word"
echo "ok: d10 with two audio streams"

# Bottom field first in MXF, which FFmpeg reads back as coded top first, shown
# bottom first: the span's frames are bottom first, as the copied ones are.
make_clip bff.mxf testsrc2 720x608 25 bff "$d10_video" "-c:a pcm_s16le"
"$fx" render film bff.mxf -o film_bff.mxf --offset 10f --duration 10f -q -y || fail "bff: render"
span_headers "bff film" film_bff.mxf 10 10
echo "ok: bottom field first in MXF"

# NTSC D-10: 208,541 bytes a frame (of 50 Mb/s's 208,541.67), which FFmpeg's
# encoder falls a few bytes short of in some frames: the clip is made as a D-10
# writer makes one, those frames ending in zero bytes, and so are the span's. Its
# drop-frame timecode runs on through the span.
rate=49999840 # 208,541 bytes a frame
ffmpeg -v error -y -f lavfi -i testsrc2=size=720x512:rate=30000/1001 -t 2 -vf setfield=bff -c:v mpeg2video \
  -pix_fmt yuv422p -g 1 -b:v $rate -minrate $rate -maxrate $rate -bufsize 1668328 -rc_init_occupancy 1668328 \
  -flags +ildct+ilme+low_delay -intra_vlc 1 -non_linear_quant 1 -qmin 1 -qmax 28 -dc 10 -timecode "01:00:59;28" ntsc.m2v
python3 - <<'PYTHON'
data = open("ntsc.m2v", "rb").read()
starts = [i for i in range(len(data) - 3) if data[i:i + 4] == b"\0\0\1\xb3"] + [len(data)]
open("ntsc_padded.m2v", "wb").write(b"".join(data[a:b].ljust(208541, b"\0") for a, b in zip(starts, starts[1:])))
PYTHON
ffmpeg -v error -y -f lavfi -i sine=sample_rate=48000 -framerate 30000/1001 -i ntsc_padded.m2v -map 1:v -map 0:a \
  -c:v copy -c:a pcm_s16le -ac 2 -t 2 -timecode "01:00:59;28" -f mxf_d10 ntsc.mxf
"$fx" render film ntsc.mxf -o film_ntsc.mxf --offset 10f --duration 10f -q -y || fail "ntsc d10: render"
d10_check "ntsc d10" film_ntsc.mxf 208541
span_headers "ntsc d10" film_ntsc.mxf 10 10 "$(frames_of ntsc.mxf)"
echo "ok: ntsc d10"

# Every format of media.sh's table: a fly rendered three times gives the same
# packets in every stream each time (MXF and Matroska write an identifier of their
# own each time; an encoder whose bytes hang on its threads differs in most runs,
# not all), and where the frames stand alone the span's headers are the copied
# frames'.
for entry in "${formats[@]}"; do
  IFS='|' read -r name ext size rate field video audio checks <<<"$entry"
  a=a_$name.$ext b=b_$name.$ext
  make_clip "$a" testsrc2 "$size" "$rate" "$field" "$video" "$audio"
  make_clip "$b" smptebars "$size" "$rate" "$field" "$video" "$audio"
  for run in 1 2 3; do
    "$fx" render fly "$a" "$b" -o "out$run.$ext" --duration 10f -q -y || fail "$name: render $run"
    ffmpeg -v error -i "out$run.$ext" -map 0 -c copy -f framemd5 - | grep -v '^#' >"packets$run.txt"
    cmp -s packets1.txt "packets$run.txt" || fail "$name: render $run gives other bytes than the first"
  done
  if [[ $checks == *copy* || $checks == *pictures* ]]; then
    offset=$(($(frames_of "$a") - 10))
    runs=0
    [[ $video == *mpeg2video* ]] && runs=$((offset + 10))
    span_headers "$name" "out1.$ext" "$offset" 10 "$runs"
  fi
  rm -f "$a" "$b" out[123]."$ext"
  echo "ok: $name"
done
[ -z "$(left_behind)" ] || fail "left behind: $(left_behind)"

#!/usr/bin/env bash
# usage: tests/fuzz/run.sh [SECONDS]   (default 60, for each fuzzer)
#
# Builds the fuzzers natively with clang (libFuzzer, AddressSanitizer and UBSan)
# into build-fuzz/ and runs each for SECONDS from a few good inputs:
#   fxhost_parsers_fuzz  fxhost's clip header lines, conversion hints and times
#   grey_picture_fuzz    the matte picture readers (PGM; PNG through libpng), from
#                        memory and as a stream
#   packet_damage_fuzz   the damage checks of copied video packets (DV, ProRes,
#                        DNxHD, MPEG-2, MJPEG, FFV1), from packets FFmpeg encodes
#   media_open_fuzz      what fxhost does with a media clip before rendering (opening,
#                        probing, frame count, rate, intra-only, field order, packets'
#                        damage, a few frames decoded), from small clips in each
#                        container and codec, damaged as files are: bytes flipped,
#                        cut short, ranges zeroed, ranges and clips spliced
# A crash leaves its input in build-fuzz/ and fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$root/build-fuzz
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "fuzz: needs clang++ (apt-get install clang)" >&2; exit 1; }
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$root")

mkdir -p "$out/corpus" "$out/pictures"
clang++ "${flags[@]}" "$root/tests/fuzz/fxhostParsersFuzz.cpp" "$root/fxhost/y4m/y4m.cpp" \
  "$root/fxhost/job/timeline.cpp" -o "$out/fxhost_parsers_fuzz"
clang++ "${flags[@]}" "$root/tests/fuzz/greyPictureFuzz.cpp" "$root/matte/greyPicture.cpp" \
  -lpng -lz -o "$out/grey_picture_fuzz"
# shellcheck disable=SC2046
clang++ "${flags[@]}" "$root/tests/fuzz/packetDamageFuzz.cpp" "$root/fxhost/media/damage.cpp" \
  $(pkg-config --cflags --libs libavcodec libavutil) -lpthread -o "$out/packet_damage_fuzz"
# shellcheck disable=SC2046
clang++ "${flags[@]}" "$root/tests/fuzz/mediaOpenFuzz.cpp" "$root/fxhost/media/clip.cpp" \
  "$root/fxhost/media/damage.cpp" "$root/fxhost/media/avtext.cpp" "$root/fxhost/job/timeline.cpp" \
  $(pkg-config --cflags --libs libavformat libavcodec libavutil) -lpthread -o "$out/media_open_fuzz"

printf '\0YUV4MPEG2 W720 H576 F25:1 It A16:15 C422 XCOLORRANGE=LIMITED' >"$out/corpus/header"
printf '\1YUV4MPEG2 W1920 H1080 F50:1 Ip C420jpeg' >"$out/corpus/hint"
printf '\2%s' 01:02:03.5 >"$out/corpus/clock"
printf '\2%s' 12f >"$out/corpus/frames"

# Pictures: PGM of both forms and depths, and PNGs of every colour type, of depths
# from 2 to 16 bits, interlaced, with a palette, a transparent key, an unknown chunk.
printf 'P5\n# a comment\n3 2\n255\n\0\20\200\377\1\2' >"$out/pictures/p5-8.pgm"
printf 'P5 2 1 65535\n\22\64\377\377' >"$out/pictures/p5-16.pgm"
printf 'P2 2 2\n15\n0 9\n 7 15\n' >"$out/pictures/p2.pgm"
python3 - "$out/pictures" <<'PY'
import struct, sys, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
# rows: each row's packed sample bytes; Adam7-interlaced when asked (8 and 16 bits,
# size bytes a pixel); extra: chunks (type, data) before IDAT.
def png(path, w, h, depth, colour, rows, interlaced=False, size=1, extra=()):
    raw = b''
    if interlaced:
        for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                               (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
            if x0 < w and y0 < h:
                for y in range(y0, h, dy):
                    raw += b'\0' + b''.join(bytes(rows[y][x * size:(x + 1) * size])
                                            for x in range(x0, w, dx))
    else:
        raw = b''.join(b'\0' + bytes(rows[y]) for y in range(h))
    ihdr = struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 1 if interlaced else 0)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) +
                           b''.join(chunk(t, d) for t, d in extra) +
                           chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
d = sys.argv[1]
png(d + '/grey8.png', 3, 2, 8, 0, [[0, 128, 255], [1, 2, 3]])
png(d + '/grey16.png', 2, 2, 16, 0, [[0, 1, 255, 255], [18, 52, 0, 7]])
png(d + '/grey4.png', 4, 1, 4, 0, [[0x1f, 0xa5]])
png(d + '/rgb8.png', 1, 2, 8, 2, [[9, 9, 9], [1, 2, 3]])
png(d + '/greyalpha16.png', 1, 1, 16, 4, [[1, 2, 255, 255]])
png(d + '/rgba8.png', 2, 1, 8, 6, [[5, 5, 5, 255, 6, 6, 6, 0]])
png(d + '/interlaced16.png', 5, 5, 16, 0, [[y * 9, 0] * 5 for y in range(5)], True, 2)
png(d + '/interlacedrgb8.png', 9, 3, 8, 2, [[(y + 1) * 20] * 27 for y in range(3)], True, 3)
png(d + '/palette2.png', 4, 1, 2, 3, [[0x1b]],
    extra=[(b'PLTE', bytes([0, 0, 0, 80, 80, 80, 160, 160, 160, 255, 255, 255]))])
png(d + '/greytrns.png', 2, 1, 8, 0, [[3, 9]], extra=[(b'tRNS', bytes([0, 9]))])
png(d + '/rgb16.png', 2, 1, 16, 2, [[1, 2, 1, 2, 1, 2, 3, 4, 3, 4, 3, 4]])
png(d + '/unknown.png', 1, 1, 8, 0, [[7]], extra=[(b'QXYZ', b'')])
PY
cp "$root"/build/matte/swap1.png "$out/pictures/" 2>/dev/null || true

# Packets: one frame of each codec as FFmpeg encodes it, behind the fuzzer's
# prefix (codec, width, height, layout, stream header).
mkdir -p "$out/packets"
packet_seed() {  # name, codec index, size, layout bits, ffmpeg's encoder arguments...
  local name=$1 index=$2 size=$3 bits=$4 w h
  shift 4
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v 1 -vf setfield=tff "$@" \
    "$out/packets/$name.mkv"
  w=${size%x*} h=${size#*x}
  python3 - "$out/packets/$name.mkv" "$out/packets/$name" "$index" "$w" "$h" "$bits" <<'PY'
import re, subprocess, sys
src, dst, index, w, h, bits = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:])
frame = subprocess.run(['ffmpeg', '-v', 'error', '-i', src, '-map', '0:v', '-c', 'copy', '-f', 'data', '-'],
                       capture_output=True, check=True).stdout
dump = subprocess.run(['ffprobe', '-v', 'error', '-show_data', '-show_entries', 'stream=extradata', src],
                      capture_output=True, text=True, check=True).stdout
# ffprobe's hex dump: an offset, then up to 16 bytes in groups of two, then text.
header = b''.join(bytes.fromhex(line[10:49].replace(' ', ''))
                  for line in dump.splitlines() if re.match(r'[0-9a-f]{8}: ', line))[:255]
open(dst, 'wb').write(bytes([index, w & 255, w >> 8, h & 255, h >> 8, bits, len(header)]) + header + frame)
PY
  rm "$out/packets/$name.mkv"
}
packet_seed dv 0 720x576 0 -c:v dvvideo -pix_fmt yuv420p
packet_seed prores 1 64x32 1 -c:v prores_ks -flags +ildct
packet_seed dnxhr 2 256x128 1 -c:v dnxhd -profile:v dnxhr_sq -pix_fmt yuv422p
packet_seed mpeg2 3 64x32 1 -c:v mpeg2video -pix_fmt yuv422p -flags +ildct+ilme
packet_seed mjpeg 4 64x32 1 -c:v mjpeg -pix_fmt yuvj422p
packet_seed ffv1 5 64x32 1 -c:v ffv1 -level 3 -slices 4 -pix_fmt yuv422p

# Clips: a second or less of each container and codec fxhost takes, small, with
# sound where the container holds it, behind the fuzzer's first byte (the
# extension's index; its top bit gives --field-order tff).
mkdir -p "$out/clips"
clip_seed() {  # name, first byte, size, frames, ffmpeg's arguments...
  local name=$1 first=$2 size=$3 frames=$4
  shift 4
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=25" -f lavfi -i sine=sample_rate=48000 \
    -frames:v "$frames" -t 0.2 -vf setfield=tff "$@" "$out/clips/$name.tmp"
  { printf "\\$(printf %o "$first")"; cat "$out/clips/$name.tmp"; } >"$out/clips/$name"
  rm "$out/clips/$name.tmp"
}
clip_seed mjpeg.mov 0 64x32 5 -c:v mjpeg -pix_fmt yuvj422p -c:a pcm_s16le -f mov
clip_seed prores.mov 0 64x32 3 -c:v prores_ks -flags +ildct -an -f mov
clip_seed mpeg2.mov 0 64x32 6 -c:v mpeg2video -bf 0 -g 3 -an -f mov
clip_seed imx.mxf 1 720x608 2 -c:v mpeg2video -pix_fmt yuv422p -g 1 -b:v 30M -minrate 30M -maxrate 30M \
  -bufsize 1200000 -flags +ildct+ilme -c:a pcm_s16le -f mxf
clip_seed dv.avi 2 720x576 1 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -f avi
clip_seed ffv1.mkv 3 64x32 4 -c:v ffv1 -level 3 -g 1 -slices 4 -pix_fmt yuv422p -c:a pcm_s16le -f matroska
clip_seed h264.mp4 4 64x32 6 -c:v libx264 -preset ultrafast -g 3 -flags +ildct+ilme -c:a aac -f mp4
clip_seed dv.dv 5 720x576 1 -c:v dvvideo -pix_fmt yuv420p -an -f dv
clip_seed mpeg2.ts 6 64x32 6 -c:v mpeg2video -c:a mp2 -f mpegts

cd "$out"
./fxhost_parsers_fuzz -max_total_time="$seconds" -max_len=512 corpus
./grey_picture_fuzz -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2560 pictures
./packet_damage_fuzz -max_total_time="$seconds" -max_len=160000 -rss_limit_mb=2560 packets
./media_open_fuzz -max_total_time="$seconds" -max_len=400000 -rss_limit_mb=2560 -timeout=20 clips

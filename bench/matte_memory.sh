#!/usr/bin/env bash
# Peak memory (/usr/bin/time -v, maximum resident set size) of reading a large
# matte picture: a 4096 x 8192 PNG, 16 bits, colour-typed with grey pixels (the
# decoder's widest rows), given to fieldfx.matte in melt and to fxhost pack-wipe,
# beside the same runs with a small picture. The difference is what the picture
# costs: about its levels, 2 bytes a pixel (64 MB here).
#
# usage: bench/matte_memory.sh [BUILD [WORKDIR]]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-${FIELDFX_BUILD:-$root/build}}" && pwd)
work=${2:-$build/bench-matte-memory}
[ -x "$build/bin/fxhost" ] || { echo "matte_memory: no $build/bin/fxhost (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "matte_memory: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
mkdir -p "$work"
cd "$work"
trap 'rm -f "$work"/big.png "$work"/out.nut "$work"/fx2_*.so' EXIT

python3 - <<'PY'
import struct, zlib
w, h = 4096, 8192
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
z = zlib.compressobj(9)
data = b''.join(z.compress(b'\0' + struct.pack('>HHH', *[(y * 8) & 0xffff] * 3) * w)
                for y in range(h)) + z.flush()
open('big.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 16, 2, 0, 0, 0))
                            + chunk(b'IDAT', data) + chunk(b'IEND', b''))
PY

peak_mb() {  # /usr/bin/time -v's report → peak resident set in MB
  awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$1"
}
export MLT_REPOSITORY=$build/mlt/modules MLT_DATA=$build/mlt/data
melt_peak() {  # picture → peak MB of a 5-frame matte mix in melt
  /usr/bin/time -v melt -silent -profile dv_pal color:red out=9 color:blue out=9 -mix 5 \
    -mixer fieldfx.matte "picture=$1" -consumer avformat:out.nut vcodec=rawvideo real_time=0 \
    2>time.txt >/dev/null
  peak_mb time.txt
}
pack_peak() {  # picture → peak MB of pack-wipe
  /usr/bin/time -v "$build/bin/fxhost" pack-wipe "$1" bench_matte -o . -y 2>time.txt
  peak_mb time.txt
}
small=$build/matte/fly.png
printf '| run | %s (MB) | big.png, %s bytes (MB) |\n' "$(basename "$small")" "$(stat -c %s big.png)"
printf '|---|---|---|\n'
printf '| melt, fieldfx.matte | %s | %s |\n' "$(melt_peak "$small")" "$(melt_peak "$work/big.png")"
printf '| fxhost pack-wipe | %s | %s |\n' "$(pack_peak "$small")" "$(pack_peak big.png)"

#!/usr/bin/env bash
# fxhost's media outputs: a container that cannot hold what would be written is
# refused before anything is written; a write that fails says the file and its
# cause (a full disk, the size limit, the muxer's own refusal); -n holds against
# a render to the same name at the same time; nothing is left behind whatever
# ends the process; an output through /dev/stdout at an offset is written as a
# stream; a name bind-mounted on its own is refused before anything is rendered.
#
# usage: media_output.sh FXHOST WORKDIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=media_lib.sh
source "$here/media_lib.sh"
media_start "$1" "$2"

make_clip dv.avi testsrc2 720x576 25 bff "-c:v dvvideo -pix_fmt yuv420p -aspect 4:3" "-c:a pcm_s16le" 1
make_clip ffv1.mkv testsrc2 720x576 25 tff "-c:v ffv1 -level 3 -g 1 -pix_fmt yuv422p" "-c:a pcm_s16le" 1
make_clip dnxhd.mxf testsrc2 1920x1080 25 tff "-c:v dnxhd -b:v 120M -pix_fmt yuv422p -flags +ildct" "-c:a pcm_s16le" 0.4
make_clip imx.mxf testsrc2 720x608 25 tff \
  "-c:v mpeg2video -pix_fmt yuv422p -g 1 -b:v 50M -minrate 50M -maxrate 50M -bufsize 2000000 -flags +ildct+ilme -intra_vlc 1 -qmin 1" \
  "-c:a pcm_s16le" 0.4
ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 0.4 \
  -vf setfield=bff -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le mono.avi
inputs() { ls dv.avi ffv1.mkv dnxhd.mxf imx.mxf mono.avi short.avi 2>/dev/null; }

# refused NAME STATUS MESSAGE OUTPUT COMMAND...: exits STATUS saying MESSAGE, and
# neither OUTPUT nor anything else is left.
refused() {
  local name=$1 want=$2 says=$3 out=$4 status=0
  shift 4
  "$@" >/dev/null 2>err.txt || status=$?
  [ "$status" = "$want" ] && grep -qF -- "$says" err.txt ||
    { cat err.txt >&2; fail "$name: exit status $status, want $want and '$says'"; }
  [ ! -e "$out" ] && [ -z "$(left_behind)" ] && [ "$(ls | grep -cv err.txt)" = "$(inputs | wc -l)" ] ||
    fail "$name: left behind: $(ls)"
  echo "ok: $name"
}

# What the container cannot hold: name, clip, output, arguments, message.
holds=(
  "DNxHD into TS|dnxhd.mxf|out.ts||out.ts: mpegts cannot hold dnxhd video; give -c:v mpeg2video"
  "IMX into DV|imx.mxf|out.dv||out.dv: dv cannot hold mpeg2video video; give -c:v dvvideo"
  "FFV1 into MPEG-PS|ffv1.mkv|out.mpg||out.mpg: mpeg cannot hold ffv1 video; give -c:v mpeg2video"
  "PCM into TS|dv.avi|out.ts|-c:v mpeg2video|out.ts: mpegts cannot hold pcm_s16le audio; give -c:a mp2"
  "PCM 24-bit into DV|dv.avi|out.dv|-c:a pcm_s24le|out.dv: dv cannot hold pcm_s24le audio; give -c:a pcm_s16le"
  "an unknown extension|dv.avi|out.xyz||out.xyz: its name tells no container; give it an extension"
)
for entry in "${holds[@]}"; do
  IFS='|' read -r name clip out args says <<<"$entry"
  # shellcheck disable=SC2086
  refused "$name" 1 "$says" "$out" "$fx" render film "$clip" -o "$out" $args
done
# What it holds is still written.
"$fx" render film dv.avi -o held.ts -c:v mpeg2video -c:a mp2 -q || fail "MPEG-2 and MP2 into TS"
codecs=$(ffprobe -v error -show_entries stream=codec_name -of default=nw=1:nk=1 held.ts | sort -u | tr '\n' ' ')
[ "$codecs" = "mp2 mpeg2video " ] || fail "MPEG-2 and MP2 into TS: $codecs"
rm held.ts
# The muxer's own refusal, in its words: of a packet short of the DV frame's
# size (copied as it is, with a warning), of mono audio in DV.
python3 - <<'PYTHON'
import struct
data = bytearray(open("dv.avi", "rb").read())
def fourth(after):  # frame 3's video chunk, or its entry in the index
    at = data.find(after)
    for _ in range(4):
        at = data.find(b"00dc", at + 1)
    return at
chunk, entry = fourth(b"movi") + 4, fourth(b"idx1") + 12  # where each gives the size
data[chunk:chunk + 4] = data[entry:entry + 4] = struct.pack("<I", 100000)
open("short.avi", "wb").write(data)
PYTHON
refusals=(
  "short.avi|out.mxf|out.mxf: the mxf muxer cannot write it: track 0: frame size does not match index unit size, 100000 != 144000"
  "short.avi|out.dv|out.dv: the dv muxer cannot write it: Unexpected frame size, 100000 != 144000"
  "mono.avi|out.dv|out.dv: the dv muxer cannot write it: Can't initialize DV format! Make sure that you supply"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r clip out says <<<"$entry"
  refused "$clip into ${out#out.}: the muxer's refusal" 1 "$says" "$out" \
    "$fx" render film "$clip" -o "$out" --offset 5f --duration 2f
done

# A full disk and the size limit: the file and the cause, nothing left.
if unshare -rm true 2>/dev/null; then
  mkdir small
  status=0
  unshare -rm bash -c 'mount -t tmpfs -o size=1m tmpfs small && "$0" render film dv.avi -o small/out.mov -q 2>err.txt
                       status=$?; ls -A small >small.txt; exit $status' "$fx" || status=$?
  [ "$status" = 1 ] && grep -qF "small/out.mov: write failed: No space left on device" err.txt ||
    { cat err.txt; fail "full disk: exit status $status"; }
  [ ! -s small.txt ] || fail "full disk: left $(cat small.txt)"
  rm -r small small.txt
  echo "ok: a full disk"
else
  echo "skipped: a full disk (no mount namespace)"
fi
refused "the size limit" 1 "limited.mov: write failed: File too large" limited.mov \
  bash -c 'ulimit -f 1000 && exec "$0" render film dv.avi -o limited.mov -q' "$fx"

# Two renders to one new name at once, each without -y: the first to finish
# writes it, the other is refused and nothing of it is left.
for rule in -n ""; do
  statuses=()
  # shellcheck disable=SC2086
  "$fx" render film dv.avi -o race.mov -q $rule 2>race1.txt &
  first=$!
  # shellcheck disable=SC2086
  "$fx" render film dv.avi -o race.mov -q $rule --set tone=sepia 2>race2.txt &
  second=$!
  for pid in "$first" "$second"; do
    status=0
    wait "$pid" || status=$?
    statuses+=("$status")
  done
  want="race.mov already exists; not overwritten (-n)"
  [ -z "$rule" ] && want="race.mov already exists; give -y to overwrite it"
  [ "$(printf '%s\n' "${statuses[@]}" | sort | tr '\n' ' ')" = "0 1 " ] && grep -qF "$want" race1.txt race2.txt ||
    { cat race1.txt race2.txt; fail "${rule:-neither -y nor -n}: two renders to one name: exit statuses ${statuses[*]}"; }
  [ "$(frames_of race.mov)" = 25 ] && [ -z "$(left_behind)" ] || fail "${rule:-neither}: race.mov damaged, or left behind"
  rm race.mov race1.txt race2.txt
  echo "ok: ${rule:-neither -y nor -n}: two renders to one name, one refused"
done

# SIGKILL mid-render (slowly: Film through qemu-i386) leaves nothing, into a
# media file and into YUV4MPEG2; the next render to the name makes it.
for out in killed.mov killed.y4m; do
  FXHOST_QEMU=1 FXHOST_ENGINE=plugin "$fx" render film dnxhd.mxf -o "$out" -q -y &
  pid=$!
  opened=0
  for _ in $(seq 200); do
    # The writer: fxhost itself, or for YUV4MPEG2 the i386 program it starts.
    for p in $pid $(pgrep -P "$pid" || true); do output_open "$p" && opened=1; done
    [ $opened = 1 ] && break
    sleep 0.05
  done
  [ $opened = 1 ] || fail "$out: no output opened"
  kill -KILL "$pid" $(pgrep -P "$pid" || true)
  wait "$pid" 2>/dev/null || true
  sleep 0.2
  [ "$(ls | grep -cv err.txt)" = "$(inputs | wc -l)" ] || fail "$out: SIGKILL left $(ls)"
  "$fx" render film dv.avi -o "$out" -q -n --offset 5f --duration 2f || fail "$out: the next render"
  [ "$(frames_of "$out")" = 25 ] && [ -z "$(left_behind)" ] || fail "$out: the next render: left behind"
  rm "$out"
  echo "ok: $out: SIGKILL mid-render leaves nothing"
done

# Standard output through a link, at an offset or appending: a stream the
# container's readers take (Matroska without seeking back, QuickTime fragmented).
for pair in mkv:ffv1.mkv mov:dv.avi; do
  ext=${pair%%:*} clip=${pair#*:}
  ln -s /dev/stdout "link.$ext"
  { printf 'head'; "$fx" render film "$clip" -o "link.$ext" -q -y --offset 20f --duration 2f; } >"offset.$ext" || fail "$ext at an offset: render"
  printf 'head' >"append.$ext"
  "$fx" render film "$clip" -o "link.$ext" -q -y --offset 20f --duration 2f >>"append.$ext" || fail "$ext appended: render"
  for how in offset append; do
    tail -c +5 "$how.$ext" >"stream.$ext"
    [ "$(frames_of "stream.$ext")" = 25 ] && [ -z "$(ffmpeg -v error -i "stream.$ext" -f null - 2>&1)" ] &&
      cmp -s <(packet_hashes "stream.$ext" | head -20) <(packet_hashes "$clip" | head -20) ||
      fail "$ext, $how: $(frames_of "stream.$ext") frames, FFmpeg reports errors or A's packets not copied"
  done
  rm "link.$ext" "offset.$ext" "append.$ext" "stream.$ext"
done
echo "ok: standard output at an offset"

# A name bind-mounted on its own: refused before anything is rendered, the file
# under it untouched.
if unshare -rm true 2>/dev/null; then
  printf 'kept' >under
  : >mounted.mov
  status=0
  unshare -rm bash -c 'mount --bind under mounted.mov && exec "$0" render film dnxhd.mxf -o mounted.mov -y --progress' \
    "$fx" 2>err.txt || status=$?
  [ "$status" = 1 ] && grep -qF "mounted.mov: cannot replace: it is mounted on its own" err.txt &&
    ! grep -q 'frame' err.txt ||
    { cat err.txt; fail "bind mount: exit status $status"; }
  [ "$(cat under)" = kept ] && [ ! -s mounted.mov ] && [ -z "$(left_behind)" ] || fail "bind mount: a file changed"
  rm under mounted.mov
  echo "ok: a bind-mounted output"
else
  echo "skipped: a bind-mounted output (no mount namespace)"
fi
echo "media output: all passed"

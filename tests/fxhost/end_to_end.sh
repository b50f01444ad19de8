#!/usr/bin/env bash
# fxhost with FFmpeg as a real client: FFmpeg makes interlaced 4:2:2 clips, fxhost
# renders a wipe and Film through the real plug-ins, FFmpeg reads the results.
set -euo pipefail
fxhost=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

make_clip() {  # source, field order filter, output
  ffmpeg -v error -f lavfi -i "$1=size=352x288:rate=25" -frames:v 20 -vf "$2" \
    -pix_fmt yuv422p -f yuv4mpegpipe -y "$3"
}
probe() {  # file → "width,height,field_order,frames"
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=width,height,field_order,nb_read_frames -of csv=p=0 "$1"
}
expect() {  # what, got, wanted
  if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', wanted '$3'" >&2; exit 1; fi
  echo "ok: $1"
}

make_clip testsrc2 setfield=tff a.y4m
make_clip smptebars setfield=tff b.y4m
make_clip testsrc2 setfield=bff a_bff.y4m

"$fxhost" render fly a.y4m b.y4m -o wipe.y4m --duration 8f --set direction=reverse -q
expect "wipe: 20 + 20 - 8 frames, size and field order kept" "$(probe wipe.y4m)" "352,288,tt,32"

ffmpeg -v error -i a_bff.y4m -f yuv4mpegpipe - |
  "$fxhost" render film - -o - --set wear=60 --set tone=sepia -q >film.y4m
expect "film through pipes" "$(probe film.y4m)" "352,288,bb,20"

# A progressive clip is refused with a conversion hint, and nothing is left behind.
ffmpeg -v error -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 3 -pix_fmt yuv422p \
  -f yuv4mpegpipe -y progressive.y4m
if "$fxhost" render film progressive.y4m -o refused.y4m -q 2>err.txt; then
  echo "FAIL: progressive clip accepted" >&2; exit 1
fi
grep -q "ffmpeg -i progressive.y4m" err.txt || { cat err.txt >&2; exit 1; }
[ -z "$(ls refused.y4m* 2>/dev/null)" ] || { echo "FAIL: output left behind" >&2; exit 1; }
echo "ok: progressive clip refused"

# A clip cut short fails with the frame named, and leaves no output.
head -c 300000 a.y4m >cut.y4m  # inside the second frame
if "$fxhost" render film cut.y4m -o cut_out.y4m -q 2>err.txt; then
  echo "FAIL: cut clip accepted" >&2; exit 1
fi
grep -q "cut.y4m: frame 1: cut short" err.txt || { cat err.txt >&2; exit 1; }
[ -z "$(ls cut_out.y4m* 2>/dev/null)" ] || { echo "FAIL: output left behind" >&2; exit 1; }
echo "ok: cut clip refused"

"$fxhost" sheet fly a.y4m b.y4m -o sheet.png --count 4
[ "$(head -c 8 sheet.png | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || {
  echo "FAIL: sheet is not a PNG" >&2; exit 1; }
echo "ok: contact sheet"

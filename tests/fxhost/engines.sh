#!/usr/bin/env bash
# The two render engines write the same bytes: every job here runs once with
# --engine plugin (the i386 plug-in) and once with --engine native (the same
# plug-in's operator built into fxhost-native), and the outputs are compared.
# Random cases for the ten plug-ins (frame sizes down to 2 x 2 and with odd field
# widths and heights, both field orders, pixels over the whole 0 to 255 range,
# random spans, parameters and clip rectangles), Film over a long run and over
# fields of another size in the same process (sheets, the demo), packed wipes
# forward and reversed, a media render's span; then which engine runs when, and
# a third party's plug-in, which runs as the plug-in it is on any engine.
#
# usage: engines.sh FXHOST BUILD WORKDIR [SEED]
set -euo pipefail
fx=$1
build=$2
work=$3
RANDOM=${4:-29}
rm -rf "$work"
mkdir -p "$work/packed"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# A clip of random pixels: width, height, frames, field order (t or b), output.
random_clip() {
    python3 - "$@" "$RANDOM" <<'PYTHON'
import random, sys
w, h, frames, order, out, seed = sys.argv[1:]
w, h, frames = int(w), int(h), int(frames)
rng = random.Random(int(seed))
with open(out, 'wb') as f:
    f.write(b'YUV4MPEG2 W%d H%d F25:1 I%s A1:1 C422\n' % (w, h, order.encode()))
    for _ in range(frames):
        f.write(b'FRAME\n' + rng.randbytes(w * h * 2))
PYTHON
}

# Runs fxhost's arguments on both engines, OUT standing for the output's path,
# and compares the outputs.
both() {  # what, output's extension, arguments...
    local what=$1 ext=$2
    shift 2
    local engine args out
    for engine in plugin native; do
        out=$engine.$ext
        args=()
        for a in "$@"; do args+=("${a//OUT/$out}"); done
        "$fx" --engine $engine "${args[@]}" -y 2>err_$engine.txt ||
            { cat err_$engine.txt >&2; fail "$what: the $engine engine failed"; }
    done
    cmp -s plugin.$ext native.$ext || fail "$what: the engines' outputs differ"
    rm -f plugin.$ext native.$ext
}

pick() {  # one of the words
    local words=("$@")
    echo "${words[RANDOM % ${#words[@]}]}"
}

sizes=("2 2" "2 4" "6 6" "10 2" "34 22" "18 30" "350 286" "352 288" "130 98")
params_for() {  # plug-in → random --set options, in range
    case $1 in
    swap1 | bouncer) ;;
    pcube) echo "--set turn=$(pick up right down left)" ;;
    film)
        echo "--set tone=$(pick colour grey warm sepia deep-sepia) --set wear=$((RANDOM % 101))" \
            "--set spare=$((RANDOM % 101)) --set weave=$((RANDOM % 101))"
        ;;
    *) echo "--set direction=$(pick forward reverse)" ;;
    esac
}

plugins=$("$fx" list --engine plugin | awk '/^fx/ { sub(/^fx[12]_/, "", $1); print $1 }')
[ "$(echo $plugins | wc -w)" -ge 10 ] || fail "fxhost list shows too few plug-ins: $plugins"

# The same list and texts (info names its engine on its last line).
for engine in plugin native; do
    "$fx" --engine $engine list >list_$engine.txt
    for plugin in $plugins; do "$fx" --engine $engine info "$plugin" | sed '$d'; done >info_$engine.txt
done
cmp -s list_plugin.txt list_native.txt || fail "the engines list the plug-ins differently"
cmp -s info_plugin.txt info_native.txt || fail "the engines describe the plug-ins differently"

cases=0
for plugin in $plugins; do
    for round in 1 2 3 4; do
        read -r w h <<<"$(pick "${sizes[@]}")"
        frames=$((2 + RANDOM % 6))
        order=$(pick t b)
        random_clip "$w" "$h" "$frames" "$order" a.y4m
        opts=($(params_for "$plugin"))
        duration=$((1 + RANDOM % frames))
        opts+=(--duration "${duration}f" --offset "$((RANDOM % (frames - duration + 1)))f")
        if [ $((RANDOM % 2)) = 1 ]; then
            x=$((RANDOM % w / 2 * 2)) y=$((RANDOM % h))
            opts+=(--clip "$x,$y,$((1 + RANDOM % (w - x))),$((1 + RANDOM % (h - y)))")
        fi
        clips=(a.y4m)
        if [ "$plugin" != film ]; then
            random_clip "$w" "$h" "$((duration + RANDOM % 3))" "$order" b.y4m
            clips+=(b.y4m)
        fi
        both "$plugin ${w}x$h I$order ${opts[*]}" y4m render "$plugin" "${clips[@]}" -o OUT -q \
            "${opts[@]}"
        cases=$((cases + 1))
    done
done
echo "ok: $cases random renders, the same bytes on both engines"

# Film over a long run (its scratches and hairs come and go, its random numbers
# run on), then sheets and stills, whose fields come in other sizes than the clip's.
random_clip 64 48 400 t long.y4m
both "Film over 400 frames" y4m render film long.y4m -o OUT -q --set wear=100 --set spare=70 \
    --set weave=90
random_clip 130 98 6 b a.y4m
random_clip 130 98 6 b b.y4m
both "Film's sheet of a clip" png sheet film a.y4m -o OUT --count 12 --set wear=80
both "Film's sheet of the test pictures" png sheet film -o OUT --set weave=100
both "pcube's frame" png frame pcube a.y4m b.y4m --duration 6f --at 2f -o OUT --set turn=left
# The demo: in one process every plug-in renders a clip, then a sheet of fields
# of another size (Film's state meets the new size), then a media render.
for engine in plugin native; do
    "$fx" --engine $engine demo -o demo_$engine >/dev/null 2>&1 || fail "the $engine engine's demo"
done
files=$(cd demo_plugin && ls)
[ "$files" = "$(cd demo_native && ls)" ] || fail "the demos made different files"
for f in $(grep -E '\.(y4m|png|avi)$' <<<"$files"); do
    cmp -s "demo_plugin/$f" "demo_native/$f" || fail "demo: $f differs"
done
grep -q "^Rendered by the native engine\.$" demo_native/summary.md || fail "the demo names no engine"
rm -rf demo_plugin demo_native
echo "ok: Film over a long run, sheets, stills and the demo"

# Packed wipes: a picture of random levels and a built-in grid, each way round.
python3 - <<'PYTHON'
import random
rng = random.Random(29)
with open('noise.pgm', 'wb') as f:
    f.write(b'P5 97 61 65535\n' + rng.randbytes(97 * 61 * 2))
PYTHON
for engine in plugin native; do
    mkdir -p packed_$engine
    "$fx" --engine $engine pack-wipe noise.pgm noise -o packed_$engine 2>/dev/null
done
cmp -s packed_plugin/fx2_noise.so packed_native/fx2_noise.so || fail "pack-wipe: the engines differ"
mv packed_native/fx2_noise.so packed/
"$fx" pack-wipe "$build/matte/polar.pgm" polar_again -o packed 2>/dev/null
for wipe in noise polar_again; do
    for direction in forward reverse; do
        random_clip 350 286 5 t a.y4m
        random_clip 350 286 5 t b.y4m
        both "packed $wipe $direction" y4m render "$wipe" a.y4m b.y4m -o OUT -q --plugins packed \
            --duration 5f --set direction=$direction
    done
done
for engine in plugin native; do
    "$fx" --engine $engine info noise --plugins packed | sed '$d' >info_$engine.txt
done
cmp -s info_plugin.txt info_native.txt || fail "the packed wipe's info differs: $(cat info_native.txt)"
echo "ok: packed wipes forward and reversed, and their texts"

# A media render: only the span goes to the engine.
ffmpeg -v error -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 30 \
    -vf setfield=tff,format=yuv422p -c:v ffv1 -g 1 -y a.mkv
ffmpeg -v error -f lavfi -i smptebars=size=352x288:rate=25 -frames:v 30 \
    -vf setfield=tff,format=yuv422p -c:v ffv1 -g 1 -y b.mkv
for engine in plugin native; do
    "$fx" --engine $engine render swirl2 a.mkv b.mkv -o $engine.mkv --duration 12f -q
    ffmpeg -v error -i $engine.mkv -f framemd5 $engine.md5
done
cmp -s plugin.md5 native.md5 || fail "the media render's frames differ"
echo "ok: a media render's span"

# Which engine runs: named in the summary, info and the demo.
random_clip 34 22 4 t a.y4m
random_clip 34 22 4 t b.y4m
summary() { "$@" render fly a.y4m b.y4m -o out.y4m --duration 4f -y 2>&1 | tail -1; }
summary "$fx" --engine native | grep '; engine native$' >/dev/null || fail "no native engine in the summary"
summary "$fx" --engine plugin | grep '; engine plugin (i386' >/dev/null || fail "no plug-in in the summary"
FXHOST_QEMU=1 summary "$fx" | grep '; engine native$' >/dev/null || fail "emulated: auto is not native"
FXHOST_QEMU=1 FXHOST_ENGINE=plugin summary "$fx" |
    grep -q '; engine plugin (i386 through qemu-i386)$' || fail "FXHOST_ENGINE=plugin ignored"
if "$build/bin/fxhost-i386" --version >/dev/null 2>&1; then
    FXHOST_QEMU=0 summary "$fx" | grep '; engine plugin (i386)$' >/dev/null ||
        fail "auto where i386 runs natively is not the plug-in"
fi
"$fx" info film --engine native | grep -x '  engine: native' >/dev/null || fail "info names no engine"
echo "ok: the summary and info name the engine"

# A third party's plug-in runs as the plug-in it is, also where auto would pick
# native and under --engine native (with a note); a bad engine name is a usage
# error.
cp "$build/testplugins/fx2_failopen.so" packed/
FXHOST_QEMU=1 "$fx" info failopen --plugins packed | grep '  engine: plugin' >/dev/null ||
    fail "a third party's plug-in is not run as a plug-in"
FXHOST_QEMU=1 "$fx" list --plugins packed | grep '^fx2_failopen' >/dev/null || fail "list without it"
"$fx" --engine native info failopen --plugins packed 2>err.txt | grep '  engine: plugin' >/dev/null &&
    grep -q "fx2_failopen.so is not one of fieldfx's own plug-ins" err.txt ||
    fail "--engine native on a third party's plug-in: $(cat err.txt)"
status=0
"$fx" --engine fast list 2>err.txt || status=$?
[ $status = 2 ] && grep -q "engine is plugin, native or auto" err.txt || fail "--engine fast: $status"
status=0
FXHOST_ENGINE=fast "$fx" list >/dev/null 2>err.txt || status=$?
[ $status = 2 ] || fail "FXHOST_ENGINE=fast: exit $status"
echo "ok: a third party's plug-in runs as a plug-in on any engine; engine names checked"

# A machine that runs no i386 program at all (qemu-i386 not installed): fxhost's
# own plug-ins, help, the version and pack-wipe all work; a third party's
# plug-in is refused with what to install.
none() { env PATH=/nonexistent FXHOST_QEMU=1 "$fx" "$@"; }
none render fly a.y4m b.y4m -o none.y4m --duration 4f -q -y && cmp -s none.y4m out.y4m ||
    fail "no i386: render"
[ "$(none --version)" = "fxhost 1.0" ] && none --help | grep '^  render' >/dev/null || fail "no i386: help"
none pack-wipe noise.pgm noise_too -o packed 2>/dev/null && [ -s packed/fx2_noise_too.so ] ||
    fail "no i386: pack-wipe"
status=0
none info failopen --plugins packed 2>err.txt || status=$?
[ $status = 127 ] && grep -q "install qemu-user" err.txt || fail "no i386, a third party's: $status"
echo "ok: without i386 support or qemu-i386, fxhost's own plug-ins run natively"

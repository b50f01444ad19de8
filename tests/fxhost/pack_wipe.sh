#!/usr/bin/env bash
# fxhost pack-wipe end to end: every built-in grid (gridgen's pictures) packed into
# a plug-in that renders as its wipe does, byte for byte, forward and reversed, at
# frame sizes whose fields have odd widths and heights; the packed plug-ins listed
# and described; pictures of other sizes, depths and formats; and every refusal
# with its message, a non-zero exit and nothing left behind.
#
# usage: pack_wipe.sh FXHOST BUILD WORKDIR (FXHOST_QEMU=1 for the emulated run)
set -euo pipefail
fx=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work/packed"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_error() {  # what, status wanted, message wanted, command...
    local what=$1 status=$2 wanted=$3 got=0
    shift 3
    "$@" >/dev/null 2>err.txt </dev/null || got=$?
    [ "$got" = "$status" ] || { cat err.txt >&2; fail "$what: exit $got, not $status"; }
    grep -qF -- "$wanted" err.txt || { cat err.txt >&2; fail "$what: no '$wanted'"; }
    echo "ok: $what"
}
# The folder holds exactly these files (no temporary, nothing half-written).
expect_files() {  # folder, files...
    local dir=$1
    shift
    local got wanted
    got=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
    wanted=$( ([ $# = 0 ] || printf '%s\n' "$@") | sort | tr '\n' ' ')
    [ "$got" = "$wanted" ] || fail "$dir holds '$got', not '$wanted'"
}
# The luma planes of two 4:2:2 clips of the same header and size.
same_luma() {
    python3 - "$1" "$2" <<'PYTHON'
import re, sys
def planes(path):
    data = open(path, 'rb').read()
    header, rest = data.split(b'\n', 1)
    w = int(re.search(rb' W(\d+)', header).group(1)); h = int(re.search(rb' H(\d+)', header).group(1))
    frames = []
    while rest:
        line, rest = rest.split(b'\n', 1)
        frames.append(rest[:w * h]); rest = rest[w * h * 2:]
    return frames
sys.exit(0 if planes(sys.argv[1]) == planes(sys.argv[2]) else 1)
PYTHON
}

wipes=$(cd "$build/matte" && ls *.pgm | sed 's/\.pgm$//')
[ "$(echo $wipes | wc -w)" -ge 7 ] || fail "gridgen's pictures are missing in $build/matte"

# Fields of 45 and 177 pixel pairs, 31 and 145 lines; top and bottom field first.
for clip in 90x62:tff 354x290:bff; do
    size=${clip%:*}
    for source in a:testsrc2 b:smptebars; do
        ffmpeg -v error -f lavfi -i "${source#*:}=size=$size:rate=25" -frames:v 5 \
            -vf "setfield=${clip#*:}" -pix_fmt yuv422p -f yuv4mpegpipe -y "${source%%:*}$size.y4m"
    done
done

# Every built-in grid, packed, renders as its wipe. Swap1 is the one pre-filled
# wipe: a packed wipe is a decoded one, the same in luma everywhere and in chroma
# but for the pixel pairs the pre-filled variant leaves half written, and Swap1
# runs forward only.
for w in $wipes; do
    "$fx" pack-wipe "$build/matte/$w.pgm" "p_$w" -o packed 2>note.txt
    grep -qF "packed/fx2_p_$w.so: packed from" note.txt || fail "$w: no note: $(cat note.txt)"
    for size in 90x62 354x290; do
        for direction in forward reverse; do
            [ "$w" = swap1 ] && [ "$direction" = reverse ] && continue
            set_direction=(--set "direction=$direction")
            [ "$w" = swap1 ] && set_direction=()
            "$fx" render "$w" "a$size.y4m" "b$size.y4m" --duration 4f -q -y -o builtin.y4m \
                "${set_direction[@]}"
            "$fx" render "p_$w" "a$size.y4m" "b$size.y4m" --duration 4f -q -y -o packed.y4m \
                --plugins packed --set "direction=$direction"
            if [ "$w" = swap1 ]; then
                same_luma builtin.y4m packed.y4m || fail "$w $size: the luma differs"
            else
                cmp -s builtin.y4m packed.y4m || fail "$w $size $direction: the renders differ"
            fi
        done
    done
    # gridgen's 16-bit PNG of the grid, where there is one, packs to the same plug-in.
    if [ -f "$build/matte/$w.png" ]; then
        "$fx" pack-wipe "$build/matte/$w.png" "q_$w" -o . --ident same --description same 2>/dev/null
        "$fx" pack-wipe "$build/matte/$w.pgm" "r_$w" -o . --ident same --description same 2>/dev/null
        cmp -s "fx2_q_$w.so" "fx2_r_$w.so" || fail "$w: the PNG and the PGM pack differently"
        rm "fx2_q_$w.so" "fx2_r_$w.so"
    fi
    echo "ok: $w packed renders as the built-in wipe"
done
[ "$(stat -c %a "packed/fx2_p_fly.so")" = 755 ] || fail "the plug-in's mode is not 755"
# From a pipe: the same plug-in as from the file, given the same texts.
"$fx" pack-wipe - piped -o . --ident same --description same <"$build/matte/fly.pgm" 2>note.txt ||
    fail "from a pipe: $(cat note.txt)"
grep -qF "fx2_piped.so: packed from standard input" note.txt || fail "pipe note: $(cat note.txt)"
"$fx" pack-wipe "$build/matte/fly.pgm" filed -o . --ident same --description same 2>/dev/null
cmp -s fx2_piped.so fx2_filed.so || fail "a piped picture packs differently"
# A named pipe (the shell's <(...)) as the picture, PNG read as it comes.
"$fx" pack-wipe <(cat "$build/matte/fly.png") named -o . --ident same --description same 2>/dev/null ||
    fail "a named pipe as the picture"
cmp -s fx2_named.so fx2_filed.so || fail "a picture from a named pipe packs differently"
rm fx2_piped.so fx2_filed.so fx2_named.so

# Listed and described like the other wipes, with their own texts.
"$fx" list --plugins packed >list.txt
[ "$(grep -c 'transition  direction=forward  forward, reverse' list.txt)" = "$(echo $wipes | wc -w)" ] ||
    fail "list: $(cat list.txt)"
"$fx" info p_fly --plugins packed >info.txt
for text in "fx2_p_fly: transition (two inputs)" 'version: $Id: p_fly packed from fly.pgm $' \
    "A wipe packed from the picture fly.pgm" "direction (Direction) = forward, one of: forward, reverse"; do
    grep -qF -- "$text" info.txt || fail "info: no '$text': $(cat info.txt)"
done
echo "ok: list and info"

# Pictures of other sizes, depths and formats: a 16-bit ramp of another aspect as
# PGM and as PNG packs to the same plug-in, and renders.
python3 - <<'PYTHON'
w, h = 400, 90
rows = []
for y in range(h):
    rows.append(b''.join(((x * 65535 // (w - 1) + y * 7) % 65536).to_bytes(2, 'big') for x in range(w)))
open('ramp16.pgm', 'wb').write(b'P5 %d %d 65535\n' % (w, h) + b''.join(rows))
PYTHON
ffmpeg -v error -i ramp16.pgm -pix_fmt gray16be -y ramp16.png
[ "$(od -An -tu1 -j24 -N1 ramp16.png | tr -d ' ')" = 16 ] || fail "ffmpeg did not write a 16-bit PNG"
"$fx" pack-wipe ramp16.pgm ramp_pgm -o packed --ident ramp --description "A ramp." 2>note.txt
grep -qF "(400 x 90, 16-bit; across area-averaged 400 to 285, down interpolated linearly 90 to 228)" note.txt ||
    fail "note: $(cat note.txt)"
"$fx" pack-wipe ramp16.png ramp_png -o packed --ident ramp --description "A ramp." 2>/dev/null
cmp -s packed/fx2_ramp_pgm.so packed/fx2_ramp_png.so || fail "16-bit PGM and PNG pack differently"
for direction in forward reverse; do
    "$fx" render ramp_png a90x62.y4m b90x62.y4m --duration 4f -q -y -o "ramp_$direction.y4m" \
        --plugins packed --set direction=$direction
done
"$fx" render fly a90x62.y4m b90x62.y4m --duration 4f -q -y -o fly.y4m
[ "$(stat -c %s ramp_forward.y4m)" = "$(stat -c %s fly.y4m)" ] || fail "the ramp's render has another size"
! cmp -s ramp_forward.y4m ramp_reverse.y4m || fail "the ramp renders alike in both directions"
"$fx" info ramp_png --plugins packed | grep -qF "version: ramp" || fail "info: no ident 'ramp'"
echo "ok: 16-bit PGM and PNG of another aspect"

# Refusals: a message, a non-zero exit, nothing left behind.
mkdir out
cp "$build/matte/fly.pgm" fly.pgm
head -c 1000 fly.pgm >truncated.pgm
ffmpeg -v error -f lavfi -i testsrc2=size=64x48 -frames:v 1 -y colour.png
expect_error "missing picture" 1 "missing.pgm" "$fx" pack-wipe missing.pgm x -o out
expect_error "truncated picture" 1 "truncated.pgm" "$fx" pack-wipe truncated.pgm x -o out
expect_error "colour picture" 1 "colour.png" "$fx" pack-wipe colour.png x -o out
mkfifo fifo.pgm
head -c 40 "$build/matte/fly.png" >cut.png
expect_error "picture cut short" 1 "cut.png: truncated: cut short before its first row" \
    "$fx" pack-wipe cut.png x -o out
expect_error "device as the picture" 1 "/dev/zero: is a device, not a picture file" \
    "$fx" pack-wipe /dev/zero x -o out
expect_error "missing folder" 1 "nowhere: cannot use the folder" "$fx" pack-wipe fly.pgm x -o out/nowhere
expect_error "folder that is a file" 1 "fly.pgm: not a folder" "$fx" pack-wipe fly.pgm x -o fly.pgm
# Usage errors (2), found before anything is read: the named pipe is never opened.
expect_error "upper-case name" 2 "lower-case letters, digits and '_'" "$fx" pack-wipe fifo.pgm Fly2 -o out
expect_error "name with a slash" 2 "cannot name a plug-in" "$fx" pack-wipe fifo.pgm ../x -o out
expect_error "built-in name" 2 "built-in plug-in (fx2_swirl2)" "$fx" pack-wipe fifo.pgm swirl2 -o out
expect_error "ident too long" 2 "too long" "$fx" pack-wipe fifo.pgm x -o out --ident "$(printf '%300s' x)"
expect_error "description with a line break" 2 "has a control character" \
    "$fx" pack-wipe fifo.pgm x -o out --description "$(printf 'two\nlines')"
expect_error "empty folder" 2 "-o needs a value (PATH), not ''; leave -o out for the current folder" \
    "$fx" pack-wipe fifo.pgm x -o ''
expect_error "empty ident" 2 "--ident needs a value (TEXT), not ''" "$fx" pack-wipe fifo.pgm x --ident=
expect_error "standard output" 2 "pack-wipe writes a plug-in into a folder" "$fx" pack-wipe fifo.pgm x -o -
expect_error "empty picture" 2 "pack-wipe needs a picture" "$fx" pack-wipe '' x -o out
expect_error "one word" 2 "pack-wipe takes a picture and a name" "$fx" pack-wipe fly.pgm
expect_error "option of another command" 2 "render does not take --ident" \
    "$fx" render fly a90x62.y4m b90x62.y4m -o x.y4m --ident x
if [ "$(id -u)" != 0 ]; then
    mkdir locked && chmod 555 locked
    expect_error "folder not writable" 1 "cannot create" "$fx" pack-wipe fly.pgm x -o locked
    expect_files locked
fi
expect_files out
echo old >out/fx2_x.so
expect_error "existing plug-in" 1 "give -y to overwrite it" "$fx" pack-wipe fly.pgm x -o out
expect_error "existing plug-in, -n" 1 "not overwritten (-n)" "$fx" pack-wipe fly.pgm x -o out -n
[ "$(cat out/fx2_x.so)" = old ] || fail "the existing plug-in was changed"
"$fx" pack-wipe fly.pgm x -o out -y 2>/dev/null
"$fx" info x --plugins out | grep -qF 'packed from fly.pgm' || fail "-y did not replace the plug-in"
expect_files out fx2_x.so
echo "ok: refusals"

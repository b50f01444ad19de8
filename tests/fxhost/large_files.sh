#!/usr/bin/env bash
# Clips over 2 GiB, in and out. The input is a sparse 1080i clip a little over
# 2 GiB: header and FRAME lines written, the all-zero picture data left as holes,
# so it costs almost no disk. First with only its first and last FRAME lines
# (fxhost must open it and stop at frame 1), then complete: rendered from the file
# into a pipe that only counts, and from a pipe into a file, whose 2 GiB are the
# one real cost (checked against the free space first, removed at the end).
set -euo pipefail
fxhost=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
trap 'rm -f "$work/big.y4m" "$work/out.y4m"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
expect() {  # what, got, wanted
    [ "$2" = "$3" ] || fail "$1: got '$2', wanted '$3'"
    echo "ok: $1"
}

width=1920
height=1080
header="YUV4MPEG2 W$width H$height F25:1 It A1:1 C422"
record=$((6 + width * height * 2))  # "FRAME\n" and the planes
frames=520                         # 520 x 4147206 bytes: just over 2 GiB
header_bytes=$((${#header} + 1))
size=$((header_bytes + frames * record))
[ "$size" -gt $((1 << 31)) ] || fail "the test clip is not over 2 GiB"

# Room for the output file (the input is sparse), with 1 GiB to spare.
free=$(df -P -B1 . | awk 'NR == 2 { print $4 }')
if [ "$free" -lt $((size + (1 << 30) * 2)) ]; then
    echo "skipped: $((free >> 20)) MiB free in $work, the test needs $(((size >> 20) + 2048))"
    exit 77
fi

frame_line() {  # writes the FRAME line of frame $1 into big.y4m
    printf 'FRAME\n' | dd of=big.y4m bs=6 count=1 seek=$((header_bytes + $1 * record)) \
        oflag=seek_bytes conv=notrunc status=none
}

# Clip B: two frames of mid grey, so that its last frame is told from A's zeros.
{
    echo "$header"
    for i in 1 2; do
        printf 'FRAME\n'
        head -c $((record - 6)) /dev/zero | tr '\0' '\200'
    done
} >b.y4m

echo "$header" >big.y4m
frame_line 0
frame_line $((frames - 1))
truncate -s "$size" big.y4m
expect "sparse clip size" "$(stat -c %s big.y4m)" "$size"

# Opened, frame 0 read; frame 1 starts in the hole.
if "$fxhost" render film big.y4m -o - -q >/dev/null 2>err.txt; then
    fail "a clip with a hole was rendered"
fi
grep -q "big.y4m: frame 1: expected a FRAME line" err.txt || { cat err.txt >&2; fail "wrong error"; }
echo "ok: clip over 2 GiB opens and stops at the first bad frame"

for ((i = 1; i < frames - 1; ++i)); do
    frame_line $i
done

# A one-frame transition at the end of A: the output is A's first frames 519, the
# transition frame, and B's last frame, so 521 records after fxhost's header.
out_records=$((frames + 1))

count() {  # standard input -> the header line's length and the bytes after it
    local line
    IFS= read -r line
    echo "$((${#line} + 1)) $(wc -c)"
}
read -r got_header got_rest < <("$fxhost" render fly big.y4m b.y4m -o - -q --duration 1f | count)
expect "from a file over 2 GiB into a pipe: bytes after the header" "$got_rest" \
    $((out_records * record))

cat big.y4m | "$fxhost" render fly - b.y4m -o out.y4m -q --duration 1f
expect "from a pipe into a file over 2 GiB: size" "$(stat -c %s out.y4m)" \
    $((got_header + out_records * record))
cmp <(tail -c "$record" out.y4m) <(tail -c "$record" b.y4m) ||
    fail "the output's last frame is not B's last frame"
echo "ok: the output file ends with B's last frame"

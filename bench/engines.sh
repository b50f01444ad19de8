#!/usr/bin/env bash
# usage: bench/engines.sh [FXHOST [WORKDIR]]   (FXHOST default build/bin/fxhost)
#
# fxhost's two render engines where i386 programs are emulated (FXHOST_QEMU=1,
# as on a machine whose kernel cannot run them): the plug-in engine (the i386
# plug-in through qemu-i386) and the native engine (fxhost-native), which auto
# takes there.
#
# 1. Film over 100 frames of 1080i and 250 frames of 576i, fxhost on one core
#    (taskset), its output piped on: frames per second of each engine.
# 2. Every transition end to end on the native engine, as bench/endtoend.sh runs
#    them (720x576: a 9 s transition of 10 s clips; 1920x1080: 4 s of 5 s clips),
#    against the I/O floor: reading both clips and piping out as many bytes as
#    the output has, with no rendering. fly also on the emulated plug-in.
#
# Each command runs five times; the tables give the median wall time. The clips
# go into WORKDIR (default: a temporary folder, removed at the end); clips already
# there of the right size are used as they are.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
for tool in "${1:-$root/build/bin/fxhost}" /usr/bin/time ffmpeg taskset python3; do
  command -v "$tool" >/dev/null || { echo "engines: needs $tool" >&2; exit 1; }
done
fx=$(realpath "${1:-$root/build/bin/fxhost}")
work=${2:-$(mktemp -d)}
[ -n "${2:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work" && cd "$work" && work=$PWD
export FXHOST_QEMU=1
core=$(($(nproc) - 1))

clip() {  # name, size, seconds, filter before interlacing
  local file=$1_$2.y4m
  if [ ! -s "$file" ] || [ "$(head -1 "$file" | grep -c "W${2%x*} H${2#*x} ")" = 0 ]; then
    ffmpeg -v error -f lavfi -i "testsrc2=size=$2:rate=50:duration=$3" \
      -vf "$4interlace=scan=tff,format=yuv422p" -f yuv4mpegpipe -y "$file"
  fi
}

# The median wall time of five runs of a shell command.
wall() {
  local runs=()
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f '%e' -o one.txt sh -c "$1"
    runs+=("$(cat one.txt)")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p
}

# The I/O floor: B read (by cat) while A is piped on in blocks of 4 MiB through
# a pipe of a megabyte, as fxhost makes its own.
cat >floor.py <<'PYTHON'
import fcntl, os, sys
fcntl.fcntl(1, 1031, 1 << 20)  # F_SETPIPE_SZ
block = memoryview(bytearray(1 << 22))
with open(sys.argv[1], 'rb', buffering=0) as f:
    while n := f.readinto(block):
        done = 0
        while done < n:
            done += os.write(1, block[done:n])
PYTHON

echo "Film, fxhost on one core (core $core), FXHOST_QEMU=1:"
echo
echo "| frames | plug-in engine (s) | fps | native engine (s) | fps | native / plug-in |"
echo "|---|---|---|---|---|---|"
for shape in 1920x1080:4 720x576:10; do
  size=${shape%:*} seconds=${shape#*:}
  clip film "$size" "$seconds" ""
  frames=$((seconds * 25))
  run() { echo "taskset -c $core $fx render film film_$size.y4m -o - -q --engine $1 --duration ${frames}f --set wear=60 | cat >/dev/null"; }
  plugin=$(wall "$(run plugin)")
  native=$(wall "$(run native)")
  awk -v s="$size" -v n="$frames" -v p="$plugin" -v q="$native" 'BEGIN {
    printf "| %d of %s | %.2f | %.0f | %.2f | %.0f | %.1fx |\n", n, s, p, n / p, q, n / q, p / q }'
done

echo
echo "Transitions end to end, FXHOST_QEMU=1 (auto: the native engine), against the I/O floor:"
echo
echo "| frame | transition | fxhost (s) | I/O floor (s) | fxhost / floor |"
echo "|---|---|---|---|---|"
plugins=$("$fx" list | awk '/^fx2_/ && /transition/ { sub(/^fx2_/, "", $1); print $1 }')
for shape in 720x576:10 1920x1080:5; do
  size=${shape%:*} seconds=${shape#*:}
  clip a "$size" "$seconds" ""
  clip b "$size" "$seconds" "negate,"
  a=a_$size.y4m b=b_$size.y4m
  # The output is as long as A (the transition ends where B has a second left).
  floor=$(wall "cat $b >/dev/null & python3 $work/floor.py $a | cat >/dev/null; wait")
  for plugin in $plugins emulated-fly; do
    if [ "$plugin" = emulated-fly ]; then
      [ "$size" = 720x576 ] || continue
      t=$(wall "$fx render fly $a $b -o - --duration $((seconds - 1)) --offset 1 -q --engine plugin | cat >/dev/null")
    else
      t=$(wall "$fx render $plugin $a $b -o - --duration $((seconds - 1)) --offset 1 -q | cat >/dev/null")
    fi
    awk -v s="$size" -v p="$plugin" -v t="$t" -v f="$floor" 'BEGIN {
      printf "| %s | %s | %.2f | %.2f | %.2f |\n", s, p, t, f, (f > 0 ? t / f : 0) }'
  done
done

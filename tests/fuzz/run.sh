#!/usr/bin/env bash
# usage: tests/fuzz/run.sh [SECONDS]   (default 60)
#
# Builds fxhost's parser fuzzer natively with clang (libFuzzer, AddressSanitizer
# and UBSan) into build-fuzz/ and runs it for SECONDS, starting from a few good
# header lines and times. A crash leaves its input in build-fuzz/ and fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$root/build-fuzz
command -v clang++ >/dev/null || { echo "fuzz: needs clang++ (apt-get install clang)" >&2; exit 1; }
mkdir -p "$out/corpus"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root" "$root/tests/fuzz/fxhostParsersFuzz.cpp" "$root/fxhost/y4m.cpp" \
  "$root/fxhost/timeline.cpp" -o "$out/fxhost_parsers_fuzz"
printf '\0YUV4MPEG2 W720 H576 F25:1 It A16:15 C422 XCOLORRANGE=LIMITED' >"$out/corpus/header"
printf '\1YUV4MPEG2 W1920 H1080 F50:1 Ip C420jpeg' >"$out/corpus/hint"
printf '\2%s' 01:02:03.5 >"$out/corpus/clock"
printf '\2%s' 12f >"$out/corpus/frames"
cd "$out"
./fxhost_parsers_fuzz -max_total_time="${1:-60}" -max_len=512 corpus

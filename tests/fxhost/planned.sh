#!/usr/bin/env bash
# A media test script run with fxhost's every render into a media file first
# planned: the plan (--plan=json) must say the frames the render then copies,
# renders and re-encodes, as its summary line counts them, and a render that the
# plan refuses must fail too.
#
# usage: planned.sh FXHOST SCRIPT WORKDIR [ARGS...]
# The script gets a fxhost beside the real one's programs that plans each render
# before it runs it (the same file, run with $FXHOST_PLANNED set to the real one).
set -uo pipefail
if [ -z "${FXHOST_PLANNED:-}" ]; then
  set -e
  real=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  script=$2 work=$3
  shift 3
  bin=$work.bin
  rm -rf "$bin"
  mkdir -p "$bin"
  for f in "$(dirname "$real")"/*; do ln -s "$f" "$bin/$(basename "$f")"; done
  rm "$bin/fxhost"
  cp "${BASH_SOURCE[0]}" "$bin/fxhost"
  FXHOST_PLANNED=$real exec "$script" "$bin/fxhost" "$work" "$@"
fi
real=$FXHOST_PLANNED
# Only renders into a media file from clips it may read twice.
out="" prev="" quiet=0 plain=0
for a in "$@"; do
  case $prev in -o | --output) out=$a ;; esac
  case $a in
    -q | --quiet) quiet=1 ;;
    --output=*) out=${a#--output=} ;;
    --plan* | --progress | --help | -h | --input-fd* | - | /dev/* | /proc/*) plain=1 ;;
  esac
  [ -p "$a" ] && plain=1
  prev=$a
done
case $out in "" | - | *.y4m | /dev/* | /proc/*) plain=1 ;; esac
# A render through qemu-i386 is the signal tests' slow one, which they signal by
# its process id: run as it is.
[ -z "${FXHOST_QEMU:-}" ] || plain=1
if [ "${1:-}" != render ] || [ $plain = 1 ]; then exec "$real" "$@"; fi
planned=$(mktemp) said=$(mktemp)
trap 'rm -f "$planned" "$said"' EXIT
plan_status=0
"$real" render --plan=json "${@:2}" >"$planned" 2>/dev/null || plan_status=$?
args=()
for a in "$@"; do case $a in -q | --quiet) ;; *) args+=("$a") ;; esac; done
"$real" "${args[@]}" 2>"$said" &
child=$!
trap 'kill -TERM $child 2>/dev/null' TERM INT
status=0
wait $child || status=$?
while kill -0 $child 2>/dev/null; do wait $child || status=$?; done
summary=$(grep -E '^fxhost: [0-9]+ frames? in .* real time' "$said" | tail -n 1)
if [ $quiet = 1 ]; then grep -vxF -- "$summary" "$said" >&2 || true; else cat "$said" >&2; fi
if [ $status = 0 ]; then
  [ $plan_status = 0 ] || { echo "planned.sh: the render succeeded, its plan failed: $*" >&2; exit 1; }
  count() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['frames'][sys.argv[2]])" "$planned" "$1"; }
  copied=$(echo "$summary" | sed -n 's/.*; copied \([0-9]*\), rendered.*/\1/p')
  rendered=$(echo "$summary" | sed -n 's/.*, rendered \([0-9]*\) frame.*/\1/p')
  encoded=$(echo "$summary" | sed -n 's/.* (\([0-9]*\) more re-encoded).*/\1/p')
  want="$(count copied) $(count rendered) $(count encoded)"
  got="$copied $rendered ${encoded:-0}"
  [ "$want" = "$got" ] || { echo "planned.sh: planned $want (copied, rendered, re-encoded), rendered $got: $*" >&2; exit 1; }
fi
# A plan that succeeds may still meet a failure only the render sees (a read that
# fails, a damaged packet in the span, a full disk).
exit $status

# The media benches' start, sourced by them: bench_start NAME ROOT [--cores N]
# [FXHOST [WORKDIR]] prints the calling script's usage for -h or --help; else sets cores (--cores N, or CORES=N), pin (taskset on the first
# N cores, empty without), fx (FXHOST by its full path, default ROOT/build/bin/fxhost)
# and enters WORKDIR (default: a temporary folder, removed at the end).
# shellcheck shell=bash
bench_start() {
  local name=$1 root=$2
  shift 2
  case ${1:-} in -h | --help)
    sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
    ;;
  esac
  cores=${CORES:-}
  if [ "${1:-}" = --cores ]; then
    cores=$2
    shift 2
  fi
  pin=()
  if [ -n "$cores" ]; then
    [[ $cores =~ ^[1-9][0-9]*$ ]] || { echo "$name: --cores takes a count of cores" >&2; exit 1; }
    pin=(taskset -c "0-$((cores - 1))")
  fi
  fx=${1:-$root/build/bin/fxhost}
  command -v ffmpeg >/dev/null || { echo "$name: needs ffmpeg" >&2; exit 1; }
  [ -x "$fx" ] || { echo "$name: no $fx (build first, or give the fxhost to run)" >&2; exit 1; }
  [ -x /usr/bin/time ] || { echo "$name: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
  fx=$(cd "$(dirname "$fx")" && pwd)/$(basename "$fx")
  if [ -n "${2:-}" ]; then
    work=$2
    mkdir -p "$work"
  else
    work=$(mktemp -d)
    # shellcheck disable=SC2064
    trap "rm -rf '$work'" EXIT
  fi
  cd "$work" || exit 1
}

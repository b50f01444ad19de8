#!/usr/bin/env bash
# Installs what the build needs when it is missing (Debian 12, as root or with
# sudo), then configures and builds into build/ (or $FIELDFX_BUILD): the targets
# named on the command line (tools/main.sh: "deliverables", what the demo and the
# installed tree need), or everything, tests and benchmarks included.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FIELDFX_BUILD:-$root/build}

# qemu-user: i386 programs run through qemu-i386 where the kernel cannot run them,
# and the tests run fxhost through it on every machine. time: /usr/bin/time measures
# fxhost's peak memory in the tests and bench/fxhost_memory.sh. frei0r-plugins-dev
# (the frei0r header) and melt: the frei0r plug-ins and their tests in a real host.
# libmlt-dev and pkg-config: the MLT module (tested in melt). libxml2-utils (xmllint)
# and qtdeclarative5-dev-tools (qmllint): the editors' descriptions read back in the tests.
# python3: the end-to-end tests feed fxhost from a socket that is reset mid-clip.
# valgrind: the messages test runs the front through it for leaks in the engine's start.
# frei0r-plugins: the editors' own compositing (cairoblend) in the projects the tests read.
# libpng-dev reads the matte pictures natively, and libpng-dev:i386 (Debian's i386
# architecture, added here) in fxhost, which links it statically. libstb-dev:
# fxhost writes its stills and labels its sheets with it. libavformat-dev and the
# other FFmpeg libraries: fxhost reads and writes media files.
packages=(build-essential gcc-multilib g++-multilib lib32z1-dev zlib1g-dev cmake ninja-build
          googletest libgtest-dev libbenchmark-dev libstb-dev libpng-dev libpng-dev:i386 ffmpeg
          qemu-user time frei0r-plugins-dev melt libmlt-dev pkg-config libxml2-utils
          qtdeclarative5-dev-tools python3 valgrind frei0r-plugins libavformat-dev libavcodec-dev libavutil-dev
          libswscale-dev libswresample-dev)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else echo "setup: need root to install: $*" >&2; exit 1
  fi
}

apt_updated=0
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}" >&2
  if [ $apt_updated -eq 0 ]; then as_root apt-get update -qq; apt_updated=1; fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding Debian's i386 architecture (for libpng-dev:i386)" >&2
  as_root dpkg --add-architecture i386
fi
install_packages "${packages[@]}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" --target "$@"
else
  cmake --build "$build"
fi

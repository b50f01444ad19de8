#!/usr/bin/env bash
# Installs what the build needs when it is missing (Debian 12, as root or with
# sudo), then configures and builds everything into build/ (or $FIELDFX_BUILD).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FIELDFX_BUILD:-$root/build}

packages=(build-essential gcc-multilib g++-multilib lib32z1-dev zlib1g-dev cmake ninja-build
          googletest libgtest-dev libbenchmark-dev libstb-dev ffmpeg)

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

install_packages "${packages[@]}"

# i386 programs: natively where the kernel runs them, otherwise through qemu-i386.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'int main(void) { return 0; }\n' >"$probe/p.c"
gcc -m32 "$probe/p.c" -o "$probe/p"
if ! "$probe/p" 2>/dev/null; then
  echo "setup: this machine cannot run i386 programs natively; using qemu-i386" >&2
  install_packages qemu-user
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

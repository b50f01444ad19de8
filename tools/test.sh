#!/usr/bin/env bash
# Sets up and builds (tools/setup.sh), then runs every test: native (with
# AddressSanitizer and UBSan) and i386, and fxhost's end-to-end tests and demo once
# more through qemu-i386 (label "emulated"), whatever the machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FIELDFX_BUILD:-$root/build}
"$root/tools/setup.sh"
if ! ctest --test-dir "$build" -N -L emulated | grep -q "Total Tests: [1-9]"; then
  echo "test: the emulated fxhost tests are missing from $build" >&2
  exit 1
fi
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

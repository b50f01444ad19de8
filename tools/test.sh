#!/usr/bin/env bash
# Sets up and builds (tools/setup.sh), then runs every test: native (with
# AddressSanitizer and UBSan) and i386.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh"
ctest --test-dir "${FIELDFX_BUILD:-$root/build}" --output-on-failure -j"$(nproc)"

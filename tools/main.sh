#!/usr/bin/env bash
# The main job: set up, build what it runs (the plug-ins, fxhost and the plug-ins
# for other hosts; tools/test.sh builds the tests and benchmarks too), and run the
# demo: every plug-in on the built-in test clips, into build/demo (a clip and a
# contact sheet each, and a table of rendering speed).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FIELDFX_BUILD:-$root/build}
"$root/tools/setup.sh" deliverables
"$build/bin/fxhost" demo -y -o "$build/demo"

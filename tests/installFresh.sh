#!/usr/bin/env bash
# usage: installFresh.sh SOURCE-DIR BUILD-DIR FILE...
# The main job's build, then the install, as a user runs them: configures SOURCE-DIR
# into an empty BUILD-DIR, builds the target `deliverables` alone and checks the
# install with installLayout.sh. BUILD-DIR is removed again when all is well.
set -euo pipefail
source=$1
build=$2
shift 2
rm -rf "$build"
log=$build.log
if ! { cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$build" --target deliverables -j6; } >"$log" 2>&1; then
  tail -40 "$log" >&2
  echo "the build of deliverables in $build failed (all of it in $log)" >&2
  exit 1
fi
rm -f "$log"
"$(dirname "${BASH_SOURCE[0]}")/installLayout.sh" "$build" "$@"
rm -rf "$build"

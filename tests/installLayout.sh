#!/usr/bin/env bash
# usage: installLayout.sh BUILD-DIR FILE...
# Installs the build into an empty prefix and checks that every FILE (a path under
# the prefix: what the README tells users to find) is there, and that the wipes'
# grids in share/fieldfx/mattes are 16-bit grey PNGs.
set -euo pipefail
build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  echo "cmake --install $build failed" >&2
  exit 1
fi
rm -f "$prefix.log"
status=0
for file in "$@"; do
  [[ -f $prefix/$file ]] || { echo "not installed: $file" >&2; status=1; }
done
# The native engine knows the installed plug-ins (an install rewrites their search
# path, not their operators).
if [[ -f $prefix/bin/fxhost-native ]] &&
  ! "$prefix/bin/fxhost" info fly --engine native | grep -qx '  engine: native'; then
  echo "the installed fxhost's native engine does not know the installed plug-ins" >&2
  status=1
fi
for picture in "$prefix"/share/fieldfx/mattes/*.png; do
  [[ -f $picture ]] || continue
  # IHDR: bit depth 16, colour type 0 (grey).
  if [[ $(od -An -tu1 -j24 -N2 "$picture" | tr -s ' ') != " 16 0" ]]; then
    echo "${picture#$prefix/} is not a 16-bit grey PNG" >&2
    status=1
  fi
done
exit $status

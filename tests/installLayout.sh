#!/usr/bin/env bash
# usage: installLayout.sh BUILD-DIR WIPE...
# Installs the build into an empty prefix and checks that what the README tells
# users to find is there: the host, the i386 plug-ins, the frei0r plug-ins, the
# editors' descriptions and, for every wipe, its grid as a 16-bit grey PNG.
set -euo pipefail
build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
need() {
  [[ -f $prefix/$1 ]] || { echo "not installed: $1" >&2; status=1; }
}
need bin/fxhost
need bin/fxhost-native
# The native engine knows the installed plug-ins (an install rewrites their search
# path, not their operators).
if [[ -f $prefix/bin/fxhost-native ]] &&
  ! "$prefix/bin/fxhost" info fly --engine native | grep -qx '  engine: native'; then
  echo "the installed fxhost's native engine does not know the installed plug-ins" >&2
  status=1
fi
need lib32/fieldfx/fx1_film.so
need lib/frei0r-1/fieldfx_film.so
need share/kdenlive/transitions/fieldfx_fly.xml
for wipe in "$@"; do
  picture=share/fieldfx/mattes/$wipe.png
  need "$picture"
  # IHDR: bit depth 16, colour type 0 (grey).
  if [[ -f $prefix/$picture ]] && [[ $(od -An -tu1 -j24 -N2 "$prefix/$picture" | tr -s ' ') != " 16 0" ]]; then
    echo "$picture is not a 16-bit grey PNG" >&2
    status=1
  fi
done
exit $status

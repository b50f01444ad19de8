#!/usr/bin/env bash
# The native engine's cos and sin are the plug-ins': the digests of trigTable.cpp
# built for i386 and natively, the native one run as fxhost starts its native
# engine (fxhost/media/launch.cpp: glibc's FMA variants turned off on x86-64).
#
# usage: native_libm.sh I386-TABLE NATIVE-TABLE [I386-RUNNER]
set -euo pipefail
i386=$(${3:-} "$1")
native=$(GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA "$2")
if [ "$i386" != "$native" ]; then
    echo "FAIL: the native engine's cos and sin differ from the plug-ins':" >&2
    diff <(echo "$i386") <(echo "$native") >&2 || true
    exit 1
fi
echo "ok: $(echo "$native" | tr '\n' ' ')"

#!/usr/bin/env bash
# fxhost through qemu-i386 on any machine: the path the launcher takes where i386
# programs cannot run natively. A stand-in qemu-i386 first on the PATH notes each
# use and runs the real one. The plug-ins are found, the demo's clips and sheets
# match a native run byte for byte, and a plug-in folder that cannot be opened or
# read is reported as such. The end-to-end script runs emulated as its own test.
set -euo pipefail
fxhost=$1
work=$2
readdir_fails=$3  # a library that makes every directory read fail
rm -rf "$work"
mkdir -p "$work/qemu"
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
expect_error() {  # what, message wanted on standard error, command...
    local what=$1 wanted=$2
    shift 2
    if "$@" >/dev/null 2>err.txt; then
        fail "$what: succeeded"
    fi
    grep -qF "$wanted" err.txt || { cat err.txt >&2; fail "$what: no '$wanted'"; }
    echo "ok: $what"
}

qemu=$(command -v qemu-i386) || fail "qemu-i386 is not installed (install qemu-user)"
printf '#!/bin/sh\necho "$*" >>"%s/qemu.log"\nexec "%s" "$@"\n' "$work" "$qemu" >qemu/qemu-i386
chmod +x qemu/qemu-i386
emulated() { PATH="$work/qemu:$PATH" FXHOST_QEMU=1 "$fxhost" "$@"; }
native() { FXHOST_QEMU=0 "$fxhost" "$@"; }  # emulated too where the machine needs it

emulated list >list.txt
[ -s qemu.log ] || fail "the launcher did not run fxhost through qemu-i386"
native list >native_list.txt
[ -s list.txt ] && cmp -s list.txt native_list.txt || fail "emulated list differs: $(cat list.txt)"
echo "ok: emulated list: $(wc -l <list.txt) plug-ins"

emulated demo -o demo >/dev/null 2>demo.txt || { cat demo.txt >&2; fail "emulated demo"; }
native demo -o native_demo >/dev/null 2>&1 || fail "native demo"
(cd demo && ls) >demo_files.txt
(cd native_demo && ls) >native_files.txt
cmp -s demo_files.txt native_files.txt || fail "the demos made different files"
for f in $(grep -E '\.(y4m|png|avi)$' demo_files.txt); do
    cmp -s "demo/$f" "native_demo/$f" || fail "demo/$f differs from the native run"
done
echo "ok: emulated demo, $(grep -c '\.y4m$' demo_files.txt) clips identical to the native run"

expect_error "missing plug-in folder" "$work/none: cannot open the plug-in folder" \
    emulated list --plugins "$work/none"
expect_error "render by name, missing plug-in folder" "$work/none: cannot open the plug-in folder" \
    emulated render fly demo/bars.y4m demo/ramp.y4m -o out.y4m --plugins "$work/none"
expect_error "failed folder read" "cannot read the plug-in folder: Input/output error" \
    env QEMU_SET_ENV="LD_PRELOAD=$readdir_fails" PATH="$work/qemu:$PATH" FXHOST_QEMU=1 \
    "$fxhost" demo -o failed

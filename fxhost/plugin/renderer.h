// What this program renders with, for --progress, info and the demo: the
// plug-in engine (fxhost-i386, which loads the i386 plug-ins) or the native one
// (fxhost-native, the same flow with the plug-ins' operators built in).
#pragma once

// "native", "plugin (i386)" or "plugin (i386 through qemu-i386)".
const char* rendererName();

// Called first in main: the native engine holds to the address space an i386
// program has, so that a job too large for memory fails alike on both engines
// (and does not take all of a 64-bit machine's memory before failing).
void rendererStart();

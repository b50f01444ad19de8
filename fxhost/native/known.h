// The plug-ins the native engine renders: fieldfx's own, known by the operator
// object each carries (byte for byte the one this fxhost was built with), and the
// wipes pack-wipe makes, known by the template they were filled from. Any other
// file (a third party's plug-in, or one of another build) is not known and runs
// as the plug-in it is.
#pragma once
#include <stdint.h>

#include <string>

#include "fxhost/packwipe/packwipe.h"

struct NativeMatch {
    int32_t index = -1;  // the operator in nativeOperators.inc's order, or -1
    bool packed = false;
    PackedContents contents;  // a packed wipe's grid stream and texts
};

// Reads the file and tells which it is (neither: index -1, not packed). Fails
// with a message only when the file cannot be read.
bool nativeIdentify(const std::string& path, NativeMatch* match, std::string* error);

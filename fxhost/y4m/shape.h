// The shape of clips: what B must share with A to be mixed with it, and clips
// fxhost takes but that are likely not what they seem.
#pragma once
#include <string>

#include "fxhost/y4m/y4m.h"

// B must have A's size, field order, frame rate, colour range and pixel aspect (a
// pixel aspect only where both clips name one); false with a message naming what
// differs and the FFmpeg command that converts B to match.
bool checkSameShape(const Y4mReader* a, const Y4mReader* b, const std::string& pathB,
                    std::string* error);

// A warning for a clip fxhost takes but that is likely not what it seems.
std::string clipWarning(const Y4mInfo* info, const std::string& path);

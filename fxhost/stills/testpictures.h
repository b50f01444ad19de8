// Built-in test clips for the demo: colour bars with a box that moves every
// field (so the two fields of a frame differ and interlace faults show), and a
// grey ramp with a moving disc.
#pragma once
#include <stdint.h>

#include <vector>

#include "fxhost/y4m/y4m.h"

// Frame `index` of clip 0 (bars) or clip 1 (ramp), planar 4:2:2.
void testFrame(const Y4mInfo* info, int clip, int64_t index, std::vector<uint8_t>* frame);

// The top field of frame 0 of a test clip, as a yuv8 picture of width x fieldHeight.
void testField(int clip, int32_t width, int32_t fieldHeight, std::vector<uint8_t>* field);

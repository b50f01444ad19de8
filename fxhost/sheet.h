// Contact sheets: a plug-in's output at evenly spaced frames of a transition (or
// consecutive frames of an effect), tiled into one picture, each tile labelled
// with the frame and field it shows: PNG, JPEG, BMP or TGA as the output's
// extension names (PNG without one).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/fields.h"
#include "fxhost/output.h"
#include "fxhost/picture.h"
#include "fxhost/plugin.h"

struct SheetJob {
    // yuv8 fields, width x fieldHeight: the first field in time of a frame of each
    // clip, which is the frame's field `parity` (FIELD_TOP, or FIELD_BOTTOM in a
    // clip whose bottom field comes first).
    std::vector<uint8_t> fieldA, fieldB;
    int32_t width = 0, fieldHeight = 0;
    int32_t parity = FIELD_TOP;
    int32_t count = 8;        // tiles
    int32_t tileWidth = 240;  // pixels; tiles keep the frame's shape
    std::string output;       // picture path, "-" for standard output
    OutputRules rules;
};

// A transition's tiles show the first field of evenly spaced frames of a
// transition of 50 frames, from its first frame to its end (frame 50, B alone);
// an effect's tile i the first field of frame i, all on the same picture.
bool renderSheet(const Plugin* plugin, const SheetJob* job, std::string* error);

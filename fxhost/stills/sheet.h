// Contact sheets: a plug-in's output at evenly spaced frames of a transition (or
// consecutive frames of an effect), tiled into one picture, each tile labelled
// with the frame and field it shows: PNG, JPEG, BMP or TGA as the output's
// extension names (PNG without one).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/job/job.h"
#include "fxhost/plugin/plugin.h"
#include "fxhost/render/fields.h"
#include "fxhost/stills/picture.h"
#include "fxhost/y4m/output.h"

// What a sheet's tiles are made of.
struct SheetPictures {
    // yuv8 fields, width x fieldHeight: the first field in time of a frame of each
    // clip, which is the frame's field `parity` (FIELD_TOP, or FIELD_BOTTOM in a
    // clip whose bottom field comes first).
    std::vector<uint8_t> fieldA, fieldB;
    int32_t width = 0, fieldHeight = 0;
    int32_t parity = FIELD_TOP;
    int32_t tileWidth = 240;  // pixels; tiles keep the frame's shape
};

// The pictures of the job's clips (the first field of each clip's first frame),
// and the built-in test pictures (720x288 fields) for the clips not given: none,
// or B of a transition. Fails with a message for a clip that cannot be read or
// clips of two sizes.
bool sheetPictures(const Job* job, bool transition, SheetPictures* pictures, std::string* error);

// A transition's tiles show the first field of evenly spaced frames of a
// transition of 50 frames, from its first frame to its end (frame 50, B alone);
// an effect's tile i the first field of frame i, all on the same picture. The job
// gives the number of tiles (--count) and the output (-o, -y, -n).
bool renderSheet(const Plugin* plugin, const SheetPictures* pictures, const Job* job,
                 std::string* error);

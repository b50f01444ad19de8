// Contact sheets: a plug-in's output at evenly spaced positions of a transition
// (or consecutive fields of an effect), tiled into one PNG.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/plugin.h"

struct SheetJob {
    std::vector<uint8_t> fieldA, fieldB;  // yuv8 fields, width x fieldHeight
    int32_t width = 0, fieldHeight = 0;
    int32_t count = 8;        // tiles
    int32_t tileWidth = 240;  // pixels; tiles keep the frame's shape
    std::string output;       // PNG path
};

bool renderSheet(const Plugin* plugin, const SheetJob* job, std::string* error);

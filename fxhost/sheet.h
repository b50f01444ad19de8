// Contact sheets: a plug-in's output at evenly spaced positions of a transition
// (or consecutive fields of an effect), tiled into one picture: PNG, JPEG, BMP or
// TGA as the output's extension names (PNG without one).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/output.h"
#include "fxhost/plugin.h"

struct SheetJob {
    std::vector<uint8_t> fieldA, fieldB;  // yuv8 fields, width x fieldHeight
    int32_t width = 0, fieldHeight = 0;
    int32_t count = 8;        // tiles
    int32_t tileWidth = 240;  // pixels; tiles keep the frame's shape
    std::string output;       // picture path, "-" for standard output
    OutputRules rules;
};

// The largest sheet made, a side and in all.
const int64_t kMaxSheetSide = 16384, kMaxSheetPixels = 32 << 20;

enum SheetFormat { SHEET_PNG, SHEET_JPEG, SHEET_BMP, SHEET_TGA };
// The format an output path's extension names: PNG when it has none; false with
// a message for an extension of another kind.
bool sheetFormat(const std::string& path, SheetFormat* format, std::string* error);

bool renderSheet(const Plugin* plugin, const SheetJob* job, std::string* error);

// RGBA8888 frames to yuv8 pictures and back, through the image library's
// conversions. A picture is one field of a frame (every second line) or the whole
// frame (every line).
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"

// The lines of one picture of a frame: first, first + step, ..., below height.
struct FrameLines {
    int32_t first;  // 0 or 1
    int32_t step;   // 1 (the whole frame) or 2 (a field)
    int32_t count;  // how many lines that makes
};

// Lines of field `parity` (0 the top field: lines 0, 2, ...; 1 the bottom one), or
// of the whole frame for parity -1, in a frame of height lines.
FrameLines frameLines(int32_t height, int32_t parity);

// Converts those lines of an RGBA frame (width pixels a line) into picture, a
// yuv8 view of width x lines.count: luma per pixel, and per pixel pair the rounded
// mean of the two pixels' Cb and Cr (a last single pixel keeps its own).
void frameToPicture(const uint8_t* rgba, const FrameLines* lines, const ImageView* picture);

// Writes picture back into those lines of an RGBA frame; each pixel's alpha comes
// from the same place in alphaSource.
void pictureToFrame(const ImageView* picture, const FrameLines* lines, const uint8_t* alphaSource,
                    uint8_t* rgba);

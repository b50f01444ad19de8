// MLT's yuv422 frames (packed Y0 Cb Y1 Cr, two bytes a pixel, even widths) to yuv8
// pictures and back, losslessly. A picture is one field of a frame (every second
// line) or the whole frame (every line).
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"

// The lines of one picture of a frame: first, first + step, ..., below height.
struct MltFrameLines {
    int32_t first;  // 0 or 1
    int32_t step;   // 1 (the whole frame) or 2 (a field)
    int32_t count;  // how many lines that makes
};

// Lines of field `parity` (FIELD_TOP, FIELD_BOTTOM) or of the whole frame
// (FIELD_WHOLE), in a frame of height lines.
MltFrameLines mltFrameLines(int32_t height, int32_t parity);

// Those lines of a yuv422 frame (width pixels a line, width even) into picture, a
// yuv8 view of width x lines.count.
void mltFrameToPicture(const uint8_t* yuv422, const MltFrameLines* lines, const ImageView* picture);

// picture back into those lines of a yuv422 frame.
void mltPictureToFrame(const ImageView* picture, const MltFrameLines* lines, uint8_t* yuv422);

// MLT's yuv422 frames (packed Y0 Cb Y1 Cr, two bytes a pixel, even widths) to yuv8
// pictures and back, losslessly. A picture is one field of a frame (every second
// line) or the whole frame (every line).
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"
#include "kinds/kindFrame.h"

// Those lines of a yuv422 frame (width pixels a line, width even) into picture, a
// yuv8 view of width x lines.count.
void mltFrameToPicture(const uint8_t* yuv422, const FrameLines* lines, const ImageView* picture);

// picture back into those lines of a yuv422 frame (in0, the frame input 0 came
// from, holds nothing yuv8 has not: a FrameFormat's fromPicture).
void mltPictureToFrame(const ImageView* picture, const FrameLines* lines, const uint8_t* in0,
                       uint8_t* yuv422);

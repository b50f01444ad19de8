// RGBA8888 frames to yuv8 pictures and back, through the image library's
// conversions. A picture is one field of a frame (every second line) or the whole
// frame (every line).
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"
#include "kinds/kindFrame.h"

// Converts those lines of an RGBA frame (width pixels a line) into picture, a
// yuv8 view of width x lines.count: luma per pixel, and per pixel pair the rounded
// mean of the two pixels' Cb and Cr (a last single pixel keeps its own).
void frameToPicture(const uint8_t* rgba, const FrameLines* lines, const ImageView* picture);

// Writes picture back into those lines of an RGBA frame; each pixel's alpha comes
// from the same place in alphaSource.
void pictureToFrame(const ImageView* picture, const FrameLines* lines, const uint8_t* alphaSource,
                    uint8_t* rgba);

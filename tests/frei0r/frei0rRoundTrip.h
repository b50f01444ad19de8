// What the frei0r plug-ins' conversions alone make of a frame: every picture
// converted to yuv8 and straight back. Tests compare a render's pixels that show
// an input with this, not with the input itself.
#pragma once
#include <vector>

#include "frei0r/frame.h"
#include "frei0rTestHost.h"
#include "imagelib/yuv8Alloc.h"
#include "kinds/kindFrame.h"

inline Frame frei0rRoundTrip(const Frame& in, int32_t width, int32_t height)
{
    std::vector<uint8_t> picture((size_t)yuv8ImageSize(width, height));
    ImageView view = {picture.data(), width, height};
    const FrameLines lines = frameLines(height, -1);
    Frame out(in.size());
    frameToPicture((const uint8_t*)in.data(), &lines, &view);
    pictureToFrame(&view, &lines, (const uint8_t*)in.data(), (uint8_t*)out.data());
    return out;
}

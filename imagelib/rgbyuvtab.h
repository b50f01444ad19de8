// Conversion between full-range RGB and studio-range yuv8 pixel values in 16.16
// fixed point. Neither direction is the exact inverse of the other: both truncate.
#pragma once
#include "imagelib/yuv8fastcopyline.h"

struct Rgb8Pixel {
    uint8_t r, g, b;
};

// Sums are floored by an arithmetic shift; for byte inputs Y lands in 16..235 and
// Cb, Cr in 16..239, so nothing needs clamping.
inline void rgbToYuv8(const Rgb8Pixel* rgb, Yuv8Pixel* yuv)
{
    const int32_t r = rgb->r, g = rgb->g, b = rgb->b;
    yuv->y = (uint8_t)(16 + ((16829 * r + 33039 * g + 6416 * b) >> 16));
    yuv->cb = (uint8_t)(128 + ((-9706 * r - 19060 * g + 28766 * b) >> 16));
    yuv->cr = (uint8_t)(128 + ((28772 * r - 24092 * g - 4680 * b) >> 16));
}

// A 16.16 sum to a byte: 0 below 1.0 (every negative sum too), 255 above
// 255.99..., the floor otherwise. That is the floor clamped to 0..255, written so
// that it compiles without branches for the per-pixel loops.
inline uint8_t rgbChannelFromSum(int32_t s)
{
    const int32_t v = s >> 16;
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Luma below 16 counts as 16.
inline void yuv8ToRgb(const Yuv8Pixel* yuv, Rgb8Pixel* rgb)
{
    const int32_t y = yuv->y < 16 ? 0 : yuv->y - 16;
    const int32_t u = yuv->cb - 128, v = yuv->cr - 128;
    rgb->r = rgbChannelFromSum(76310 * y + 104635 * v);
    rgb->g = rgbChannelFromSum(76310 * y - 25690 * u - 53294 * v);
    rgb->b = rgbChannelFromSum(76310 * y + 132278 * u);
}

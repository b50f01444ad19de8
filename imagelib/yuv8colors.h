// The library's named colours as yuv8 pixel values.
#pragma once
#include "imagelib/yuv8fastcopyline.h"

enum { YUV8_BLACK = 0, YUV8_WHITE = 1 };

// Black (16, 128, 128) and white (240, 128, 128). White's luma is 240, above the
// legal 235: a plain store keeps it, a clipped store makes it 235.
extern const Yuv8Pixel yuv8Colors[2];

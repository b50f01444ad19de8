// Stores clipped to the legal ranges of 8-bit studio video: luma 16..235,
// chroma 16..240. One table lookup per byte.
#pragma once
#include "imagelib/yuv8fastcopyline.h"

extern const uint8_t yuv8CropLumaTable[256];
extern const uint8_t yuv8CropChromaTable[256];

inline void yuv8CropPutPixel(const ImageView* view, int32_t k, const Yuv8Pixel* pixel)
{
    uint8_t* c = yuv8ChromaPlane(view) + yuv8ChromaOffset(k);
    view->pixels[k] = yuv8CropLumaTable[pixel->y];
    c[0] = yuv8CropChromaTable[pixel->cb];
    c[8] = yuv8CropChromaTable[pixel->cr];
}

// value must be a byte value, 0..255.
inline void yuv8CropPutLuma(const ImageView* view, int32_t k, int32_t value)
{
    view->pixels[k] = yuv8CropLumaTable[value];
}

// Stores clipped to the legal ranges of 8-bit studio video: luma 16..235,
// chroma 16..240. One table lookup per byte.
#pragma once
#include "imagelib/yuv8fastcopyline.h"

extern const uint8_t yuv8CropLumaTable[256];
extern const uint8_t yuv8CropChromaTable[256];

inline void yuv8CropCopyPixel(const ImageView* source, int32_t sourceK,
                              const ImageView* destination, int32_t destinationK)
{
    const uint8_t* s = yuv8ChromaPlane(source) + yuv8ChromaOffset(sourceK);
    uint8_t* d = yuv8ChromaPlane(destination) + yuv8ChromaOffset(destinationK);
    destination->pixels[destinationK] = yuv8CropLumaTable[source->pixels[sourceK]];
    d[0] = yuv8CropChromaTable[s[0]];
    d[8] = yuv8CropChromaTable[s[8]];
}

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

inline void yuv8CropPutChroma(const ImageView* view, int32_t k, const Yuv8Pixel* pixel)
{
    uint8_t* c = yuv8ChromaPlane(view) + yuv8ChromaOffset(k);
    c[0] = yuv8CropChromaTable[pixel->cb];
    c[8] = yuv8CropChromaTable[pixel->cr];
}

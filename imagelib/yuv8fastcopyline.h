// Single pixels of yuv8 pictures.
//
// The single-pixel routines are the inner loops' building blocks: defined here so
// they inline, three bytes each (Y, then Cb, then Cr), no checks — the caller keeps
// 0 <= k < width x height. Every routine addresses chroma by pixel index, which for
// widths that are multiples of 16 names the same bytes as line-and-column
// addressing and for other widths never leaves the chroma plane.
#pragma once
#include "imagelib/yuv8Alloc.h"

struct Yuv8Pixel {
    uint8_t y, cb, cr;
};

// A point of a picture: x, then y.
struct ImagePoint {
    int32_t x, y;
};

inline uint8_t* yuv8ChromaPlane(const ImageView* view)
{
    return view->pixels + view->width * view->height;
}

inline void yuv8GetPixel(const ImageView* view, int32_t k, Yuv8Pixel* pixel)
{
    const uint8_t* c = yuv8ChromaPlane(view) + yuv8ChromaOffset(k);
    pixel->y = view->pixels[k];
    pixel->cb = c[0];
    pixel->cr = c[8];
}

inline void yuv8PutPixel(const ImageView* view, int32_t k, const Yuv8Pixel* pixel)
{
    uint8_t* c = yuv8ChromaPlane(view) + yuv8ChromaOffset(k);
    view->pixels[k] = pixel->y;
    c[0] = pixel->cb;
    c[8] = pixel->cr;
}

inline void yuv8CopyPixel(const ImageView* source, int32_t sourceK, const ImageView* destination,
                          int32_t destinationK)
{
    const uint8_t* s = yuv8ChromaPlane(source) + yuv8ChromaOffset(sourceK);
    uint8_t* d = yuv8ChromaPlane(destination) + yuv8ChromaOffset(destinationK);
    destination->pixels[destinationK] = source->pixels[sourceK];
    d[0] = s[0];
    d[8] = s[8];
}

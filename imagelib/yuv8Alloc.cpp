#include "imagelib/yuv8Alloc.h"

#include <stdlib.h>
#include <string.h>

int32_t yuv8ImageSize(int32_t width, int32_t height)
{
    // 32-bit arithmetic as the host does it; unsigned so that it wraps instead of
    // overflowing for sizes no field can have.
    uint32_t n = (uint32_t)width * (uint32_t)height;
    return (int32_t)(n + ((n + 15) & ~15u));
}

uint8_t* yuv8AllocImage(int32_t width, int32_t height)
{
    // Sizes whose byte count does not fit the 32-bit size rule get no picture
    // rather than a short one.
    int64_t n = (int64_t)width * height;
    if (width < 0 || height < 0 || n + ((n + 15) & ~15ll) > INT32_MAX)
        return nullptr;
    return (uint8_t*)malloc((size_t)yuv8ImageSize(width, height));
}

void yuv8ViewInit(ImageView* view, const FieldImage* field)
{
    view->height = field->height;
    view->width = field->width;
    view->pixels = field->pixels;
}

void yuv8RegionInit(ImageRegion* region, const FieldImage* field)
{
    region->x0 = field->clipX;
    region->y0 = field->clipY;
    region->w = field->clipWidth;
    region->h = field->clipHeight;
    region->x1 = region->x0 + region->w;
    region->y1 = region->y0 + region->h;
    region->left = region->x0;
    region->right = field->width - region->x1;
    region->top = region->y0;
    region->bottom = field->height - region->y1;
    region->hmargin = field->width - region->w;
    region->vmargin = field->height - region->h;
}

void yuv8PutBack(const ImageView* source, const FieldImage* field)
{
    const int32_t width = field->width;
    const int32_t x0 = field->clipX, x1 = field->clipX + field->clipWidth;
    const int32_t y0 = field->clipY, y1 = field->clipY + field->clipHeight;
    if (x1 <= x0)
        return;
    const uint8_t* src = source->pixels;
    uint8_t* dst = field->pixels;
    for (int32_t y = y0; y < y1; ++y)
        memcpy(dst + y * width + x0, src + y * width + x0, (size_t)(x1 - x0));

    // Chroma: every pair holding a rectangle column x0 + 2i (so an odd x0 also
    // brings the pair's left-hand pixel outside the rectangle). Stepping the pixel
    // index by 2 steps the pair number by 1, so these pairs are one unbroken run.
    const int32_t plane = width * field->height;
    const int32_t pairs = (x1 - x0 + 1) / 2;
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t j = (y * width + x0) >> 1;
        yuv8CopyPairRun(dst + plane, src + plane, j, j + pairs - 1);
    }
}

void yuv8CopyPairRun(uint8_t* destinationChroma, const uint8_t* sourceChroma, int32_t jFirst,
                     int32_t jLast)
{
    int32_t j = jFirst;
    if (j > jLast)
        return;
    if ((j & 7) != 0) {  // head: the rest of a partly covered group
        const int32_t end = (j | 7) < jLast ? (j | 7) : jLast;
        const int32_t c = yuv8PairChromaOffset(j);
        memcpy(destinationChroma + c, sourceChroma + c, (size_t)(end - j + 1));
        memcpy(destinationChroma + c + 8, sourceChroma + c + 8, (size_t)(end - j + 1));
        j = end + 1;
    }
    const int32_t fullGroups = (jLast - j + 1) >> 3;
    if (fullGroups > 0) {  // whole groups: Cb and Cr bytes back to back
        const int32_t c = yuv8PairChromaOffset(j);
        memcpy(destinationChroma + c, sourceChroma + c, (size_t)fullGroups * 16);
        j += fullGroups * 8;
    }
    if (j <= jLast) {  // tail: the start of a group
        const int32_t c = yuv8PairChromaOffset(j);
        memcpy(destinationChroma + c, sourceChroma + c, (size_t)(jLast - j + 1));
        memcpy(destinationChroma + c + 8, sourceChroma + c + 8, (size_t)(jLast - j + 1));
    }
}

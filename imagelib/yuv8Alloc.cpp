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

int32_t yuv8InRegion(const ImageRegion* region, int32_t x, int32_t y)
{
    return region->x0 <= x && x < region->x1 && region->y0 <= y && y < region->y1;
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

    // Chroma pair by pair: every pair holding a rectangle column x0 + 2i, so an
    // odd x0 also brings the pair's left-hand pixel outside the rectangle.
    const int32_t plane = width * field->height;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; x += 2) {
            int32_t c = plane + yuv8ChromaOffset(y * width + x);
            dst[c] = src[c];
            dst[c + 8] = src[c + 8];
        }
    }
}

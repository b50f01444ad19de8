// Pictures for tests: a yuv8 buffer of the exact size with deterministic content,
// and helpers to address its bytes by pixel.
#pragma once
#include <stdint.h>

#include <vector>

#include "imagelib/yuv8fastcopyline.h"

struct TestPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;

    ImageView view() { return {bytes.data(), width, height}; }
    uint8_t& luma(int32_t x, int32_t y) { return bytes[y * width + x]; }
    uint8_t& cb(int32_t x, int32_t y)
    {
        return bytes[width * height + yuv8ChromaOffset(y * width + x)];
    }
    uint8_t& cr(int32_t x, int32_t y)
    {
        return bytes[width * height + yuv8ChromaOffset(y * width + x) + 8];
    }
};

// Every byte from a small linear congruential sequence seeded by seed, so two
// pictures with different seeds differ almost everywhere.
inline TestPicture makePicture(int32_t width, int32_t height, uint32_t seed)
{
    TestPicture p;
    p.width = width;
    p.height = height;
    p.bytes.resize((size_t)yuv8ImageSize(width, height));
    for (uint8_t& b : p.bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = (uint8_t)(seed >> 24);
    }
    return p;
}

inline TestPicture makeFilledPicture(int32_t width, int32_t height, uint8_t value)
{
    TestPicture p;
    p.width = width;
    p.height = height;
    p.bytes.assign((size_t)yuv8ImageSize(width, height), value);
    return p;
}

inline FieldImage makeField(TestPicture* p, int16_t clipX, int16_t clipY, int16_t clipWidth,
                            int16_t clipHeight)
{
    return {p->bytes.data(), (int16_t)p->width, (int16_t)p->height, clipX,
            clipY,           clipWidth,         clipHeight};
}

inline ImageRegion makeRegion(int32_t width, int32_t height, int16_t clipX, int16_t clipY,
                              int16_t clipWidth, int16_t clipHeight)
{
    FieldImage f = {nullptr, (int16_t)width, (int16_t)height, clipX, clipY, clipWidth, clipHeight};
    ImageRegion r;
    yuv8RegionInit(&r, &f);
    return r;
}

// Whether pixel (x, y) lies in the region's half-open rectangle.
inline bool inRegion(const ImageRegion* r, int32_t x, int32_t y)
{
    return r->x0 <= x && x < r->x1 && r->y0 <= y && y < r->y1;
}

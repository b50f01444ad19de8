// Field records, the yuv8 layout, work pictures and clip regions.
//
// yuv8: a luma plane of width x height bytes, then the chroma plane in 16-byte
// groups, one group per sixteen consecutive pixel indices (eight Cb bytes, then
// eight Cr bytes, one of each per pixel pair). Groups follow the pixel index, not
// the lines, so where the width is not a multiple of 16 a group spans two lines.
//
// Failure rule of the picture code (this library, matte/, plugins/):
// a routine that can fail returns 0 for success and non-zero for failure, or null
// for a pointer it could not make; pixel, line and region routines cannot fail and
// return nothing (they skip what lies outside their bounds). Nothing prints,
// throws or exits.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The host's record of one field: sixteen bytes on i386, little-endian.
struct FieldImage {
    uint8_t* pixels;
    int16_t width;
    int16_t height;
    int16_t clipX;
    int16_t clipY;
    int16_t clipWidth;
    int16_t clipHeight;
};

#if defined(__i386__)
static_assert(sizeof(FieldImage) == 16, "FieldImage is the host's 16-byte record");
static_assert(offsetof(FieldImage, pixels) == 0, "FieldImage layout");
static_assert(offsetof(FieldImage, width) == 4, "FieldImage layout");
static_assert(offsetof(FieldImage, height) == 6, "FieldImage layout");
static_assert(offsetof(FieldImage, clipX) == 8, "FieldImage layout");
static_assert(offsetof(FieldImage, clipY) == 10, "FieldImage layout");
static_assert(offsetof(FieldImage, clipWidth) == 12, "FieldImage layout");
static_assert(offsetof(FieldImage, clipHeight) == 14, "FieldImage layout");
#endif

// Where a picture's pixels are and how large it is. A view never owns its pixels.
struct ImageView {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
};

// A field's clip rectangle with the margins around it. Rows run y0..y1-1,
// columns x0..x1-1.
struct ImageRegion {
    int32_t x0, y0, w, h;
    int32_t x1, y1;
    int32_t left, right, top, bottom;
    int32_t hmargin, vmargin;
};

// Offset of pixel k's Cb byte from the start of the chroma plane; Cr is 8 further.
// Pixels 2j and 2j+1 share both bytes.
inline int32_t yuv8ChromaOffset(int32_t k) { return (k & ~15) + ((k >> 1) & 7); }

// The same by pair number j = k >> 1. Pairs 8g..8g+7 have consecutive Cb bytes
// (and Cr bytes), so a run of pairs moves as a few blocks.
inline int32_t yuv8PairChromaOffset(int32_t j) { return ((j >> 3) << 4) + (j & 7); }

int32_t yuv8ImageSize(int32_t width, int32_t height);
uint8_t* yuv8AllocImage(int32_t width, int32_t height);
void yuv8ViewInit(ImageView* view, const FieldImage* field);
void yuv8RegionInit(ImageRegion* region, const FieldImage* field);
void yuv8PutBack(const ImageView* source, const FieldImage* field);

// Copies the Cb and Cr bytes of pairs jFirst..jLast from one chroma plane to
// another (both pointers at the start of a chroma plane, or offset alike): whole
// groups as one block, partial groups at the ends as two short ones.
void yuv8CopyPairRun(uint8_t* destinationChroma, const uint8_t* sourceChroma, int32_t jFirst,
                     int32_t jLast);

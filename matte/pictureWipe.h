// A matte wipe whose grid is a grey picture of any size (matte/greyPicture.h):
// the picture scaled to the field with the built-in engine's arithmetic
// (matte/alpha.cpp) taken from 285 x 228 to the picture's width x height, at the
// picture's depth, and a threshold with a band of mixed pixels whose width can be
// chosen.
//
// Scaling: a field coordinate c stands at picture cell 1000 c / step with the
// fraction (1024000 c / step) mod 1024, step being 1000 x field side / picture
// side in thousandths (at least 1: a picture more than 1000 times the field's
// side still has one). The level is bilinear in 1/1024 between the four levels
// around it, read in row order (right of the last column comes the next row's
// first level) with the last row repeated below the picture, as the built-in
// grids are read; worked out in 64 bits, so 16-bit levels do not wrap. A 285 x 228
// picture of depth 8 gives exactly the built-in engine's field matte.
//
// Threshold and band, for levels of maximum M (255, or 65535 at depth 16), a span
// of positions and softness s (levels of 0..255): step = M / span (truncated, the
// built-in band), band = step when s < 0, else round(s x M / 255). A band wider
// than a step would still be mixing at the end of the transition, so the
// threshold runs further by extra = band - step (when positive):
//   t = (M + extra) x position / span - extra   (forward; reversed with span - position)
// Levels below t show the low input (forward the incoming clip, reversed the
// outgoing one), levels from t to below t + band the half sum of both, clipped to
// the legal range, and the rest the high input. With s < 0 this is the built-in
// engine's rule exactly; with s = 0 no pixel is mixed.
//
// Failure rule: pictureMatteBuild and pictureMatteFor return false when memory
// runs out;
// pictureWipeRender returns 1 (out untouched) for a span not above 0, else 0.
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"
#include "matte/greyPicture.h"

// A picture's matte for one field size: width x height levels, row by row. A
// zero-initialised record is empty.
struct PictureMatte {
    uint16_t* levels;
    int32_t width, height;
    uint32_t maximum;  // the picture's maximum level: 255 or 65535
};

// Fills matte (field width x height levels) from the picture's levels; false when
// its scratch memory cannot be had.
bool pictureMatteBuild(const GreyPicture* picture, int32_t width, int32_t height, uint16_t* matte);

// The matte of picture for a field of width x height: kept when it is already
// that size, else rebuilt. False (and the matte empty) when memory runs out.
bool pictureMatteFor(PictureMatte* matte, const GreyPicture* picture, int32_t width,
                     int32_t height);

// Frees the levels and empties the record.
void pictureMatteRelease(PictureMatte* matte);

// Where the band stands: levels below low show the low input, from low to below
// high the mix. softness in hundredths of a level of 0..255 (below 0: one step).
struct PictureWipeLimits {
    int64_t low, high;
};
PictureWipeLimits pictureWipeLimits(uint32_t maximum, int32_t span, int32_t position,
                                    int32_t direction, int32_t softness);

// Renders the region of out from the matte (of out's size). direction 0 runs
// forward, any other value reversed; position is clamped to 0..span.
int32_t pictureWipeRender(const PictureMatte* matte, int32_t span, int32_t position,
                          int32_t direction, int32_t softness, const ImageView* incoming,
                          const ImageView* outgoing, const ImageView* out,
                          const ImageRegion* region);

// The matte wipe engine: renders one field of a matte wipe from the pattern grid
// of the plug-in it is linked into (see matte/pattern.h), keeping the matte scaled
// to the field size in the MatteContext it is given, between calls.
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"
#include "matte/pattern.h"

// Renders the region of out: pixels whose scaled level lies below the threshold
// show the low input, those within one band above it a 50/50 mix (clipped to the
// legal range), the rest the high input. direction 0 runs forward (low input =
// incoming), any other value reversed (low input = outgoing). Returns 0 when the
// field was rendered and 1 when it could not be (no pattern grid, length not above
// start, or the field matte could not be allocated); then no pixel of out was
// written.
int32_t alphaWipe(MatteContext* context, int32_t start, int32_t length, int32_t position,
                  const ImageView* incoming, const ImageView* outgoing, const ImageView* out,
                  const ImageRegion* region, int32_t direction);

// Frees the context's field matte, if any, and empties its cache.
void alphaRelease(MatteContext* context);

// The engine itself, for a given grid and variant (MATTE_PLAIN, MATTE_DECODED or
// MATTE_PREFILLED from matte/pattern.h). alphaWipe passes the linked pattern's.
int32_t alphaWipeGrid(MatteContext* context, int32_t start, int32_t length, int32_t position,
                      const ImageView* incoming, const ImageView* outgoing, const ImageView* out,
                      const ImageRegion* region, int32_t direction, const uint8_t* grid,
                      int32_t variant);

// The scaled level of field pixel (x, y) for a field of width x height: bilinear in
// 1/1024 between the four grid levels around it. Exposed for tests.
uint8_t alphaScaledLevel(const uint8_t* grid, int32_t width, int32_t height, int32_t x, int32_t y);

// Straight segments copied between views and stretched or shrunk to the
// destination's length by taking the nearest lower source pixel: destination pixel
// k shows source pixel floor(k x ns / nd), counted from the source segment's first
// end. A segment whose first end is greater than its last runs backwards. Every
// pixel is clipped to the region as it lies in each view (x0 and y0 shared, the far
// edges from each view's size less the region's right and bottom margins).
// Coordinates count from the region's corner; both end points belong to a segment.
#pragma once
#include "imagelib/yuv8fastcopyline.h"

void yuv8copyvline(const ImageView* source, const ImageView* destination, const ImageRegion* region,
                   int32_t sx, int32_t sy0, int32_t sy1, int32_t dx, int32_t dy0, int32_t dy1);
void yuv8copyhline(const ImageView* source, const ImageView* destination, const ImageRegion* region,
                   int32_t sx0, int32_t sy, int32_t sx1, int32_t dx0, int32_t dy, int32_t dx1);

// Whole region lines and regions copied pixel for pixel between views.
// Nothing is clipped: the region lies inside both views and line arguments
// (counted from the region's corner) stay inside the region.
#pragma once
#include "imagelib/yuv8fastcopyline.h"

// Every region pixel to the same position. The source width is the pitch of both
// views, so they must be equally wide. A pair half inside the region brings its
// outside neighbour's chroma along.
void yuv8fastcopyregion(const ImageView* source, const ImageView* destination,
                        const ImageRegion* region);
// Region line sourceLine to region line destinationLine; each view its own pitch.
void yuv8fastcopyfullline(const ImageView* source, const ImageView* destination,
                          const ImageRegion* region, int32_t sourceLine, int32_t destinationLine);

// n consecutive pixel indices from sourceK on to destinationK on, with the result
// of yuv8CopyPixel applied in ascending order.
void yuv8CopyPixelRun(const ImageView* source, int32_t sourceK, const ImageView* destination,
                      int32_t destinationK, int32_t n);

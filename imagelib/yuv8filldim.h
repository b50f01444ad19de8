// Filling a region's rectangle with one colour, stored unclipped. A chroma pair
// half inside the rectangle takes the colour's chroma too.
#pragma once
#include "imagelib/yuv8fastcopyline.h"

void yuv8FillRegion(const ImageView* view, const ImageRegion* region, const Yuv8Pixel* colour);
void yuv8FillRegionBlack(const ImageView* view, const ImageRegion* region);

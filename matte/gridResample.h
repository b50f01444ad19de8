// A grey picture stretched to the matte grid (285 x 228 levels of 8 bits), as a
// packed wipe's grid is made from a user's picture.
//
// Each axis on its own, the aspect not kept (the grid itself is stretched to the
// field): a picture as wide (or high) as the grid is taken column for column (row
// for row); a wider one is area-averaged (every grid cell averages the picture
// pixels it covers, a pixel cut by the cell's edge by the part inside it); a
// narrower one is interpolated linearly between the two pixels around the cell's
// centre (centres aligned, the edge pixels held beyond the outer centres). The
// sums are exact integers over 16-bit levels (8-bit pictures scaled by 257), and
// the 8-bit level is rounded once, half up, at the end: a picture of the grid's
// size keeps its levels (an 8-bit one exactly, a 16-bit one as
// round(v x 255 / 65535)).
#pragma once
#include <stdint.h>

#include "matte/greyPicture.h"
#include "matte/pattern.h"

// picture: any size from 1 x 1; grid: MATTE_GRID_SIZE levels, row by row.
void gridResample(const GreyPicture* picture, uint8_t* grid);

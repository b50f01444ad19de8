// The turning cube: the outgoing and the incoming picture as two adjacent faces of
// a cube turning up, right, down or left, with a perspective widening about the
// region's centre. Every output pixel is a copy of one input pixel.
//
// The turn routines write the region of out. The incoming view doubles as the
// perspective pass's scratch picture: its region is overwritten with the
// assembled picture (the caller gives that field back without output).
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"

// The turn's angle in whole degrees, -90 at position start and +90 at position
// length (truncated toward zero). Returns 0 and leaves *angle alone when the span
// is 0 (the angle is not a number).
int32_t pcubeTurnAngle(int32_t start, int32_t length, int32_t position, int32_t* angle);

// Where the two faces meet along an extent: trunc(half + sign x half x sin(angle)),
// half = extent / 2, sign +1 or -1. 0 <= result <= 2 x half.
int32_t pcubeEdgePosition(int32_t angle, int32_t extent, int32_t sign);

// The four turns; strength is the perspective strength in per mille (the render
// flow passes 200).
void pcubeTurnUp(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                 const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                 int32_t strength);
void pcubeTurnRight(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                    const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                    int32_t strength);
void pcubeTurnDown(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                   const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                   int32_t strength);
void pcubeTurnLeft(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                   const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                   int32_t strength);

// length x (1000 - permille) / 1000, 32-bit, truncating toward zero.
int32_t pcubeShrink(int32_t length, int32_t permille);

// Perspective passes over the assembled picture in out, the faces meeting at edge
// (a line for Rows, a column for Columns). The region of out is first copied into
// scratch, then each line (Rows) or column (Columns) is widened from its centre
// segment back onto out. Strength 0 leaves out alone.
void pcubePerspectiveRows(const ImageView* scratch, const ImageView* out, const ImageRegion* region,
                          int32_t edge, int32_t strength);
void pcubePerspectiveColumns(const ImageView* scratch, const ImageView* out,
                             const ImageRegion* region, int32_t edge, int32_t strength);

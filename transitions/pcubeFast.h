// The cube's pictures built line by line, for the case every render has: three
// pictures of one size lying apart, an even width, the region inside them and a
// strength from 0 to 1000. Within those bounds no stretched copy of the cube skips
// a pixel, and these routines give the same bytes as the column-by-column stretched
// copies that define the cube (pcube.cpp), in a fraction of the time.
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"

// 1 when the routines below apply to these pictures (c may be null), region and
// strength.
int32_t pcubeFastApplies(const ImageView* a, const ImageView* b, const ImageView* c,
                         const ImageRegion* region, int32_t strength);

// Both faces meeting at edge, written into destination's region: along the lines
// for a vertical turn, along the columns otherwise. For a horizontal turn the
// destination may be one of the faces: each line is read before it is written.
void pcubeFastFaces(int32_t vertical, const ImageView* first, const ImageView* second,
                    ImageView* destination, const ImageRegion* region, int32_t edge);

// The perspective pass along the lines: line by line, the region line of out goes
// into scratch (the snapshot), then comes back widened. Strength 1 to 1000.
void pcubeFastPerspectiveRows(ImageView* scratch, ImageView* out, const ImageRegion* region,
                              int32_t edge, int32_t strength);

// The perspective pass along the columns, from a scratch picture that already holds
// the snapshot. Strength 1 to 1000.
void pcubeFastPerspectiveColumns(const ImageView* scratch, ImageView* out,
                                 const ImageRegion* region, int32_t edge, int32_t strength);

// The snapshot alone: the region of source into destination, as the whole-region copy
// does it.
void pcubeFastCopyRegion(const ImageView* source, ImageView* destination,
                         const ImageRegion* region);

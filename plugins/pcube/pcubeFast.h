// The cube's pictures built line by line, for the case every render has: three
// pictures of one size lying apart, an even width, the region inside them and a
// strength from 0 to 1000. Within those bounds no stretched copy of the cube skips
// a pixel, and these routines give the same bytes as the column-by-column stretched
// copies that define the cube (pcube.cpp), in a fraction of the time, at any width.
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"

// One field of a turn whose faces meet at edge (first and second are the incoming
// and the outgoing picture in the turn's order), with the perspective pass at
// strength, scratch (the incoming picture) taking the snapshot. Returns 1 when it
// rendered; 0, with nothing written, for other pictures or when the line buffers
// of a wide picture cannot be allocated.
int32_t pcubeFastTurn(int32_t vertical, const ImageView* first, const ImageView* second,
                      ImageView* scratch, ImageView* out, const ImageRegion* region, int32_t edge,
                      int32_t strength);

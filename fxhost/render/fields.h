// Frames to fields and back. A 4:2:2 planar frame of W x H holds two fields of
// W x H/2: the top field (lines 0, 2, 4, ...) and the bottom field. A field is
// handed to the plug-ins in the yuv8 layout; which field comes first in time is
// the clip's field order.
#pragma once
#include <stdint.h>

#include "fxhost/y4m/y4m.h"

// Which field a frame shows first in time is the clip's field order
// (fieldParity of core/fieldPlan.h: FIELD_TOP or FIELD_BOTTOM).

// Copies field `which` of a planar frame into a yuv8 picture of W x H/2.
void frameToField(const Y4mInfo* info, const uint8_t* frame, int which, uint8_t* field);
// Writes a yuv8 field back into the lines of field `which` of a planar frame.
void fieldToFrame(const Y4mInfo* info, const uint8_t* field, int which, uint8_t* frame);

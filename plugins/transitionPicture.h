// What the shared transition units (operator/transition_main.cpp, the kind of
// kinds/transitionKind.h) hand a transition's picture routine, and the span rule
// its header states beside its declaration (plugins/plugins.def says how).
#pragma once
#include <stdint.h>

#include "core/valueRecords.h"
#include "imagelib/yuv8Alloc.h"

// What a transition's picture routine needs of the span.
enum SpanRule : int32_t {
    SPAN_ANY = 0,       // the routine copes with every length, 0 too
    SPAN_POSITIVE = 1,  // the routine divides by the length: a span below 1 fails the render
};

// One picture to render: views of one size, the region inside them. The routine
// writes every region pixel of out and may overwrite the incoming picture's.
struct TransitionPicture {
    ImageView incoming;  // input 1
    ImageView outgoing;  // input 0
    ImageView out;
    ImageRegion region;
    int32_t span;      // the transition's length
    int32_t position;  // where the picture stands, 0 .. span
};

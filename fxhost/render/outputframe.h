// Which frames of the clips make one frame of a render's output, and where the
// plug-in renders it: the arithmetic of stills, on the timeline a render plays.
#pragma once
#include <stdint.h>

#include "fxhost/job/timeline.h"
#include "fxhost/render/framefeed.h"

struct OutputFrame {
    int64_t frameA = -1, frameB = -1;  // the frames of A and B it is made of; -1: none
    bool render = false;               // through the plug-in; else the one frame as it is
    FieldPlacement placement = {};     // where its fields stand in the plug-in's span
};

// Frame `index` (from 0) of a transition's output, the plan's offset known: a
// frame of A before the transition, A's and B's frames mixed during it (frame k of
// the transition placed by the field plan, at positions 2k and 2k + 1 of
// 2 x duration), a frame of B after. `order` is the clips' field order.
void transitionOutputFrame(const Timeline* plan, FieldOrder order, int64_t index,
                           OutputFrame* frame);
// Frame `index` of an effect's output: frame `index` of A, rendered when it lies in
// the span (planEffect's, its length known or -1 for an open span on a stream),
// its frame k of the span placed by the field plan (positions 2k and 2k + 1 of a
// span of 2 x its frames fields, or of the largest span a message carries when the
// span is open).
void effectOutputFrame(const EffectSpan* span, FieldOrder order, int64_t index, OutputFrame* frame);

// A transition's output length: A up to the offset, then all of B; -1 while the
// offset or B's length is not known.
int64_t transitionOutputFrames(const Timeline* plan, int64_t framesB);

// Where each field of a frame stands in a transition or an effect: the one piece
// of arithmetic that every host (fxhost, the frei0r plug-ins, the MLT module)
// shares, so that they all hand the operators the same positions.
//
// An operator renders one picture at a time: a field, or for a progressive frame
// the whole frame, at a position of a span (OperatorMessage: length, position,
// and the field's parity). A span of N frames is 2N fields for an interlaced
// clip: frame k's first field in time stands at position 2k and its second at
// 2k + 1. A progressive span of N frames is N pictures, frame k at position k.
// Which field comes first in time is the clip's field order.
//
// Failure rule: nothing here fails; positions are clamped to 0..length.
#pragma once
#include <stdint.h>

// How a frame holds its pictures. The numbers are the frei0r and MLT module
// parameters' item positions ("progressive", "top first", "bottom first").
enum FieldOrder : int32_t {
    FIELD_ORDER_PROGRESSIVE = 0,
    FIELD_ORDER_TOP_FIRST = 1,
    FIELD_ORDER_BOTTOM_FIRST = 2,
};

// A picture's parity: the top field (the frame's lines 0, 2, 4 ...), the bottom
// field, or the whole frame (rendered as a top field).
enum : int32_t { FIELD_TOP = 0, FIELD_BOTTOM = 1, FIELD_WHOLE = -1 };

// 1 for a progressive frame, 2 for an interlaced one.
int32_t fieldPictures(FieldOrder order);

// The parity of the picture shown at time slot `slot` (0: first, 1: second) of a
// frame; FIELD_WHOLE for a progressive frame.
int32_t fieldParity(FieldOrder order, int32_t slot);

// The parity an operator is told (the message's field word): a whole frame
// counts as a top field.
inline int32_t fieldMessageParity(int32_t parity) { return parity == FIELD_BOTTOM ? 1 : 0; }

// The span of `frames` frames, in pictures (at most INT32_MAX).
int32_t fieldSpanLength(FieldOrder order, int64_t frames);

// Frame `index` (from 0) of a span of `frames` frames: its pictures in time
// order, each with its parity and position. A frame beyond the span stands at
// its end (every position clamped to 0..length).
struct FieldPlacement {
    int32_t pictures;  // 1 or 2
    int32_t length;    // the span, in pictures
    int32_t parity[2];
    int32_t position[2];
};
void fieldPlanFrame(FieldOrder order, int64_t frames, int64_t index, FieldPlacement* placement);

// A frame of a span of `frames` frames placed by its progress instead (hosts that
// are given one, 0 to 1; out of range or not a number is clamped, not a number
// counting as 0): its first picture at progress x length, rounded, the second one
// picture later, both clamped to the span.
void fieldPlanAt(FieldOrder order, int64_t frames, double progress, FieldPlacement* placement);

// The same for a span of `length` pictures given directly (an effect's open
// span, or a host that knows only a length).
void fieldPlanFrameIn(FieldOrder order, int32_t length, int64_t index, FieldPlacement* placement);

// The turning cube: the outgoing and the incoming picture as two adjacent faces of
// a cube turning up, right, down or left, with a perspective widening about the
// region's centre. Every output pixel is a copy of one input pixel.
//
// A turn writes the region of out. The incoming picture doubles as the perspective
// pass's scratch picture: its region (and the chroma pairs that reach into it) is
// overwritten with the assembled picture, so the caller must give that field back
// without output.
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"
#include "plugins/pcube/pcubeGeometry.h"
#include "plugins/transitionPicture.h"

// One way of turning, an entry of pcubeTurns.
struct PcubeTurn {
    int32_t vertical;       // 1: the faces meet at a line (up, down); 0: at a column
    int32_t sign;           // +1: the edge runs from 0 to the far end; -1: back
    int32_t incomingFirst;  // 1: the incoming picture fills the part before the edge
};

// Direction values, the index into pcubeTurns.
enum : uint32_t { PCUBE_UP = 0, PCUBE_RIGHT = 1, PCUBE_DOWN = 2, PCUBE_LEFT = 3 };

extern const PcubeTurn pcubeTurns[4];

// The turn for a direction value; every value past PCUBE_LEFT turns down.
const PcubeTurn* pcubeTurnFor(uint32_t direction);

// The turn's angle in whole degrees, -90 at position start and +90 at position
// length (truncated toward zero). Returns 0, or -1 and leaves *angle alone when the
// span is 0 (the angle is not a number).
int32_t pcubeTurnAngle(int32_t start, int32_t length, int32_t position, int32_t* angle);

// Where the two faces meet along an extent: trunc(half + sign x half x sin(angle)),
// half = extent / 2, sign +1 or -1. 0 <= result <= 2 x half.
int32_t pcubeEdgePosition(int32_t angle, int32_t extent, int32_t sign);

// The perspective strength, in per mille, that the cube renders with.
enum : int32_t { PCUBE_STRENGTH = 200 };

// One field of a turn; strength is the perspective strength in per mille (the
// render flows pass PCUBE_STRENGTH). A zero span shows the incoming picture.
void pcubeTurn(const PcubeTurn* turn, int32_t start, int32_t length, int32_t position,
               ImageView* incoming, const ImageView* outgoing, ImageView* out,
               const ImageRegion* region, int32_t strength);

// The turn angle divides by the span, so a span of 0 or less fails the render.
constexpr SpanRule pcubeSpan = SPAN_POSITIVE;

// The picture at its place: the turn its direction item picks (up, right, down,
// left; the value is compared unsigned, so 4 and up and negative values turn
// down), with PCUBE_STRENGTH. Always returns 0.
int32_t pcubePicture(const PcubeValues* values, TransitionPicture* picture);

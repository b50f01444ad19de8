// Bouncer: the incoming picture falls into the field from above over the
// outgoing one, bounces twice and comes to rest covering the field. Only whole
// region lines move; nothing is scaled or blended.
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"
#include "plugins/transitionPicture.h"

// A zero span is left to the routine: it shows the incoming picture then, and no
// integer division is involved.
constexpr SpanRule bouncerSpan = SPAN_ANY;

// The picture at its place, with bouncerRender from the start (Bouncer has no
// parameters). Always returns 0.
int32_t bouncerPicture(const BouncerValues* values, TransitionPicture* picture);

// How many lines of the incoming picture lie above the region's top line at this
// position: the region height h at the start, 0 when the picture touches the
// bottom edge. Never negative; 0 where the bounce curve is not a number (a zero
// span).
int32_t bouncerOffset(int32_t start, int32_t length, int32_t position, int32_t height);

// Writes every region line of out: the outgoing picture's region, with the
// incoming picture's lines offset..h-1 over region lines 0..h-offset-1. The span
// is length - start; position is used as it comes. Always returns 0.
int32_t bouncerRender(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                      const ImageView* outgoing, const ImageView* out, const ImageRegion* region);

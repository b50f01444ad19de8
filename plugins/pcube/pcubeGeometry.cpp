/*
 * Integer arithmetic that splits a strength about an edge and ramps it per position.
 */
#include "plugins/pcube/pcubeGeometry.h"

static const int32_t kPerMille = 1000;

int32_t pcubeShrink(int32_t length, int32_t permille)
{
    // 32-bit product, wrapping as the machine does instead of overflowing.
    const int32_t product =
        (int32_t)((uint32_t)length * ((uint32_t)kPerMille - (uint32_t)permille));
    return product / kPerMille;
}

PcubeWidening pcubeWideningFor(int32_t extent, int32_t edge, int32_t strength)
{
    // Edge 200 of 201 at strength 200 gives e2 = 199, e1 = 1.
    const int32_t e2 = edge * strength / extent;
    return {strength - e2, e2, edge, extent};
}

int32_t pcubeWideningAt(const PcubeWidening* w, int32_t r)
{
    // For r from 0 to extent - 1 neither divisor is zero: edge 0 takes the second branch, edge =
    // extent the first.
    return r < w->edge ? r * w->e1 / w->edge : (w->extent - r) * w->e2 / (w->extent - w->edge);
}

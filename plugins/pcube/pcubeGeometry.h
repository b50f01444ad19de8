// The cube's perspective in integers, the same for the plain copies (pcube.cpp)
// and the line-by-line routines (pcubeFast.cpp): how much each line or column is
// widened, and the centre segment that is spread over it.
#pragma once
#include <stdint.h>

// length x (1000 - permille) / 1000, 32-bit, truncating toward zero.
int32_t pcubeShrink(int32_t length, int32_t permille);

// The widening along an extent whose faces meet at edge, for a strength in per
// mille: e2 = edge x strength / extent at the edge, e1 = strength - e2 toward it.
struct PcubeWidening {
    int32_t e1, e2, edge, extent;
};

PcubeWidening pcubeWideningFor(int32_t extent, int32_t edge, int32_t strength);

// Per mille at position r: r x e1 / edge before the edge, (extent - r) x e2 /
// (extent - edge) from it on.
int32_t pcubeWideningAt(const PcubeWidening* widening, int32_t r);

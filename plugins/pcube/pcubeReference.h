// The cube as first written, kept as the reference that the line-by-line routines
// must match byte for byte: every face and every perspective line a stretched copy
// of the image library, column by column for the vertical turns' faces and for the
// horizontal turns' perspective pass, and a whole-region copy for the snapshot.
#pragma once
#include <stdint.h>

#include "imagelib/yuv8copylinedim.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "plugins/pcube/pcube.h"

// The four turns by direction value (up, right, down, left); other values turn down.
struct ReferenceTurn {
    bool vertical;
    int32_t sign;
    bool incomingFirst;
};

inline ReferenceTurn referenceTurnFor(uint32_t direction)
{
    const ReferenceTurn turns[] = {
        {true, -1, false}, {false, +1, true}, {true, +1, true}, {false, -1, false}};
    return turns[direction < 4 ? direction : 2];
}

inline void referencePerspective(bool rows, const ImageView* scratch, const ImageView* out,
                                 const ImageRegion* region, int32_t edge, int32_t strength)
{
    if (strength == 0)
        return;
    const int32_t along = rows ? region->h : region->w;
    const int32_t across = rows ? region->w : region->h;
    if (along <= 0 || across <= 0)
        return;
    yuv8fastcopyregion(out, scratch, region);
    const int32_t e2 = edge * strength / along;
    const int32_t e1 = strength - e2;
    for (int32_t r = 0; r < along; ++r) {
        const int32_t q = r < edge ? r * e1 / edge : (along - r) * e2 / (along - edge);
        const int32_t s = pcubeShrink(across - 1, q);
        const int32_t l = (across - s) / 2;
        if (rows)
            yuv8copyhline(scratch, out, region, l, r, l + s, 0, r, region->w - 1);
        else
            yuv8copyvline(scratch, out, region, r, l, l + s, r, 0, region->h - 1);
    }
}

inline void referenceTurn(uint32_t direction, int32_t start, int32_t length, int32_t position,
                          const ImageView* incoming, const ImageView* outgoing,
                          const ImageView* out, const ImageRegion* region, int32_t strength)
{
    const ReferenceTurn turn = referenceTurnFor(direction);
    if (region->w <= 0 || region->h <= 0)
        return;
    int32_t angle;
    if (pcubeTurnAngle(start, length, position, &angle) != 0) {
        yuv8fastcopyregion(incoming, out, region);
        return;
    }
    const int32_t along = turn.vertical ? region->h : region->w;
    const int32_t across = turn.vertical ? region->w : region->h;
    const int32_t edge = pcubeEdgePosition(angle, along, turn.sign);
    const ImageView* first = turn.incomingFirst ? incoming : outgoing;
    const ImageView* second = turn.incomingFirst ? outgoing : incoming;
    const int32_t half = along / 2, p2 = edge / 2;
    for (int32_t c = 0; c < across; ++c) {
        if (turn.vertical) {
            yuv8copyvline(first, out, region, c, half - p2, along - 1, c, 0, edge);
            yuv8copyvline(second, out, region, c, 0, along - p2, c, edge, along);
        } else {
            yuv8copyhline(first, out, region, half - p2, c, along - 1, 0, c, edge);
            yuv8copyhline(second, out, region, 0, c, along - p2, edge, c, along);
        }
    }
    referencePerspective(turn.vertical, incoming, out, region, edge, strength);
}

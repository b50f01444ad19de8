#include "plugins/pcube/pcube.h"

#include <math.h>

#include "imagelib/yuv8copylinedim.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "plugins/pcube/pcubeFast.h"

static const double kHalfTurnDegrees = 180.0;
static const double kQuarterTurnDegrees = 90.0;
static const double kPi = 3.141592653589793;

const PcubeTurn pcubeTurns[4] = {
    {1, -1, 0},  // up: the incoming picture rises from the bottom edge
    {0, +1, 1},  // right: it enters from the left edge
    {1, +1, 1},  // down: from the top edge
    {0, -1, 0},  // left: from the right edge
};

namespace {

// Truncation toward zero; values beyond 32 bits give the processor's "integer
// indefinite" (the lowest int32), as the converting instruction does, so that
// no build depends on undefined behaviour.
int32_t truncateToInt32(double x)
{
    if (x > -2147483649.0 && x < 2147483648.0)
        return (int32_t)x;
    return INT32_MIN;
}

// The cube as defined, for pictures the fast routines do not take (sizes that
// differ, odd widths, pictures that overlap, strengths beyond 0..1000, or line
// buffers that could not be allocated): both faces, squeezed along the turn axis,
// meeting at edge, column by column (or line by line). The first face's positions
// half - edge/2 .. E - 1 land on 0 .. edge, the second face's 0 .. E - edge/2 on
// edge .. E (E itself lies outside the region and is dropped by the copy).
void drawFaces(int32_t vertical, const ImageView* first, const ImageView* second, ImageView* out,
               const ImageRegion* region, int32_t edge)
{
    const int32_t along = vertical ? region->h : region->w;
    const int32_t across = vertical ? region->w : region->h;
    const int32_t half = along / 2, p2 = edge / 2;
    for (int32_t c = 0; c < across; ++c) {
        if (vertical) {
            yuv8copyvline(first, out, region, c, half - p2, along - 1, c, 0, edge);
            yuv8copyvline(second, out, region, c, 0, along - p2, c, edge, along);
        } else {
            yuv8copyhline(first, out, region, half - p2, c, along - 1, 0, c, edge);
            yuv8copyhline(second, out, region, 0, c, along - p2, edge, c, along);
        }
    }
}

// Widens each line (or column) r of out from a centre segment of the snapshot in
// scratch: by r x e1 / edge per mille before the edge, by (E - r) x e2 / (E - edge)
// from the edge on, so the widening peaks next to the edge.
void perspective(int32_t rows, ImageView* scratch, ImageView* out, const ImageRegion* region,
                 int32_t edge, int32_t strength)
{
    const int32_t along = rows ? region->h : region->w;
    const int32_t across = rows ? region->w : region->h;
    yuv8fastcopyregion(out, scratch, region);
    const PcubeWidening w = pcubeWideningFor(along, edge, strength);
    for (int32_t r = 0; r < along; ++r) {
        const int32_t s = pcubeShrink(across - 1, pcubeWideningAt(&w, r));
        const int32_t l = (across - s) / 2;
        if (rows)
            yuv8copyhline(scratch, out, region, l, r, l + s, 0, r, region->w - 1);
        else
            yuv8copyvline(scratch, out, region, r, l, l + s, r, 0, region->h - 1);
    }
}

}  // namespace

const PcubeTurn* pcubeTurnFor(uint32_t direction)
{
    return &pcubeTurns[direction <= PCUBE_LEFT ? direction : PCUBE_DOWN];
}

int32_t pcubeTurnAngle(int32_t start, int32_t length, int32_t position, int32_t* angle)
{
    const int32_t span = (int32_t)((uint32_t)length - (uint32_t)start);
    if (span == 0)
        return -1;
    // Multiply, then divide, then subtract: the order decides the truncation.
    const double x = (double)position * kHalfTurnDegrees / (double)span - kQuarterTurnDegrees;
    *angle = truncateToInt32(x);
    return 0;
}

int32_t pcubeEdgePosition(int32_t angle, int32_t extent, int32_t sign)
{
    const int32_t half = extent / 2;
    const double s = sin((double)angle * kPi / kHalfTurnDegrees);
    return truncateToInt32((double)half + (double)sign * (double)half * s);
}

void pcubeTurn(const PcubeTurn* turn, int32_t start, int32_t length, int32_t position,
               ImageView* incoming, const ImageView* outgoing, ImageView* out,
               const ImageRegion* region, int32_t strength)
{
    // An empty region has nothing to draw (and the perspective pass would divide
    // by its zero extent).
    if (region->w <= 0 || region->h <= 0)
        return;
    int32_t angle;
    if (pcubeTurnAngle(start, length, position, &angle) != 0) {
        // A zero span has no angle: show the incoming picture, as Bouncer does.
        yuv8fastcopyregion(incoming, out, region);
        return;
    }
    const int32_t vertical = turn->vertical;
    const int32_t edge = pcubeEdgePosition(angle, vertical ? region->h : region->w, turn->sign);
    const ImageView* first = turn->incomingFirst ? incoming : outgoing;
    const ImageView* second = turn->incomingFirst ? outgoing : incoming;
    if (pcubeFastTurn(vertical, first, second, incoming, out, region, edge, strength))
        return;
    drawFaces(vertical, first, second, out, region, edge);
    if (strength != 0)
        perspective(vertical, incoming, out, region, edge, strength);
}

int32_t pcubePicture(const PcubeValues* values, TransitionPicture* p)
{
    pcubeTurn(pcubeTurnFor((uint32_t)values->direction), 0, p->span, p->position, &p->incoming,
              &p->outgoing, &p->out, &p->region, PCUBE_STRENGTH);
    return 0;
}

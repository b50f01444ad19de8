#include "transitions/pcube.h"

#include <math.h>

#include "imagelib/yuv8copylinedim.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"

static const double kHalfTurnDegrees = 180.0;
static const double kQuarterTurnDegrees = 90.0;
static const double kPi = 3.141592653589793;
static const int32_t kPerMille = 1000;

namespace {

// Which way a turn runs and which picture is drawn before the edge.
struct Turn {
    bool vertical;  // along the lines (up, down) or along the columns (left, right)
    int32_t sign;   // +1: the edge runs from 0 to the far end; -1: back
    bool incomingFirst;
};

const Turn kUp = {true, -1, false};
const Turn kRight = {false, +1, true};
const Turn kDown = {true, +1, true};
const Turn kLeft = {false, -1, false};

// Truncation toward zero; values beyond 32 bits give the processor's "integer
// indefinite" (the lowest int32), as the converting instruction does, so that
// no build depends on undefined behaviour.
int32_t truncateToInt32(double x)
{
    if (x > -2147483649.0 && x < 2147483648.0)
        return (int32_t)x;
    return INT32_MIN;
}

// Both faces, squeezed along the turn axis, meeting at edge: the first face's
// positions half - edge/2 .. E - 1 land on 0 .. edge, the second face's 0 .. E - edge/2
// on edge .. E (E itself lies outside the region and is dropped by the copy).
void drawFaces(const Turn* turn, const ImageView* first, const ImageView* second,
               const ImageView* out, const ImageRegion* region, int32_t edge)
{
    const int32_t along = turn->vertical ? region->h : region->w;
    const int32_t across = turn->vertical ? region->w : region->h;
    const int32_t half = along / 2, p2 = edge / 2;
    for (int32_t c = 0; c < across; ++c) {
        if (turn->vertical) {
            yuv8copyvline(first, out, region, c, half - p2, along - 1, c, 0, edge);
            yuv8copyvline(second, out, region, c, 0, along - p2, c, edge, along);
        } else {
            yuv8copyhline(first, out, region, half - p2, c, along - 1, 0, c, edge);
            yuv8copyhline(second, out, region, 0, c, along - p2, edge, c, along);
        }
    }
}

void runTurn(const Turn* turn, int32_t start, int32_t length, int32_t position,
             const ImageView* incoming, const ImageView* outgoing, const ImageView* out,
             const ImageRegion* region, int32_t strength)
{
    // An empty region has nothing to draw (and the perspective pass would divide
    // by its zero extent).
    if (region->w <= 0 || region->h <= 0)
        return;
    int32_t angle;
    if (!pcubeTurnAngle(start, length, position, &angle)) {
        // A zero span has no angle: show the incoming picture, as Bouncer does.
        yuv8fastcopyregion(incoming, out, region);
        return;
    }
    const int32_t along = turn->vertical ? region->h : region->w;
    const int32_t edge = pcubeEdgePosition(angle, along, turn->sign);
    const ImageView* first = turn->incomingFirst ? incoming : outgoing;
    const ImageView* second = turn->incomingFirst ? outgoing : incoming;
    drawFaces(turn, first, second, out, region, edge);
    if (turn->vertical)
        pcubePerspectiveRows(incoming, out, region, edge, strength);
    else
        pcubePerspectiveColumns(incoming, out, region, edge, strength);
}

// Widens each line (or column) r of out from a centre segment of the snapshot in
// scratch: by r x e1 / edge per mille before the edge, by (E - r) x e2 / (E - edge)
// from the edge on, so the widening peaks next to the edge.
void perspective(bool rows, const ImageView* scratch, const ImageView* out,
                 const ImageRegion* region, int32_t edge, int32_t strength)
{
    if (strength == 0)
        return;
    const int32_t along = rows ? region->h : region->w;
    const int32_t across = rows ? region->w : region->h;
    if (along <= 0 || across <= 0)
        return;  // an empty region: nothing to widen, and no extent to divide by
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

}  // namespace

int32_t pcubeTurnAngle(int32_t start, int32_t length, int32_t position, int32_t* angle)
{
    const int32_t span = (int32_t)((uint32_t)length - (uint32_t)start);
    if (span == 0)
        return 0;
    // Multiply, then divide, then subtract: the order decides the truncation.
    const double x = (double)position * kHalfTurnDegrees / (double)span - kQuarterTurnDegrees;
    *angle = truncateToInt32(x);
    return 1;
}

int32_t pcubeEdgePosition(int32_t angle, int32_t extent, int32_t sign)
{
    const int32_t half = extent / 2;
    const double s = sin((double)angle * kPi / kHalfTurnDegrees);
    return truncateToInt32((double)half + (double)sign * (double)half * s);
}

int32_t pcubeShrink(int32_t length, int32_t permille)
{
    // 32-bit product, wrapping as the machine does instead of overflowing.
    const int32_t product =
        (int32_t)((uint32_t)length * ((uint32_t)kPerMille - (uint32_t)permille));
    return product / kPerMille;
}

void pcubePerspectiveRows(const ImageView* scratch, const ImageView* out, const ImageRegion* region,
                          int32_t edge, int32_t strength)
{
    perspective(true, scratch, out, region, edge, strength);
}

void pcubePerspectiveColumns(const ImageView* scratch, const ImageView* out,
                             const ImageRegion* region, int32_t edge, int32_t strength)
{
    perspective(false, scratch, out, region, edge, strength);
}

void pcubeTurnUp(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                 const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                 int32_t strength)
{
    runTurn(&kUp, start, length, position, incoming, outgoing, out, region, strength);
}

void pcubeTurnRight(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                    const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                    int32_t strength)
{
    runTurn(&kRight, start, length, position, incoming, outgoing, out, region, strength);
}

void pcubeTurnDown(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                   const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                   int32_t strength)
{
    runTurn(&kDown, start, length, position, incoming, outgoing, out, region, strength);
}

void pcubeTurnLeft(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                   const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                   int32_t strength)
{
    runTurn(&kLeft, start, length, position, incoming, outgoing, out, region, strength);
}

// On random pictures, regions and positions, every output pixel of both
// transitions is a copy of one input pixel: its luma and its pair's chroma come
// from the same input pixel. Nothing outside the region changes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/transitions/TransitionCheck.h"
#include "plugins/bouncer/bouncer.h"
#include "plugins/pcube/pcube.h"

namespace {

// Linear congruential step, wrapping at 32 bits. The low bits of such a state repeat after short
// periods, so the lowest eight are dropped and 24 remain.
uint32_t nextRandom(uint32_t* state)
{
    *state = *state * 1103515245u + 12345u;
    return *state >> 8;
}

// Both ends are included, and hi must not be below lo: hi = lo - 1 would make the divisor zero.
int32_t pick(uint32_t* state, int32_t lo, int32_t hi)
{
    return lo + (int32_t)(nextRandom(state) % (uint32_t)(hi - lo + 1));
}

// The (luma, Cb, Cr) triple of one pixel as one number.
uint32_t triple(TestPicture& p, int32_t x, int32_t y)
{
    // Stays below 1 << 24, so it can index inputTriples directly.
    return (uint32_t)p.luma(x, y) << 16 | (uint32_t)p.cb(x, y) << 8 | p.cr(x, y);
}

}  // namespace

TEST(TransitionProperty, EveryOutputPixelIsACopyOfOneInputPixel)
{
    // A fixed seed, so a failing round comes back the same on every run.
    uint32_t state = 2024;
    std::vector<bool> inputTriples(1u << 24);
    for (int32_t round = 0; round < 60; ++round) {
        const int32_t width = 16 * pick(&state, 1, 4), height = pick(&state, 2, 40);
        // Left edge and width are even, so the clip never splits a chroma pair. With width 16, cx
        // is 0 to 8; at cx = 8, cw is 0 to 8. A zero cw or ch is also drawn.
        const int16_t cx = (int16_t)(2 * pick(&state, 0, width / 4));
        const int16_t cw = (int16_t)(2 * pick(&state, 0, (width - cx) / 2));
        const int16_t cy = (int16_t)pick(&state, 0, height / 3);
        const int16_t ch = (int16_t)pick(&state, 0, height - cy);
        const ImageRegion region = makeRegion(width, height, cx, cy, cw, ch);
        // Reaches three steps before the start and three past the end of the transition.
        const int32_t length = pick(&state, 1, 60), position = pick(&state, -3, length + 3);
        for (int32_t routine = 0; routine < 5; ++routine) {
            TestPicture incoming = makePicture(width, height, nextRandom(&state));
            TestPicture outgoing = makePicture(width, height, nextRandom(&state));
            TestPicture out = makePicture(width, height, nextRandom(&state));
            const TestPicture incomingBefore = incoming, outgoingBefore = outgoing, outBefore = out;
            // Cleared for each routine, or triples of earlier pictures would let wrong pixels
            // pass.
            inputTriples.assign(inputTriples.size(), false);
            // Gathered before rendering, because the cube writes into the incoming picture.
            for (TestPicture* p : {&incoming, &outgoing})
                for (int32_t y = region.y0; y < region.y1; ++y)
                    for (int32_t x = region.x0; x < region.x1; ++x)
                        inputTriples[triple(*p, x, y)] = true;
            ImageView iv = incoming.view(), ov = outgoing.view(), outv = out.view();
            // Routine 0 is the bouncer; 1 to 4 are cube turns 0 to 3.
            if (routine == 0)
                bouncerRender(0, length, position, &iv, &ov, &outv, &region);
            else
                pcubeTurn(pcubeTurnFor((uint32_t)routine - 1), 0, length, position, &iv, &ov, &outv,
                          &region, 200);
            SCOPED_TRACE(::testing::Message()
                         << "round " << round << " routine " << routine << " " << width << "x"
                         << height << " clip " << cx << "," << cy << " " << cw << "x" << ch
                         << " position " << position << " of " << length);
            // Starts one past the even left edge, so only odd columns are looked up.
            for (int32_t y = region.y0; y < region.y1; ++y)
                for (int32_t x = region.x0 + 1; x < region.x1; x += 2)
                    ASSERT_TRUE(inputTriples[triple(out, x, y)]) << "pixel " << x << ", " << y;
            TestPicture outCopy = outBefore, incomingCopy = incomingBefore;
            EXPECT_TRUE(outsideUnchanged(out, outCopy, region));
            // The cube's scratch writes stay inside the region of the incoming picture.
            EXPECT_TRUE(outsideUnchanged(incoming, incomingCopy, region));
            EXPECT_EQ(outgoing.bytes, outgoingBefore.bytes);
        }
    }
}

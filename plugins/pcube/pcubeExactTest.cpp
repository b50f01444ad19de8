// The cube against its reference (pcubeReference.h), byte for byte over whole
// pictures: the output, the scratch writes into the incoming picture and the
// untouched outgoing one, on random pictures and clip rectangles, every direction,
// the ends of the position range and the strengths around the fast path's bounds.
#include <gtest/gtest.h>

#include "plugins/pcube/pcube.h"
#include "plugins/pcube/pcubeReference.h"
#include "tests/support/TestPicture.h"

namespace {

uint32_t nextRandom(uint32_t* state)
{
    *state = *state * 1103515245u + 12345u;
    return *state >> 8;
}

int32_t pick(uint32_t* state, int32_t lo, int32_t hi)
{
    return lo + (int32_t)(nextRandom(state) % (uint32_t)(hi - lo + 1));
}

struct Scene {
    int32_t width, height;
    int16_t cx, cy, cw, ch;
};

// A random clip rectangle of at least one pixel inside the picture: odd and even
// edges alike, and now and then the whole picture.
Scene randomScene(uint32_t* state, int32_t width, int32_t height)
{
    Scene s = {width, height, 0, 0, (int16_t)width, (int16_t)height};
    if (pick(state, 0, 3) != 0) {
        s.cx = (int16_t)pick(state, 0, width - 1);
        s.cw = (int16_t)pick(state, 1, width - s.cx);
        s.cy = (int16_t)pick(state, 0, height - 1);
        s.ch = (int16_t)pick(state, 1, height - s.cy);
    }
    return s;
}

// Runs the turn and the reference on copies of the same three pictures and compares
// all three afterwards.
::testing::AssertionResult turnMatches(const Scene& s, uint32_t direction, int32_t length,
                                       int32_t position, int32_t strength, uint32_t seed)
{
    TestPicture incoming = makePicture(s.width, s.height, seed);
    TestPicture outgoing = makePicture(s.width, s.height, seed + 1);
    TestPicture out = makePicture(s.width, s.height, seed + 2);
    TestPicture refIncoming = incoming, refOutgoing = outgoing, refOut = out;
    const ImageRegion region = makeRegion(s.width, s.height, s.cx, s.cy, s.cw, s.ch);
    ImageView iv = incoming.view(), ov = outgoing.view(), outv = out.view();
    pcubeTurn(pcubeTurnFor(direction), 0, length, position, &iv, &ov, &outv, &region, strength);
    ImageView riv = refIncoming.view(), rov = refOutgoing.view(), routv = refOut.view();
    referenceTurn(direction, 0, length, position, &riv, &rov, &routv, &region, strength);
    const char* what = out.bytes != refOut.bytes             ? "out"
                       : incoming.bytes != refIncoming.bytes ? "incoming"
                       : outgoing.bytes != refOutgoing.bytes ? "outgoing"
                                                             : nullptr;
    if (what == nullptr)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " differs: " << s.width << "x" << s.height << " clip " << s.cx << "," << s.cy
           << " " << s.cw << "x" << s.ch << " direction " << (int32_t)direction << " position "
           << position << " of " << length << " strength " << strength;
}

}  // namespace

TEST(PcubeExact, RandomPicturesAndRegions)
{
    // Widths: multiples of 16, other even widths (chroma groups across lines), below
    // 16, and odd ones (pairs across lines, the plain path).
    const int32_t widths[] = {16, 48, 720, 50, 34, 18, 2, 6, 14, 37, 21};
    const int32_t strengths[] = {200, 200, 200, 0, 1, 1000, 999, -40, 1300};
    uint32_t state = 7;
    for (int32_t width : widths) {
        for (int32_t round = 0; round < 10; ++round) {
            const int32_t height = width == 720 ? pick(&state, 20, 40) : pick(&state, 1, 37);
            const Scene s = randomScene(&state, width, height);
            const int32_t length = pick(&state, 1, 60);
            const int32_t positions[] = {
                0, 1, length / 2, length - 1, length, length + 3, pick(&state, 0, length)};
            for (uint32_t direction = 0; direction < 5; ++direction) {
                const int32_t strength = strengths[nextRandom(&state) % 9];
                for (int32_t position : positions)
                    ASSERT_TRUE(turnMatches(s, direction == 4 ? 0xFFFFFFFFu : direction, length,
                                            position, strength, nextRandom(&state)));
            }
        }
    }
}

TEST(PcubeExact, FullFieldEveryDirection)
{
    // The rendered case: a whole 720 x 288 field, strength 200, across the turn.
    const Scene s = {720, 288, 0, 0, 720, 288};
    const Scene clipped = {720, 288, 9, 3, 701, 283};
    for (uint32_t direction = 0; direction < 4; ++direction)
        for (int32_t position : {0, 3, 19, 25, 38, 50}) {
            EXPECT_TRUE(turnMatches(s, direction, 50, position, 200, 100 + position));
            EXPECT_TRUE(turnMatches(clipped, direction, 50, position, 200, 200 + position));
        }
}

TEST(PcubeExact, PicturesTheFastPathDoesNotTake)
{
    // Shared pictures: the plain copies.
    uint32_t seed = 3;
    for (uint32_t direction = 0; direction < 4; ++direction) {
        TestPicture shared = makePicture(40, 12, seed++), out = makePicture(40, 12, seed++);
        TestPicture refShared = shared, refOut = out;
        const ImageRegion region = makeRegion(40, 12, 3, 1, 30, 10);
        ImageView sv = shared.view(), outv = out.view();
        pcubeTurn(pcubeTurnFor(direction), 0, 10, 4, &sv, &sv, &outv, &region, 200);
        ImageView rsv = refShared.view(), routv = refOut.view();
        referenceTurn(direction, 0, 10, 4, &rsv, &rsv, &routv, &region, 200);
        EXPECT_EQ(out.bytes, refOut.bytes) << direction;
        EXPECT_EQ(shared.bytes, refShared.bytes) << direction;
    }
}

TEST(PcubeExact, WideFields)
{
    // Widths about where the line buffers leave the stack for the heap, the widths
    // of large frames, and the widest field a host gives; a few lines each.
    const int32_t widths[] = {2048, 2050, 2238, 2240, 2300, 4096, 4098, 7682, 8192, 32766};
    uint32_t state = 5;
    for (int32_t width : widths) {
        for (int32_t round = 0; round < 2; ++round) {
            const int32_t height = width > 8192 ? pick(&state, 1, 4) : pick(&state, 1, 24);
            const Scene s = randomScene(&state, width, height);
            const int32_t length = pick(&state, 1, 60);
            const int32_t positions[] = {0, length, pick(&state, 0, length)};
            for (uint32_t direction = 0; direction < 4; ++direction)
                for (int32_t position : positions)
                    ASSERT_TRUE(turnMatches(s, direction, length, position,
                                            round == 0 ? 200 : pick(&state, 0, 1000),
                                            nextRandom(&state)));
        }
    }
}

TEST(PcubeExact, EveryAngleOfSmallPictures)
{
    // A span of 180 fields turns the cube by one degree a field, so the faces meet at
    // every edge position the turn gives, both ends included.
    uint32_t state = 11;
    for (int32_t round = 0; round < 12; ++round) {
        const int32_t width = 2 * pick(&state, 1, 40) + (round % 6 == 5 ? 1 : 0);
        const Scene s = randomScene(&state, width, pick(&state, 1, 30));
        const int32_t strength = round % 4 == 3 ? 1000 : 200;
        for (uint32_t direction = 0; direction < 4; ++direction)
            for (int32_t position = 0; position <= 180; ++position)
                ASSERT_TRUE(turnMatches(s, direction, 180, position, strength, nextRandom(&state)));
    }
}

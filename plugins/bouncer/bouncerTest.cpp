#include <gtest/gtest.h>

#include "plugins/bouncer/bouncer.h"
#include "tests/transitions/TransitionCheck.h"

// Offsets for a region 288 lines high over a span of 50, positions 0..50, from an
// independent double-precision computation. Both builds must agree with it, which
// also shows that i386 and native give the same values. Position 25 is the
// sensitive one: the exact value is 144 and the double result lies just above.
static const int32_t kOffsets288[51] = {
    288, 284, 273, 255, 231, 201, 166, 127, 86,  43,  0,  42, 82, 119, 153, 181, 204,
    220, 231, 235, 232, 224, 211, 192, 169, 144, 115, 86, 56, 27, 0,   25,  47,  66,
    81,  92,  99,  101, 100, 96,  88,  79,  68,  55,  43, 31, 21, 12,  5,   1,   0};

TEST(BouncerOffset, Height288Span50)
{
    for (int32_t position = 0; position <= 50; ++position)
        EXPECT_EQ(bouncerOffset(0, 50, position, 288), kOffsets288[position]) << position;
    // The position is used as it comes; only the span subtracts the start.
    EXPECT_EQ(bouncerOffset(10, 60, 19, 288), 235);
}

TEST(BouncerOffset, MultipliesBeforeDividing)
{
    // Cases whose exact offset is a whole number, where dividing first (or
    // dividing the constant by the span) lands one line off.
    struct Case {
        int32_t length, position, offset;
    };
    const Case cases[] = {{6, 5, 71}, {15, 5, 216}, {22, 11, 143}, {26, 13, 144}, {150, 125, 72}};
    for (const Case& c : cases)
        EXPECT_EQ(bouncerOffset(0, c.length, c.position, 288), c.offset)
            << c.position << " of " << c.length;
}

TEST(BouncerOffset, FollowsTheBounceCurve)
{
    // offset / h against cos(pi t / 2) |cos(5 pi t / 2)|, three decimals.
    static const double kCurve[11] = {1, 0.698, 0, 0.630, 0.809, 0.5, 0, 0.321, 0.309, 0.111, 0};
    for (int32_t tenth = 0; tenth <= 10; ++tenth)
        EXPECT_NEAR(bouncerOffset(0, 10, tenth, 1000), 1000 * kCurve[tenth], 1.5) << tenth;
}

TEST(BouncerOffset, BeyondTheSpanAndZeroSpanShowTheIncomingPicture)
{
    // 1 < t < 3: the envelope is negative.
    for (int32_t position = 51; position < 150; ++position)
        EXPECT_EQ(bouncerOffset(0, 50, position, 288), 0) << position;
    // A zero span: the angles are not numbers (0 / 0) or infinite.
    for (int32_t start : {0, 7})
        for (int32_t position : {-3, 0, 5, 1000})
            EXPECT_EQ(bouncerOffset(start, start, position, 288), 0) << start << " " << position;
}

struct BouncerFixture : ::testing::Test {
    // A 288-line region inset in a 32 x 300 field.
    TestPicture incoming = makePicture(32, 300, 1);
    TestPicture outgoing = makePicture(32, 300, 2);
    TestPicture out = makePicture(32, 300, 3);
    ImageRegion region = makeRegion(32, 300, 4, 6, 24, 288);

    void render(int32_t length, int32_t position)
    {
        ImageView iv = incoming.view(), ov = outgoing.view(), outv = out.view();
        EXPECT_EQ(bouncerRender(0, length, position, &iv, &ov, &outv, &region), 0);
    }
};

TEST_F(BouncerFixture, WholeLinesOfTheIncomingPictureOverTheOutgoingOne)
{
    struct Case {
        int32_t length, position, offset;
    };
    const Case cases[] = {{50, 0, 288}, {50, 19, 235}, {50, 37, 101}, {50, 50, 0}, {0, 3, 0}};
    for (const Case& c : cases) {
        TestPicture before = out;
        const TestPicture incomingBefore = incoming, outgoingBefore = outgoing;
        render(c.length, c.position);
        const int32_t shown = region.h - c.offset;  // region lines showing the incoming picture
        EXPECT_TRUE(regionIsMapped(out, region,
                                   [&](int32_t x, int32_t y) {
                                       const int32_t k = y - region.y0;
                                       return k < shown ? PixelSource{&incoming, x,
                                                                      region.y0 + c.offset + k}
                                                        : PixelSource{&outgoing, x, y};
                                   }))
            << "position " << c.position << " of " << c.length;
        EXPECT_TRUE(outsideUnchanged(out, before, region));
        EXPECT_EQ(incoming.bytes, incomingBefore.bytes);
        EXPECT_EQ(outgoing.bytes, outgoingBefore.bytes);
    }
}

// Bouncer's render against bouncerRender called directly on the same views.
#include <gtest/gtest.h>

#include "tests/operator/OperatorHarness.h"
#include "transitions/bouncer.h"

namespace {

std::vector<uint8_t> expectedOutput(RenderBench& b, int32_t length, int32_t position)
{
    TestPicture field = b.original0, incoming = b.original1;
    TestPicture work = makeFilledPicture(field.width, field.height, 0);
    FieldImage target = b.field0;
    target.pixels = field.bytes.data();
    ImageView in1 = incoming.view(), in0 = field.view(), out = work.view();
    ImageRegion region;
    yuv8RegionInit(&region, &target);
    EXPECT_EQ(bouncerRender(0, length, position, &in1, &in0, &out, &region), 0);
    yuv8PutBack(&out, &target);
    return field.bytes;
}

// Positions 0, 10 and 8 of 50 leave the picture up, on the floor and in the air;
// a zero span shows the incoming picture and is no failure.
TEST(OPERATOR_SUITE(Render), MatchesTheBouncerRoutine)
{
    struct Case {
        int32_t length, position;
    };
    for (Case c : {Case{50, 0}, Case{50, 10}, Case{50, 8}, Case{0, 3}}) {
        SCOPED_TRACE(c.position);
        RenderBench b;
        b.host.putResult = 9;
        EXPECT_EQ(b.render(c.length, c.position), 9);
        EXPECT_EQ(b.picture0.bytes, expectedOutput(b, c.length, c.position));
    }
}

}  // namespace

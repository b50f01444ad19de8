// The cube's render: the choice value written before each render picks the turn
// routine, compared as an unsigned number (4 and up, and negatives, turn down).
#include <gtest/gtest.h>

#include "tests/operator/OperatorHarness.h"
#include "transitions/pcube.h"

namespace {

typedef void (*Turn)(int32_t, int32_t, int32_t, const ImageView*, const ImageView*,
                     const ImageView*, const ImageRegion*, int32_t);

std::vector<uint8_t> expectedOutput(RenderBench& b, Turn turn, int32_t length, int32_t position)
{
    TestPicture field = b.original0, incoming = b.original1;
    TestPicture work = makeFilledPicture(field.width, field.height, 0);
    FieldImage target = b.field0;
    target.pixels = field.bytes.data();
    ImageView in1 = incoming.view(), in0 = field.view(), out = work.view();
    ImageRegion region;
    yuv8RegionInit(&region, &target);
    turn(0, length, position, &in1, &in0, &out, &region, 200);
    yuv8PutBack(&out, &target);
    return field.bytes;
}

TEST(OPERATOR_SUITE(Render), ChoiceValuePicksTheTurn)
{
    struct Case {
        int32_t value;
        Turn turn;
    };
    const Case cases[] = {{0, pcubeTurnUp},   {1, pcubeTurnRight}, {2, pcubeTurnDown},
                          {3, pcubeTurnLeft}, {4, pcubeTurnDown},  {7, pcubeTurnDown},
                          {-1, pcubeTurnDown}};
    ChoiceParam* direction = (ChoiceParam*)tagValue(OPTAG_PARAM1);
    ASSERT_NE(direction, nullptr);
    std::vector<std::vector<uint8_t>> outputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RenderBench b;
        b.host.putResult = 4;
        direction->value = c.value;
        EXPECT_EQ(b.render(50, 10), 4);
        EXPECT_EQ(describeCalls(&b.host), "get0@10 get1@10 free1 put0");
        EXPECT_EQ(b.picture0.bytes, expectedOutput(b, c.turn, 50, 10));
        outputs.push_back(b.picture0.bytes);
    }
    direction->value = 0;
    // The four turns differ here, so a wrong pick would show.
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j)
            EXPECT_NE(outputs[i], outputs[j]) << i << " " << j;
}

}  // namespace

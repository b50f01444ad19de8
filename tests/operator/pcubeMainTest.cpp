// The cube's render: the choice value written before each render picks the turn
// routine, compared as an unsigned number (4 and up, and negatives, turn down).
#include <gtest/gtest.h>

#include "tests/operator/OperatorHarness.h"
#include "transitions/pcube.h"

namespace {

std::vector<uint8_t> expectedOutput(RenderBench& b, uint32_t direction, int32_t length,
                                    int32_t position)
{
    TestPicture field = b.original0, incoming = b.original1;
    TestPicture work = makeFilledPicture(field.width, field.height, 0);
    FieldImage target = b.field0;
    target.pixels = field.bytes.data();
    ImageView in1 = incoming.view(), in0 = field.view(), out = work.view();
    ImageRegion region;
    yuv8RegionInit(&region, &target);
    pcubeTurn(&pcubeTurns[direction], 0, length, position, &in1, &in0, &out, &region, 200);
    yuv8PutBack(&out, &target);
    return field.bytes;
}

TEST(OPERATOR_SUITE(Render), ChoiceValuePicksTheTurn)
{
    struct Case {
        int32_t value;
        uint32_t direction;
    };
    const Case cases[] = {{0, PCUBE_UP},   {1, PCUBE_RIGHT}, {2, PCUBE_DOWN}, {3, PCUBE_LEFT},
                          {4, PCUBE_DOWN}, {7, PCUBE_DOWN},  {-1, PCUBE_DOWN}};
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
        EXPECT_EQ(b.picture0.bytes, expectedOutput(b, c.direction, 50, 10));
        outputs.push_back(b.picture0.bytes);
    }
    direction->value = 0;
    // The four turns differ here, so a wrong pick would show.
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j)
            EXPECT_NE(outputs[i], outputs[j]) << i << " " << j;
}

}  // namespace

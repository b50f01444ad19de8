// A matte wipe's render against its engine called directly on the same views,
// the direction record read at every render, and the engine's failure path.
// FIELDFX_MATTE_COMPRESSED: the grid is decoded on open; FIELDFX_MATTE_PREFILLED:
// Swap1, drawn over a copy of input 0 and always forward.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "matte/alpha.h"
#include "tests/operator/OperatorHarness.h"

namespace {

class OPERATOR_SUITE(Matte)
    : public ::testing::Test {
protected:
    void SetUp() override { sendMessage(OPMSG_OPEN); }
    void TearDown() override { sendMessage(OPMSG_CLOSE); }
};

// Input 0 as the render must leave it: the engine's out, drawn over the original
// inputs, copied back over its clip rectangle.
std::vector<uint8_t> expectedOutput(RenderBench& b, int32_t length, int32_t position,
                                    int32_t direction)
{
    TestPicture field = b.original0, incoming = b.original1;
    TestPicture work = makeFilledPicture(field.width, field.height, 0);
    FieldImage target = b.field0;
    target.pixels = field.bytes.data();
    ImageView in1 = incoming.view(), in0 = field.view(), out = work.view();
    ImageRegion region;
    yuv8RegionInit(&region, &target);
    if (FIELDFX_MATTE_PREFILLED)
        yuv8fastcopyregion(&in0, &out, &region);
    MatteContext engine = {};
    patternDecode(&engine);
    EXPECT_EQ(alphaWipe(&engine, 0, length, position, &in1, &in0, &out, &region, direction), 0);
    patternRelease(&engine);
    alphaRelease(&engine);
    yuv8PutBack(&out, &target);
    return field.bytes;
}

TEST_F(OPERATOR_SUITE(Matte), RendersTheEngineWithTheDirectionRecordOfEachRender)
{
    RenderBench b;
    ChoiceParam* direction = (ChoiceParam*)tagValue(OPTAG_PARAM1);
    EXPECT_EQ(direction == nullptr, FIELDFX_MATTE_PREFILLED != 0);
    const int32_t directions = direction != nullptr ? 2 : 1;
    for (int32_t d = 0; d < directions; ++d) {
        SCOPED_TRACE(d);
        if (direction != nullptr)
            direction->value = d;  // as the host writes it between renders
        b.picture0 = b.original0;
        b.picture1 = b.original1;
        EXPECT_EQ(b.render(25, 10), 0);
        EXPECT_EQ(b.picture0.bytes, expectedOutput(b, 25, 10, d));
        EXPECT_NE(b.picture0.bytes, b.original0.bytes);
    }
    if (direction != nullptr)
        direction->value = 0;
}

// The engine cannot allocate its matte: the untouched work picture still goes into
// input 0's clip rectangle, then both fields go back, input 1 first.
TEST_F(OPERATOR_SUITE(Matte), EngineFailureWritesBackThenReleasesBothFields)
{
    RenderBench b;
    sendMessage(OPMSG_CLOSE);  // empty the matte cache
    sendMessage(OPMSG_OPEN);
    mallocHookWatch(b.workSize(), 0x5a, &b.host);
    mallocHookFailNext((size_t)(b.field0.width * b.field0.height));
    EXPECT_EQ(b.render(25, 10), -1);
    EXPECT_EQ(describeCalls(&b.host), "get0@10 get1@10 free1 free0");
    EXPECT_EQ(mallocHookWatchedFreeAt(), 2);
    const uint8_t inside = b.picture0.luma(b.field0.clipX + 1, b.field0.clipY + 1);
    EXPECT_EQ(inside, FIELDFX_MATTE_PREFILLED
                          ? b.original0.luma(b.field0.clipX + 1, b.field0.clipY + 1)
                          : 0x5a);
    EXPECT_TRUE(outsideClipUnchanged(b));
}

TEST_F(OPERATOR_SUITE(Matte), RendersWithoutOpenOnlyFromAPlainGrid)
{
    RenderBench b;
    sendMessage(OPMSG_CLOSE);
    b.host.putResult = 5;
    if (FIELDFX_MATTE_COMPRESSED) {
        // No decoded grid after close: the field fails; open brings it back.
        EXPECT_EQ(b.render(25, 10), -1);
        EXPECT_EQ(describeCalls(&b.host), "get0@10 get1@10 free1 free0");
        sendMessage(OPMSG_OPEN);
    }
    EXPECT_EQ(b.render(25, 10), 5);
    EXPECT_EQ(describeCalls(&b.host), "get0@10 get1@10 free1 put0");
}

}  // namespace

// Film's render flow: one input, the logging call when it is missing, and the
// settings built from the four records at each render.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "plugins/film/film.h"
#include "tests/operator/OperatorHarness.h"

// The operator's Film state (operator/film_main.cpp).
extern FilmContext filmOperatorContext;

namespace {

struct Records {
    ChoiceParam* tone;
    NumberParam* wear;
    NumberParam* spare;
    NumberParam* weave;
};

Records records()
{
    return {(ChoiceParam*)tagValue(OPTAG_PARAM1), (NumberParam*)tagValue(OPTAG_PARAM2),
            (NumberParam*)tagValue(OPTAG_PARAM3), (NumberParam*)tagValue(OPTAG_PARAM4)};
}

void setRecords(int32_t tone, int32_t wear, int32_t spare, int32_t weave)
{
    Records r = records();
    r.tone->value = tone;
    r.wear->value = wear;
    r.spare->value = spare;
    r.weave->value = weave;
}

class OPERATOR_SUITE(Render)
    : public ::testing::Test {
protected:
    void TearDown() override { setRecords(0, 30, 30, 0); }
};

TEST_F(OPERATOR_SUITE(Render), MissingFieldIsLoggedAndNothingElseCalled)
{
    RenderBench b;
    b.host.failGet[0] = 1;
    EXPECT_EQ(b.render(25, 7), -1);
    EXPECT_EQ(describeCalls(&b.host), "get0@7=null log");
    EXPECT_EQ(b.host.lastLog.a, 512);
    EXPECT_EQ(b.host.lastLog.b, 75);
    EXPECT_STREQ(b.host.lastLog.unit, "main");
    EXPECT_EQ(b.host.lastLog.c, 0x0CE70000);
    EXPECT_EQ(b.host.lastLog.d, 999);
}

TEST_F(OPERATOR_SUITE(Render), UnusableFieldOrNoWorkPictureHandsTheFieldBack)
{
    struct Case {
        const char* what;
        void (*spoil)(RenderBench*);
    };
    const Case cases[] = {
        {"clip past the right edge", [](RenderBench* b) { b->field0.clipWidth = 46; }},
        {"negative clip y", [](RenderBench* b) { b->field0.clipY = -1; }},
        {"no work picture", [](RenderBench* b) { mallocHookFailNext(b->workSize()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderBench b;
        c.spoil(&b);
        EXPECT_EQ(b.render(25, 7), -1);
        EXPECT_EQ(describeCalls(&b.host), "get0@7 free0");
        EXPECT_EQ(recordingHostHeld(&b.host), 0);
        EXPECT_EQ(b.picture0.bytes, b.original0.bytes);
    }
}

// Input 0 as the render must leave it, from filmRender run on the original with
// the given settings, the same film state and the same random numbers.
std::vector<uint8_t> expectedOutput(RenderBench& b, const FilmSettings& settings,
                                    const OperatorMessage& message, unsigned seed)
{
    TestPicture field = b.original0;
    TestPicture work = makeFilledPicture(field.width, field.height, 0);
    FieldImage target = b.field0;
    target.pixels = field.bytes.data();
    ImageView source = field.view(), out = work.view();
    ImageRegion region;
    yuv8RegionInit(&region, &target);
    FilmContext film = {};
    srand(seed);
    filmRender(&film, &source, &out, &region, &settings, message.field & 1);
    yuv8PutBack(&out, &target);
    return field.bytes;
}

// Tone item 2 is desaturation 100 with tint 30; the wear goes to all three damage
// amounts. The message goes through as it came (its parity picks the passes) and
// its length does not matter, 0 included.
TEST_F(OPERATOR_SUITE(Render), RendersTheEffectWithTheRecordsOfEachRender)
{
    setRecords(2, 50, 10, 60);
    const FilmSettings settings = {50, 50, 30, 100, 50, 10, 60};
    for (int32_t parity : {0, 1}) {
        SCOPED_TRACE(parity);
        RenderBench b;
        b.host.putResult = -8;
        filmOperatorContext = FilmContext();
        srand(77);
        EXPECT_EQ(b.render(0, 7, parity | 6), -8);
        EXPECT_EQ(describeCalls(&b.host), "get0@7 put0");
        OperatorMessage message = {OPMSG_RENDER, 0, parity | 6, 0, 7};
        EXPECT_EQ(b.picture0.bytes, expectedOutput(b, settings, message, 77));
        EXPECT_TRUE(outsideClipUnchanged(b));
    }
}

// A tone value outside the five items keeps the colours, as item 0 does.
TEST_F(OPERATOR_SUITE(Render), ToneOutsideTheItemsKeepsTheColours)
{
    std::vector<uint8_t> outputs[2];
    const int32_t tones[2] = {0, 9};
    for (int32_t i = 0; i < 2; ++i) {
        setRecords(tones[i], 30, 30, 0);
        RenderBench b;
        filmOperatorContext = FilmContext();
        srand(3);
        EXPECT_EQ(b.render(25, 7), 0);
        outputs[i] = b.picture0.bytes;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace

// The core the hosts share: where the fields of a frame stand, and parameter
// values parsed, chosen, clamped and formatted by one set of rules.
#include <math.h>

#include <gtest/gtest.h>

#include "core/fieldPlan.h"
#include "core/values.h"

namespace {

TEST(FieldPlan, FramesToPositionsAndParities)
{
    struct Case {
        FieldOrder order;
        int64_t frames, index;
        int32_t pictures, length, position0, position1, parity0, parity1;
    } cases[] = {
        // Frame k of N interlaced frames: positions 2k and 2k + 1 of 2N, first field
        // in time first.
        {FIELD_ORDER_TOP_FIRST, 25, 0, 2, 50, 0, 1, FIELD_TOP, FIELD_BOTTOM},
        {FIELD_ORDER_TOP_FIRST, 25, 24, 2, 50, 48, 49, FIELD_TOP, FIELD_BOTTOM},
        {FIELD_ORDER_BOTTOM_FIRST, 4, 3, 2, 8, 6, 7, FIELD_BOTTOM, FIELD_TOP},
        // A progressive frame is one picture at position k of N.
        {FIELD_ORDER_PROGRESSIVE, 10, 3, 1, 10, 3, 4, FIELD_WHOLE, FIELD_WHOLE},
        // Beyond either end: the positions are clamped to the span.
        {FIELD_ORDER_TOP_FIRST, 4, 9, 2, 8, 8, 8, FIELD_TOP, FIELD_BOTTOM},
        {FIELD_ORDER_TOP_FIRST, 4, -3, 2, 8, 0, 1, FIELD_TOP, FIELD_BOTTOM},
        // A span longer than a message can carry is the longest one.
        {FIELD_ORDER_TOP_FIRST, (int64_t)1 << 40, 5, 2, INT32_MAX, 10, 11, FIELD_TOP, FIELD_BOTTOM},
        {FIELD_ORDER_TOP_FIRST, 0, 0, 2, 0, 0, 0, FIELD_TOP, FIELD_BOTTOM},
    };
    for (const Case& c : cases) {
        FieldPlacement p;
        fieldPlanFrame(c.order, c.frames, c.index, &p);
        SCOPED_TRACE(testing::Message()
                     << "order " << c.order << ", frame " << c.index << " of " << c.frames);
        EXPECT_EQ(p.pictures, c.pictures);
        EXPECT_EQ(p.length, c.length);
        EXPECT_EQ(p.position[0], c.position0);
        EXPECT_EQ(p.position[1], c.position1);
        EXPECT_EQ(p.parity[0], c.parity0);
        if (c.pictures == 2) {
            EXPECT_EQ(p.parity[1], c.parity1);
        }
    }
    EXPECT_EQ(fieldMessageParity(FIELD_WHOLE), 0);
    EXPECT_EQ(fieldMessageParity(FIELD_BOTTOM), 1);
}

// A host given a progress instead of a frame: the first picture at progress x
// length, rounded, the second one later, both within the span.
TEST(FieldPlan, ProgressPlacesTheFirstPicture)
{
    struct Case {
        FieldOrder order;
        int64_t frames;
        double progress;
        int32_t length, position0, position1;
    } cases[] = {
        {FIELD_ORDER_TOP_FIRST, 10, 0.3, 20, 6, 7},   // frame 3 of 10: as fieldPlanFrame
        {FIELD_ORDER_TOP_FIRST, 10, 0.33, 20, 7, 8},  // between frames: rounded
        {FIELD_ORDER_BOTTOM_FIRST, 10, 1.0, 20, 20, 20},
        {FIELD_ORDER_TOP_FIRST, 10, 7.5, 20, 20, 20},  // clamped
        {FIELD_ORDER_TOP_FIRST, 10, -1.0, 20, 0, 1},
        {FIELD_ORDER_TOP_FIRST, 10, NAN, 20, 0, 1},  // not a number counts as 0
        {FIELD_ORDER_PROGRESSIVE, 4, 0.5, 4, 2, 3},
    };
    for (const Case& c : cases) {
        FieldPlacement p;
        fieldPlanAt(c.order, c.frames, c.progress, &p);
        SCOPED_TRACE(testing::Message() << "progress " << c.progress);
        EXPECT_EQ(p.pictures, fieldPictures(c.order));
        EXPECT_EQ(p.length, c.length);
        EXPECT_EQ(p.position[0], c.position0);
        EXPECT_EQ(p.position[1], c.position1);
        EXPECT_EQ(p.parity[0], fieldParity(c.order, 0));
    }
}

const CatalogueOperator* op(const char* plugin)
{
    const CatalogueOperator* found = catalogueFind(plugin);
    EXPECT_NE(found, nullptr) << plugin;
    return found;
}

TEST(Values, RecordsByNameAreTheDeclarationsSlots)
{
    PluginValues v;
    valuesDefault(op("fx1_film"), &v);
    EXPECT_EQ(v.Film.tone, 0);
    EXPECT_EQ(v.Film.wear, 30);
    EXPECT_EQ(v.Film.spare, 30);
    EXPECT_EQ(v.Film.weave, 0);
    int32_t index = -1;
    ASSERT_NE(valueParam(op("fx1_film"), "weave", &index), nullptr);
    v.slot[index] = 77;
    EXPECT_EQ(v.Film.weave, 77);
    ASSERT_NE(valueParam(op("fx2_pcube"), "turn", &index), nullptr);
    v.slot[index] = 3;
    EXPECT_EQ(v.Pcube.direction, 3);
    // Swap1's direction is not listed: no host can name it.
    EXPECT_EQ(valueParam(op("fx2_swap1"), "direction", nullptr), nullptr);
    EXPECT_EQ(valueParam(op("fx2_fly"), "frames", nullptr), nullptr);
}

// The hosts that refuse (fxhost) and the ones that clamp (frei0r, MLT) take the
// same texts; they differ only in what is out of range or unknown.
TEST(Values, ParseRefusesWhatChooseClamps)
{
    const CatalogueParam* turn = valueParam(op("fx2_pcube"), "turn", nullptr);
    const CatalogueParam* wear = valueParam(op("fx1_film"), "wear", nullptr);
    // Two decimals: values in hundredths of a level.
    const CatalogueParam* softness = valueParam(op("fieldfx_matte"), "softness", nullptr);
    struct Case {
        const CatalogueParam* param;
        const char* text;
        int32_t parsed;  // -1: refused
        int32_t chosen;  // -1: unknown, kept
    } cases[] = {
        {turn, "left", 3, 3},
        {turn, "LEFT", 3, 3},
        {turn, "2", 2, 2},
        {turn, "9", -1, 3},
        {turn, "-2", -1, 0},
        {turn, "sideways", -1, -1},
        {turn, "", -1, -1},
        {turn, " up", -1, -1},
        {wear, "60", 60, 60},
        {wear, "+7", 7, 7},
        {wear, "101", -1, 100},
        {wear, "-1", -1, 0},
        {wear, "6o", -1, -1},
        {wear, "1e2", -1, -1},
        {wear, "99999999999999999999", -1, -1},
        {&fieldOrderChoice, "bottom first", 2, 2},
        {softness, "2.5", 250, 250},
        {softness, ".5", 50, 50},
        {softness, "0.004", 0, 0},
        {softness, "1e1", 1000, 1000},
        {softness, "300", -1, 25500},
        {softness, "nan", -1, -1},
        {softness, "1e400", -1, -1},
        {softness, "2,5", -1, -1},
        {softness, "+-5", -1, -1},
        {softness, "0x10", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.param->key) + "=" + c.text);
        int32_t value = -1;
        std::string error;
        EXPECT_EQ(valueParse(c.param, c.text, &value, &error), c.parsed >= 0);
        if (c.parsed >= 0) {
            EXPECT_EQ(value, c.parsed);
        } else {
            EXPECT_NE(error.find(valueRange(c.param)), std::string::npos) << error;
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
        value = -1;
        EXPECT_EQ(valueChoose(c.param, c.text, &value), c.chosen >= 0);
        EXPECT_EQ(value, c.chosen);
    }
    EXPECT_FALSE(valueChoose(turn, nullptr, nullptr));
    // Below 0, where the table's -1 cannot stand: the default -1 and a clamped -5.
    int32_t value = 0;
    std::string error;
    EXPECT_TRUE(valueParse(softness, "-1", &value, &error));
    EXPECT_EQ(value, -100);
    EXPECT_FALSE(valueParse(softness, "-5", &value, &error));
    EXPECT_EQ(error, "softness is a number from -1 to 255, not '-5'");
    EXPECT_TRUE(valueChoose(softness, "-5", &value));
    EXPECT_EQ(value, -100);
}

// The one path of every host: under either rule the same words; refusing keeps
// the value, clamping says what it uses instead.
TEST(Values, TakeRefusesOrClampsInTheSameWords)
{
    const CatalogueParam* wear = valueParam(op("fx1_film"), "wear", nullptr);
    const CatalogueParam* tone = valueParam(op("fx1_film"), "tone", nullptr);
    struct Case {
        const CatalogueParam* param;
        const char* text;
        int32_t refused, clamped;  // the value after each rule, from 30 or item 3
        const char* said;          // "" for a clean parse
        const char* using_;
    } cases[] = {
        {wear, "60", 60, 60, "", ""},
        {wear, "200", 30, 100, "wear is a whole number from 0 to 100, not '200'", "; using 100"},
        {wear, "lots", 30, 30, "wear is a whole number from 0 to 100, not 'lots'", "; using 30"},
        {wear, nullptr, 30, 30, "wear is a whole number from 0 to 100, not ''", "; using 30"},
        {tone, "SEPIA", 3, 3, "", ""},
        {tone, "9", 3, 4, "tone is one of colour, grey, warm, sepia, deep-sepia, not '9'",
         "; using deep-sepia"},
        {tone, "sepiaa", 3, 3, "tone is one of colour, grey, warm, sepia, deep-sepia, not 'sepiaa'",
         "; using sepia"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const int32_t before = c.param == wear ? 30 : 3;
        const bool clean = *c.said == '\0';
        int32_t value = before;
        std::string message;
        EXPECT_EQ(valueTake(c.param, c.text, VALUE_REFUSE, &value, &message), clean);
        EXPECT_EQ(value, c.refused);
        EXPECT_EQ(message, c.said);
        value = before;
        message.clear();
        EXPECT_EQ(valueTake(c.param, c.text, VALUE_CLAMP, &value, &message), clean);
        EXPECT_EQ(value, c.clamped);
        EXPECT_EQ(message, clean ? "" : std::string(c.said) + c.using_);
    }
}

TEST(Values, FormatAndRangeAreWhatAUserTypes)
{
    const CatalogueParam* tone = valueParam(op("fx1_film"), "tone", nullptr);
    const CatalogueParam* weave = valueParam(op("fx1_film"), "weave", nullptr);
    EXPECT_EQ(valueRange(tone), "colour, grey, warm, sepia, deep-sepia");
    EXPECT_EQ(valueRange(weave), "0 to 100");
    EXPECT_EQ(valueFormat(tone, 4), "deep-sepia");
    EXPECT_EQ(valueFormat(tone, 7), "7");  // a value no item has, as the host wrote it
    EXPECT_EQ(valueFormat(weave, 40), "40");
    EXPECT_EQ(valueClamp(tone, -5), 0);
    EXPECT_EQ(valueClamp(weave, (int64_t)1 << 40), 100);
    EXPECT_EQ(valueRange(&fieldOrderChoice), "progressive, top first, bottom first");

    const CatalogueParam* softness = valueParam(op("fieldfx_matte"), "softness", nullptr);
    EXPECT_EQ(valueRange(softness), "-1 to 255");
    EXPECT_EQ(valueFormat(softness, 250), "2.5");
    EXPECT_EQ(valueFormat(softness, 5), "0.05");
    EXPECT_EQ(valueFormat(softness, -100), "-1");
    EXPECT_EQ(valueFormat(softness, 0), "0");
}

// The matte's picture is a text the hosts hand to its kind; its record keeps a
// slot for it, so the slots stay the declaration's.
TEST(Values, APictureIsAParameterWithoutAValue)
{
    const CatalogueParam* picture = valuePicture(op("fieldfx_matte"));
    ASSERT_NE(picture, nullptr);
    EXPECT_STREQ(picture->key, "picture");
    EXPECT_EQ(valuePicture(op("fx2_fly")), nullptr);
    PluginValues v;
    valuesDefault(op("fieldfx_matte"), &v);
    EXPECT_EQ(v.Matte.picture, 0);
    EXPECT_EQ(v.Matte.softness, -100);
    int32_t index = -1;
    ASSERT_NE(valueParam(op("fieldfx_matte"), "direction", &index), nullptr);
    v.slot[index] = 1;
    EXPECT_EQ(v.Matte.direction, 1);
    int32_t value = 7;
    EXPECT_FALSE(valueChoose(picture, "/a/b.png", &value));
    EXPECT_EQ(value, 7);
}

}  // namespace

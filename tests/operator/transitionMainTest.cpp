// A transition of the shared units: its render, with every value its records
// take written before the render, against its picture routine called directly on
// the same views with those values, at positions across the span (and a span of
// 0 where its rule allows one). thisPlugin.h names the routine and its values.
#include <gtest/gtest.h>

#include <vector>

#include "core/catalogue.h"
#include "tests/operator/OperatorHarness.h"
#include "thisPlugin.h"

namespace {

std::vector<uint8_t> expectedOutput(RenderBench& b, const PluginValues& values, int32_t span,
                                    int32_t position)
{
    TestPicture field = b.original0, incoming = b.original1;
    TestPicture work = makeFilledPicture(field.width, field.height, 0);
    FieldImage target = b.field0;
    target.pixels = field.bytes.data();
    TransitionPicture picture = {incoming.view(), field.view(), work.view(), {}, span, position};
    yuv8RegionInit(&picture.region, &target);
    EXPECT_EQ(THIS_PICTURE(&values.THIS_MEMBER, &picture), 0);
    yuv8PutBack(&picture.out, &target);
    return field.bytes;
}

// The value word of the listed parameter i's record.
int32_t* recordValue(const CatalogueOperator* op, int32_t i)
{
    int32_t tag = 0;
    for (int32_t k = 0; k < i; ++k)
        tag += op->params[k].listed;
    const uintptr_t record = tagValue(OPTAG_PARAM1 + tag);
    if (op->params[i].type == PARAM_CHOICE)
        return &((ChoiceParam*)record)->value;
    return &((NumberParam*)record)->value;
}

TEST(OPERATOR_SUITE(Render), MatchesThePictureRoutineForEveryValue)
{
    const CatalogueOperator* op = catalogueFind(FIELDFX_PLUGIN);
    ASSERT_NE(op, nullptr);
    PluginValues initial = {};
    for (int32_t i = 0; i < op->paramCount; ++i)
        initial.slot[i] = op->params[i].initial;
    // One parameter at a time over what its record may hold (a choice's items, one
    // past them and -1; a number's ends and default), the others at their default.
    std::vector<PluginValues> settings = {initial};
    for (int32_t i = 0; i < op->paramCount; ++i) {
        const CatalogueParam* p = &op->params[i];
        if (!p->listed)
            continue;
        std::vector<int32_t> values = {p->minimum, p->maximum, p->initial};
        if (p->type == PARAM_CHOICE) {
            values = {-1, p->itemCount};
            for (int32_t k = 0; k < p->itemCount; ++k)
                values.push_back(k);
        }
        for (int32_t v : values) {
            PluginValues s = initial;
            s.slot[i] = v;
            settings.push_back(s);
        }
    }
    struct Place {
        int32_t span, position;
    };
    std::vector<Place> places = {{50, 0}, {50, 8}, {50, 10}, {50, 25}, {50, 50}};
    if (THIS_SPAN == SPAN_ANY)
        places.push_back({0, 3});
    for (const PluginValues& s : settings) {
        for (int32_t i = 0; i < op->paramCount; ++i)
            if (op->params[i].listed)
                *recordValue(op, i) = s.slot[i];
        for (const Place& at : places) {
            SCOPED_TRACE(::testing::Message() << "values " << s.slot[0] << " " << s.slot[1] << ", "
                                              << at.position << " of " << at.span);
            RenderBench b;
            b.host.putResult = 9;
            EXPECT_EQ(b.render(at.span, at.position), 9);
            EXPECT_EQ(b.picture0.bytes, expectedOutput(b, s, at.span, at.position));
        }
    }
    for (int32_t i = 0; i < op->paramCount; ++i)
        if (op->params[i].listed)
            *recordValue(op, i) = initial.slot[i];
}

}  // namespace

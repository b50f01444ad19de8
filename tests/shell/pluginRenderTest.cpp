// One plug-in, loaded as a host loads it, renders bit for bit what the same
// operator renders when linked directly into this program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "operator/operatorEntry.h"
#include "tests/shell/pluginExports.h"
#include "tests/support/TestPicture.h"
#include "tests/support/recordingHost.h"

namespace {

// One run's record, compared field by field with the other run's. Results hold the open, 13
// renders and the close, 15 in all; pictures and hostCalls hold two entries for each render.
struct Rendered {
    std::vector<int32_t> results;
    std::vector<std::vector<uint8_t>> pictures;  // both inputs after each render
    std::vector<int32_t> hostCalls;
};

// The walk depends on the OPTAG_END terminator. The first pair with the tag wins.
OperatorTag* findTag(OperatorTag* list, uint32_t tag)
{
    for (OperatorTag* pair = list; pair->tag != OPTAG_END; ++pair)
        if (pair->tag == tag)
            return pair;
    return nullptr;
}

// The first choice parameter, if the operator has one with a second item.
ChoiceParam* directionParam(OperatorTag* list)
{
    OperatorTag* pair = findTag(list, OPTAG_PARAM1);
    if (!pair)
        return nullptr;
    // The pair's value is the address of a parameter record. Its type is tested before items is
    // read, because the first parameter may be of another kind.
    ChoiceParam* p = reinterpret_cast<ChoiceParam*>(pair->value);
    return p->type == PARAM_CHOICE && p->items[0] && p->items[1] ? p : nullptr;
}

// Open, a render at every position of a span of 12 fields, close.
Rendered renderSpan(OperatorActionFunction action)
{
    Rendered r;
    // Each run starts the C generator from the same seed, so an operator that draws random numbers
    // gets the same sequence in both runs.
    srand(1);
    OperatorMessage open = {OPMSG_OPEN, 0, 0, 12, 0};
    r.results.push_back(action(&open));
    for (int32_t position = 0; position <= 12; ++position) {
        // Both pictures are made anew with the same arguments at each position, so one render's
        // output never becomes the next one's input.
        TestPicture a = makePicture(72, 30, 11), b = makePicture(72, 30, 12);
        FieldImage f0 = makeField(&a, 5, 3, 60, 24), f1 = makeField(&b, 5, 3, 60, 24);
        RecordingHost host = {};
        recordingHostStart(&host, &f0, &f1);
        // The put result differs at each position, so a returned value shows that this render's
        // own put was passed back.
        host.putResult = 100 + position;
        OperatorMessage render = {OPMSG_RENDER, 0, position & 1, 12, position};
        r.results.push_back(action(&render));
        r.pictures.push_back(a.bytes);
        r.pictures.push_back(b.bytes);
        r.hostCalls.push_back(host.callCount);
        // Two counts share one number: 2 fields still held and 1 bad return give 1002. They are
        // read before the host is stopped.
        r.hostCalls.push_back(recordingHostHeld(&host) + 1000 * host.badReturns);
        recordingHostStop(&host);
    }
    OperatorMessage close = {OPMSG_CLOSE, 0, 0, 12, 0};
    r.results.push_back(action(&close));
    return r;
}

TEST(PLUGIN_SUITE, RendersAsTheOperatorLinkedDirectly)
{
    Plugin p = openPlugin(PLUGIN_PATH);
    ASSERT_NE(p.handle, nullptr) << dlerror();
    OperatorTag* pluginList = p.getInfo();
    ASSERT_NE(pluginList, nullptr);
    OperatorTag* directList = GetOperatorInfo();
    OperatorActionFunction direct =
        reinterpret_cast<OperatorActionFunction>(findTag(directList, OPTAG_ACTION)->value);

    ChoiceParam* pluginChoice = directionParam(pluginList);
    ChoiceParam* directChoice = directionParam(directList);
    ASSERT_EQ(pluginChoice == nullptr, directChoice == nullptr);
    // Choices 0 and 1 both exist, since directionParam requires two items; an operator without
    // such a parameter is run once.
    for (int32_t choice = 0; choice < (pluginChoice ? 2 : 1); ++choice) {
        SCOPED_TRACE("choice " + std::to_string(choice));
        // The plug-in and the linked operator each have their own parameter record, so both must
        // be set.
        if (pluginChoice)
            pluginChoice->value = directChoice->value = choice;
        Rendered viaPlugin = renderSpan(p.action), linked = renderSpan(direct);
        EXPECT_EQ(viaPlugin.results, linked.results);
        EXPECT_EQ(viaPlugin.hostCalls, linked.hostCalls);
        ASSERT_EQ(viaPlugin.pictures.size(), linked.pictures.size());
        // Two pictures were stored for each render, so index 5 is render 2, input 1.
        for (size_t i = 0; i < linked.pictures.size(); ++i)
            EXPECT_TRUE(viaPlugin.pictures[i] == linked.pictures[i])
                << "render " << i / 2 << " input " << i % 2;
        int32_t rendered = 0;
        // The first and last results are the open and the close. Result i belongs to position i -
        // 1, whose put result was 100 + i - 1, hence 99 + i. Without this count, two runs that
        // both failed at every position would compare as equal.
        for (size_t i = 1; i + 1 < linked.results.size(); ++i)
            rendered += linked.results[i] == int32_t(99 + i);
        EXPECT_GT(rendered, 0);  // the renders did run and hand their field back
    }
    dlclose(p.handle);
}

}  // namespace

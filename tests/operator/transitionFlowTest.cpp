// The render flow of a two-input transition as the host sees it: which host calls
// come in which order on every path, what comes back, and what input 0 holds.
// The span rule is the one the transition states: a wipe's the wipes' flow, the
// others' their picture header (thisPlugin.h).
#include <gtest/gtest.h>

#include <functional>

#include "operator/matteWipeFlow.h"
#include "tests/operator/OperatorHarness.h"
#if __has_include("thisPlugin.h")
#include "thisPlugin.h"
#define FIELDFX_SPAN_RULE THIS_SPAN
#else
#define FIELDFX_SPAN_RULE matteWipeSpan
#endif

namespace {

class OPERATOR_SUITE(Flow)
    : public ::testing::Test {
protected:
    void SetUp() override { sendMessage(OPMSG_OPEN); }
    void TearDown() override { sendMessage(OPMSG_CLOSE); }
};

TEST_F(OPERATOR_SUITE(Flow), MissingFirstFieldFailsWithoutOtherCalls)
{
    RenderBench b;
    b.host.failGet[0] = 1;
    EXPECT_EQ(b.render(25, 7), -1);
    EXPECT_EQ(describeCalls(&b.host), "get0@7=null");
}

TEST_F(OPERATOR_SUITE(Flow), MissingSecondFieldHandsTheFirstBack)
{
    RenderBench b;
    b.host.failGet[1] = 1;
    EXPECT_EQ(b.render(25, 7), -1);
    EXPECT_EQ(describeCalls(&b.host), "get0@7 get1@7=null free0");
    EXPECT_EQ(recordingHostHeld(&b.host), 0);
}

// Inputs the picture routines cannot work on safely, and no work picture: both
// fields go back, input 1 first, and input 0 is untouched.
TEST_F(OPERATOR_SUITE(Flow), UnusableInputsAndNoWorkPictureHandBothFieldsBack)
{
    struct Case {
        const char* what;
        int32_t length;
        std::function<void(RenderBench*)> spoil;
    };
    std::vector<Case> cases = {
        {"input 1 narrower", 25, [](RenderBench* b) { b->field1.width = 46; }},
        {"input 1 lower", 25, [](RenderBench* b) { b->field1.height = 19; }},
        {"clip past the right edge", 25, [](RenderBench* b) { b->field0.clipWidth = 46; }},
        {"clip past the bottom", 25, [](RenderBench* b) { b->field0.clipHeight = 19; }},
        {"negative clip x", 25, [](RenderBench* b) { b->field0.clipX = -1; }},
        {"negative clip height", 25, [](RenderBench* b) { b->field0.clipHeight = -2; }},
        {"negative field width", 25,
         [](RenderBench* b) { b->field0.width = b->field1.width = -48; }},
        {"no work picture", 25, [](RenderBench* b) { mallocHookFailNext(b->workSize()); }},
    };
    if (FIELDFX_SPAN_RULE == SPAN_POSITIVE) {
        cases.push_back({"zero span", 0, [](RenderBench*) {}});
        cases.push_back({"negative span", -4, [](RenderBench*) {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderBench b;
        c.spoil(&b);
        EXPECT_EQ(b.render(c.length, 7), -1);
        EXPECT_EQ(describeCalls(&b.host), "get0@7 get1@7 free1 free0");
        EXPECT_EQ(recordingHostHeld(&b.host), 0);
        EXPECT_EQ(b.host.badReturns, 0);
        EXPECT_EQ(b.picture0.bytes, b.original0.bytes);
    }
}

TEST_F(OPERATOR_SUITE(Flow), SuccessFreesWorkThenReleasesInput1AndReturnsThePutResult)
{
    for (int32_t putResult : {17, 0, -3}) {
        SCOPED_TRACE(putResult);
        RenderBench b;
        b.host.putResult = putResult;
        mallocHookWatch(b.workSize(), 0x5a, &b.host);
        EXPECT_EQ(b.render(25, 7), putResult);
        EXPECT_EQ(describeCalls(&b.host), "get0@7 get1@7 free1 put0");
        EXPECT_EQ(mallocHookWatchedFreeAt(), 2);  // after both gets, before any hand-back
        EXPECT_EQ(recordingHostHeld(&b.host), 0);
        EXPECT_EQ(b.host.badReturns, 0);
        EXPECT_TRUE(outsideClipUnchanged(b));
    }
}

}  // namespace

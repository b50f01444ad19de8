// The host libraries forward to the installed field provider; the recording host
// built on them keeps an ordered record and checks every field comes back once.
// The i386 build of this program goes through libhostcore.so and libhostimage.so.
#include <gtest/gtest.h>

#include "core/operator.h"
#include "tests/support/recordingHost.h"

namespace {

// Serves as the provider's context: how often each function was called and the last arguments it
// got. The -1 values differ from any input or position these tests forward.
struct Forwarded {
    int32_t gets = 0, puts = 0, frees = 0;
    int32_t input = -1, position = -1;
    FieldImage* field = nullptr;
};

// Only its address matters: a get must hand back this very field, not a copy.
FieldImage served;

FieldImage* countGet(void* context, int32_t input, int32_t position)
{
    Forwarded* f = (Forwarded*)context;
    f->gets++;
    f->input = input;
    f->position = position;
    return &served;
}

int32_t countPut(void* context, FieldImage* field)
{
    Forwarded* f = (Forwarded*)context;
    f->puts++;
    f->field = field;
    // 41 here and 7 in countFree differ from each other and from the -1 of a missing provider, so
    // a result from the wrong place shows.
    return 41;
}

int32_t countFree(void* context, FieldImage* field)
{
    Forwarded* f = (Forwarded*)context;
    f->frees++;
    f->field = field;
    return 7;
}

TEST(HostLibraries, AnswerWithoutProviderAsUnavailable)
{
    // The provider is shared by the whole process, so the test clears it first instead of relying
    // on what ran before, and clears it again at its end.
    hostInstallFieldProvider(nullptr);
    FieldImage field = {};
    EXPECT_EQ(hostFieldProvider(), nullptr);
    EXPECT_EQ(opGetField(0, 3), nullptr);
    EXPECT_EQ(opPutField(&field), -1);
    EXPECT_EQ(opFreeImage(&field), -1);

    // A provider with missing functions answers the same for those.
    FieldProvider partial = {nullptr, nullptr, nullptr, nullptr};
    hostInstallFieldProvider(&partial);
    EXPECT_EQ(opGetField(1, 3), nullptr);
    EXPECT_EQ(opPutField(&field), -1);
    EXPECT_EQ(opFreeImage(&field), -1);
    hostInstallFieldProvider(nullptr);
}

TEST(HostLibraries, ForwardEveryCallWithContextArgumentsAndResult)
{
    Forwarded seen;
    FieldProvider p = {&seen, countGet, countPut, countFree};
    hostInstallFieldProvider(&p);
    // Had they kept the pointer instead, countGet would now receive a null context and write
    // through it.
    p.context = nullptr;  // the libraries keep their own copy
    FieldImage other = {};

    EXPECT_EQ(opGetField(1, 250), &served);
    EXPECT_EQ(seen.input, 1);
    EXPECT_EQ(seen.position, 250);
    EXPECT_EQ(opPutField(&other), 41);
    EXPECT_EQ(seen.field, &other);
    EXPECT_EQ(opFreeImage(&served), 7);  // through hostimage
    EXPECT_EQ(seen.field, &served);
    // One call of each kind adds up to 3, so none was forwarded twice.
    EXPECT_EQ(seen.gets + seen.puts + seen.frees, 3);

    hostInstallFieldProvider(nullptr);
    EXPECT_EQ(opGetField(0, 0), nullptr);
    // Still 1: the get after the removal was answered without reaching the old provider.
    EXPECT_EQ(seen.gets, 1);
}

TEST(RecordingHost, RecordsCallsInOrderAndServesConfiguredFields)
{
    FieldImage in0 = {}, in1 = {};
    RecordingHost host;
    recordingHostStart(&host, &in0, &in1);
    host.putResult = -5;
    // The index is the input: gets from input 1 fail while input 0 is still served.
    host.failGet[1] = 1;

    EXPECT_EQ(opGetField(0, 9), &in0);
    EXPECT_EQ(opGetField(1, 9), nullptr);
    EXPECT_EQ(opPutField(&in0), -5);
    ASSERT_EQ(host.callCount, 3);
    EXPECT_EQ(host.calls[0].function, HOSTCALL_GET_FIELD);
    EXPECT_EQ(host.calls[0].input, 0);
    EXPECT_EQ(host.calls[0].position, 9);
    EXPECT_EQ(host.calls[0].field, &in0);
    EXPECT_EQ(host.calls[1].input, 1);
    // A failed get is recorded too, with a null field, and so keeps its place in the order.
    EXPECT_EQ(host.calls[1].field, nullptr);
    EXPECT_EQ(host.calls[2].function, HOSTCALL_PUT_FIELD);
    EXPECT_EQ(host.calls[2].field, &in0);
    // The failed get handed nothing out, and the put gives in0 back even though its result is
    // negative: one out, one back, none held.
    EXPECT_EQ(recordingHostHeld(&host), 0);
    EXPECT_EQ(host.badReturns, 0);
    recordingHostStop(&host);
    // Stopping also removes the recording host as provider, so the next test starts without one.
    EXPECT_EQ(hostFieldProvider(), nullptr);
}

TEST(RecordingHost, ReportsFieldsKeptHandedBackTwiceOrNeverHandedOut)
{
    FieldImage in0 = {}, in1 = {}, stranger = {};
    RecordingHost host;
    recordingHostStart(&host, &in0, &in1);
    opGetField(0, 0);
    opGetField(1, 0);
    EXPECT_EQ(recordingHostHeld(&host), 2);
    opFreeImage(&in1);
    opFreeImage(&in1);
    opPutField(&stranger);
    // Two fields went out and the first free of in1 brought one back, leaving in0. The second free
    // and the put of stranger do not lower the count; they are the two bad returns.
    EXPECT_EQ(recordingHostHeld(&host), 1);
    EXPECT_EQ(host.badReturns, 2);
    recordingHostStop(&host);
}

}  // namespace

// The recording test host. Its loggerMessageString stands in for the host's
// logging function, which the plug-ins never reach; a test program linking an
// operator unit directly reaches this one and the call is recorded.
#include "tests/support/recordingHost.h"

#include "core/operator.h"

// Plays the host for a render: it hands out two preset fields, records the calls in order and
// balances fields handed out against fields returned. The provider callbacks reach their host
// through the context pointer, while loggerMessageString receives none and relies on this pointer.
// recordingHostStart must therefore come before the calls to be recorded, and recordingHostStop
// ends the recording.
static RecordingHost* active;

static void record(RecordingHost* host, int32_t function, int32_t input, int32_t position,
                   FieldImage* field)
{
    if (host->callCount < RECORDING_HOST_CALLS) {
        RecordedCall* c = &host->calls[host->callCount];
        c->function = function;
        c->input = input;
        c->position = position;
        c->field = field;
    }
    // Counts calls beyond the array too, so callCount can exceed RECORDING_HOST_CALLS and is no
    // safe bound for reading calls.
    host->callCount++;
}

static int32_t inputOf(const RecordingHost* host, const FieldImage* field)
{
    for (int32_t i = 0; i < 2; ++i)
        if (field != nullptr && host->fields[i] == field)
            return i;
    return -1;
}

static void takeBack(RecordingHost* host, FieldImage* field)
{
    int32_t i = inputOf(host, field);
    // A null, unknown or already returned field is a bad return and leaves heldOut alone, so the
    // count stays at or above zero: one get and two frees give heldOut 0 and badReturns 1.
    if (i < 0 || host->heldOut[i] == 0)
        host->badReturns++;
    else
        host->heldOut[i]--;
}

static FieldImage* getField(void* context, int32_t input, int32_t position)
{
    RecordingHost* host = (RecordingHost*)context;
    FieldImage* field = nullptr;
    if (input == 0 || input == 1) {
        if (!host->failGet[input])
            field = host->fields[input];
        if (field != nullptr)
            host->heldOut[input]++;
    }
    // A refused get is recorded as well, with a null field, but adds nothing to heldOut.
    record(host, HOSTCALL_GET_FIELD, input, position, field);
    return field;
}

static int32_t putField(void* context, FieldImage* field)
{
    RecordingHost* host = (RecordingHost*)context;
    record(host, HOSTCALL_PUT_FIELD, -1, -1, field);
    // The field counts as handed back whatever putResult says, even a negative one.
    takeBack(host, field);
    return host->putResult;
}

static int32_t freeImage(void* context, FieldImage* field)
{
    RecordingHost* host = (RecordingHost*)context;
    record(host, HOSTCALL_FREE_IMAGE, -1, -1, field);
    takeBack(host, field);
    return 0;
}

FieldProvider recordingHostProvider(RecordingHost* host)
{
    FieldProvider p;
    p.context = host;
    p.getField = getField;
    p.putField = putField;
    p.freeImage = freeImage;
    return p;
}

// Forgets what was recorded but keeps the fields, failGet and putResult.
void recordingHostClear(RecordingHost* host)
{
    host->callCount = 0;
    host->heldOut[0] = host->heldOut[1] = 0;
    host->badReturns = 0;
    host->lastLog = LoggedMessage{0, 0, nullptr, 0, 0};
}

// Resets the whole host, so failGet and putResult must be set after this call.
void recordingHostStart(RecordingHost* host, FieldImage* input0, FieldImage* input1)
{
    *host = RecordingHost{};
    host->fields[0] = input0;
    host->fields[1] = input1;
    FieldProvider p = recordingHostProvider(host);
    hostInstallFieldProvider(&p);
    active = host;
}

void recordingHostStop(RecordingHost* host)
{
    // Stopping a host that is no longer the active one leaves the later host's provider installed.
    if (active == host) {
        hostInstallFieldProvider(nullptr);
        active = nullptr;
    }
}

int32_t recordingHostHeld(const RecordingHost* host) { return host->heldOut[0] + host->heldOut[1]; }

extern "C" int32_t loggerMessageString(int32_t a, int32_t b, const char* unit, int32_t c, int32_t d)
{
    if (active != nullptr) {
        record(active, HOSTCALL_LOG, -1, -1, nullptr);
        active->lastLog = LoggedMessage{a, b, unit, c, d};
    }
    return 0;
}

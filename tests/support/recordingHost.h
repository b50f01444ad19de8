// A host for tests: serves fields from memory through the field provider API,
// records every host call in order and checks that each field it handed out comes
// back exactly once.
#pragma once
#include <stdint.h>

#include "host/fieldProvider.h"

enum : int32_t {
    HOSTCALL_GET_FIELD = 1,
    HOSTCALL_PUT_FIELD = 2,
    HOSTCALL_FREE_IMAGE = 3,
    HOSTCALL_LOG = 4,
};

enum : int32_t { RECORDING_HOST_CALLS = 64 };

struct RecordedCall {
    int32_t function;   // HOSTCALL_*
    int32_t input;      // opGetField's input; -1 for the others
    int32_t position;   // opGetField's position; -1 for the others
    FieldImage* field;  // the field returned, handed back, or null
};

struct LoggedMessage {
    int32_t a, b;
    const char* unit;
    int32_t c, d;
};

struct RecordingHost {
    FieldImage* fields[2];  // served for input 0 and 1; null: not available
    int32_t failGet[2];     // non-zero: opGetField for that input returns null
    int32_t putResult;      // what opPutField returns
    RecordedCall calls[RECORDING_HOST_CALLS];
    int32_t callCount;      // calls made, also past the recorded ones
    int32_t heldOut[2];     // fields of input 0 and 1 currently held by the operator
    int32_t badReturns;     // fields handed back twice or never handed out
    LoggedMessage lastLog;  // arguments of the last loggerMessageString call
};

// Serve input0 and input1 (either may be null), record nothing yet, and install
// this host as the field provider.
void recordingHostStart(RecordingHost* host, FieldImage* input0, FieldImage* input1);

// Remove this host as the field provider.
void recordingHostStop(RecordingHost* host);

// Forget the recorded calls, keeping the fields and settings.
void recordingHostClear(RecordingHost* host);

// Fields handed out and not yet handed back.
int32_t recordingHostHeld(const RecordingHost* host);

// The field provider record of this host, for tests of the host libraries.
FieldProvider recordingHostProvider(RecordingHost* host);

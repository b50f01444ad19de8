// Driving one linked operator unit as the host does: its tag list, its action
// entry, and renders against the recording host with two small test fields.
#pragma once
#include <stdint.h>

#include <string>

#include "operator/operatorEntry.h"
#include "tests/operator/mallocHook.h"
#include "tests/support/TestPicture.h"
#include "tests/support/recordingHost.h"

// Test suites carry the operator's name (FIELDFX_OPERATOR_TOKEN, e.g. Fly) and the
// unit's, as in FlyMainFlow, so the same tests in the ten operator programs, and
// the picture routines' own tests, have distinct names.
#define FIELDFX_CAT2(a, b) a##b
#define FIELDFX_CAT(a, b) FIELDFX_CAT2(a, b)
#define OPERATOR_SUITE(name) FIELDFX_CAT(FIELDFX_CAT(FIELDFX_OPERATOR_TOKEN, Main), name)

// The value of the first pair with this tag, or 0.
inline uintptr_t tagValue(uint32_t tag)
{
    for (const OperatorTag* t = GetOperatorInfo(); t->tag != OPTAG_END; ++t)
        if (t->tag == tag)
            return t->value;
    return 0;
}

inline int32_t sendMessage(uint16_t type, int32_t length = 0, int32_t position = 0,
                           int32_t field = 0)
{
    OperatorMessage m = {type, 0, field, length, position};
    OperatorActionFunction action = (OperatorActionFunction)tagValue(OPTAG_ACTION);
    return action(&m);
}

// The recorded calls as text, fields named by input: "get0@5 get1@5 free1 put0";
// a refused get shows as "get1@5=null", a stranger field as "?", a log call as "log".
inline std::string describeCalls(const RecordingHost* host)
{
    std::string s;
    for (int32_t i = 0; i < host->callCount && i < RECORDING_HOST_CALLS; ++i) {
        const RecordedCall* c = &host->calls[i];
        std::string field = c->field == nullptr           ? "null"
                            : c->field == host->fields[0] ? "0"
                            : c->field == host->fields[1] ? "1"
                                                          : "?";
        if (!s.empty())
            s += ' ';
        switch (c->function) {
        case HOSTCALL_GET_FIELD:
            s += "get" + std::to_string(c->input) + "@" + std::to_string(c->position);
            if (c->field == nullptr)
                s += "=null";
            break;
        case HOSTCALL_PUT_FIELD:
            s += "put" + field;
            break;
        case HOSTCALL_FREE_IMAGE:
            s += "free" + field;
            break;
        default:
            s += "log";
        }
    }
    return s;
}

// Two fields of one size with different content, a clip rectangle inside them,
// served by a recording host for the life of the object.
struct RenderBench {
    TestPicture picture0, picture1;
    TestPicture original0, original1;
    FieldImage field0, field1;
    RecordingHost host;

    RenderBench(int32_t width = 48, int32_t height = 20, int16_t clipX = 3, int16_t clipY = 2,
                int16_t clipWidth = 40, int16_t clipHeight = 15)
    {
        picture0 = makePicture(width, height, 11);
        picture1 = makePicture(width, height, 22);
        original0 = picture0;
        original1 = picture1;
        field0 = makeField(&picture0, clipX, clipY, clipWidth, clipHeight);
        field1 = makeField(&picture1, clipX, clipY, clipWidth, clipHeight);
        recordingHostStart(&host, &field0, &field1);
        mallocHookReset();
    }
    ~RenderBench()
    {
        recordingHostStop(&host);
        mallocHookReset();
    }
    int32_t render(int32_t length, int32_t position, int32_t field = 0)
    {
        recordingHostClear(&host);
        return sendMessage(OPMSG_RENDER, length, position, field);
    }
    size_t workSize() const { return (size_t)yuv8ImageSize(field0.width, field0.height); }
};

// Whether input 0's pixels outside its clip rectangle are as delivered, luma and
// the chroma of pairs with no pixel inside the rectangle (even field widths).
inline bool outsideClipUnchanged(RenderBench& b)
{
    const FieldImage& f = b.field0;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x) {
            const int32_t pairX = x & ~1;
            const bool inside = y >= f.clipY && y < f.clipY + f.clipHeight && x >= f.clipX &&
                                x < f.clipX + f.clipWidth;
            const bool pairTouches = y >= f.clipY && y < f.clipY + f.clipHeight &&
                                     pairX + 1 >= f.clipX && pairX < f.clipX + f.clipWidth;
            TestPicture& p = b.picture0;
            TestPicture& o = b.original0;
            if (!inside && p.luma(x, y) != o.luma(x, y))
                return false;
            if (!pairTouches && (p.cb(x, y) != o.cb(x, y) || p.cr(x, y) != o.cr(x, y)))
                return false;
        }
    return true;
}

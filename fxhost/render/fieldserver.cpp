/*
 * Lends out two caller-owned buffers as fields and counts each loan and return. fieldServerStart
 * clears the counts, the callbacks find the server again through their context pointer, and
 * fieldServerBalanced compares the counts at the end. The server has to outlive its provider and
 * stay at one address, since a returned field is recognised by its address inside it.
 */
#include "fxhost/render/fieldserver.h"

namespace {

int32_t inputOf(FieldServer* s, FieldImage* field)
{
    for (int i = 0; i < 2; ++i)
        if (field == &s->fields[i])
            return i;
    return -1;
}

FieldImage* serveField(void* context, int32_t input, int32_t position)
{
    FieldServer* s = (FieldServer*)context;
    // A refused request returns before the count, so it needs no matching return.
    if (input < 0 || input > 1 || !s->available[input] || position != s->position)
        return nullptr;
    ++s->handedOut[input];
    return &s->fields[input];
}

// A field coming back, with opPutField (put) or opFreeImage.
int32_t takeBack(void* context, FieldImage* field, bool put)
{
    FieldServer* s = (FieldServer*)context;
    int32_t i = inputOf(s, field);
    if (i < 0) {
        ++s->strayReturns;
        return -1;
    }
    ++s->handedBack[i];
    // Sticky until the next start: a put followed by a free of the same field leaves it true.
    s->put[i] = s->put[i] || put;
    return 0;
}

int32_t takePut(void* context, FieldImage* field) { return takeBack(context, field, true); }
int32_t takeFree(void* context, FieldImage* field) { return takeBack(context, field, false); }

}  // namespace

void fieldServerStart(FieldServer* server, uint8_t* input0, uint8_t* input1, int32_t width,
                      int32_t fieldHeight, const int16_t clip[4], int32_t position)
{
    *server = FieldServer();
    for (int i = 0; i < 2; ++i)
        server->fields[i] = {i == 0 ? input0 : input1,
                             (int16_t)width,
                             (int16_t)fieldHeight,
                             clip[0],
                             clip[1],
                             clip[2],
                             clip[3]};
    server->available[0] = true;
    server->available[1] = input1 != nullptr;
    server->position = position;
}

FieldProvider fieldServerProvider(FieldServer* server)
{
    return {server, serveField, takePut, takeFree};
}

bool fieldServerBalanced(const FieldServer* server)
{
    return server->strayReturns == 0 && server->handedOut[0] == server->handedBack[0] &&
           server->handedOut[1] == server->handedBack[1];
}

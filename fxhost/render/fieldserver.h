// The host's field provider during one render message: it serves the two
// prepared fields (input 0, and input 1 of a transition) at one position and
// checks that each comes back exactly once.
#pragma once
#include <stdint.h>

#include "host/fieldProvider.h"

struct FieldServer {
    FieldImage fields[2];
    bool available[2];
    int32_t position;
    int32_t handedOut[2];
    int32_t handedBack[2];
    bool put[2];  // the field came back with opPutField
    int32_t strayReturns;
};

// Serves pictures of width x fieldHeight (input 1 absent when null), the clip
// rectangle `clip` (x, y, width, height in field lines), at `position`.
void fieldServerStart(FieldServer* server, uint8_t* input0, uint8_t* input1, int32_t width,
                      int32_t fieldHeight, const int16_t clip[4], int32_t position);
// The provider that serves from the server.
FieldProvider fieldServerProvider(FieldServer* server);
// Whether every field handed out came back, once, and nothing else did.
bool fieldServerBalanced(const FieldServer* server);

// The records an operator shares with its host: the descriptor tag list and its
// parameter records, the action message, and the host's field functions. On i386
// every record has the host's exact layout (little-endian, 32-bit pointers).
//
// Failure rule of the operators: the action entry returns 0 for open, close and
// any other message type, and for a render opPutField's result or -1; the flow
// steps around a picture routine return 0 or -1. Every field fetched goes back on
// every path.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"

// Tag codes: 'O' 'P' 'E' and a tag number.
enum : uint32_t {
    OPTAG_END = 0,
    OPTAG_00 = 0x4F504500,
    OPTAG_CLASS = 0x4F504501,
    OPTAG_ACTION = 0x4F504503,
    OPTAG_PARAM1 = 0x4F504504,
    OPTAG_PARAM2 = 0x4F504505,
    OPTAG_PARAM3 = 0x4F504506,
    OPTAG_PARAM4 = 0x4F504507,
    OPTAG_0D = 0x4F50450D,
    OPTAG_IDENT = 0x4F504510,
};

// The cap on parameters, the one every host and declaration takes: parameter i
// (from 0) has the tag OPTAG_PARAM1 + i. It may be raised up to 9, the tag numbers
// below OPTAG_0D; every tag past OPTAG_PARAM4 is a change of the published format
// (tests/operator/descriptors.txt and descriptorTest.cpp pin it).
enum : int32_t { OPERATOR_MAX_PARAMS = 4 };
static_assert(OPTAG_PARAM1 + OPERATOR_MAX_PARAMS - 1 < OPTAG_0D,
              "OPERATOR_MAX_PARAMS: the parameter tags must stay below OPTAG_0D (at most 9)");

// The value of OPTAG_CLASS.
enum : uint32_t { OPCLASS_TRANSITION = 0, OPCLASS_EFFECT = 1 };

enum : uint16_t { OPMSG_OPEN = 1, OPMSG_CLOSE = 2, OPMSG_RENDER = 3 };

enum : int16_t { PARAM_CHOICE = 0, PARAM_NUMBER = 2 };

// One (tag, value) pair; the value is an integer or a pointer into the operator.
struct OperatorTag {
    uint32_t tag;
    uintptr_t value;
};

struct ChoiceParam {
    int16_t type;          // PARAM_CHOICE
    int16_t labelId;       // host text id
    int32_t option;        // 0, or 1 in the cube's record
    const int32_t* items;  // host text ids, ended by 0
    int32_t value;         // chosen item, written by the host
};

struct NumberParam {
    int16_t type;  // PARAM_NUMBER
    int16_t labelId;
    int32_t option;
    int32_t secondId;  // label id + 1
    int32_t unused;
    int32_t minimum;
    int32_t maximum;
    int32_t value;  // written by the host; the initial contents are the default
};

struct OperatorMessage {
    uint16_t type;  // OPMSG_*
    uint16_t reserved;
    int32_t field;     // only bit 0, the field's parity, is read (by Film)
    int32_t length;    // span in fields
    int32_t position;  // field to render, and where inputs are fetched
};

#if defined(__i386__)
static_assert(sizeof(OperatorTag) == 8 && offsetof(OperatorTag, value) == 4, "tag pair layout");
static_assert(sizeof(ChoiceParam) == 16 && offsetof(ChoiceParam, labelId) == 2 &&
                  offsetof(ChoiceParam, option) == 4 && offsetof(ChoiceParam, items) == 8 &&
                  offsetof(ChoiceParam, value) == 12,
              "ChoiceParam layout");
static_assert(sizeof(NumberParam) == 28 && offsetof(NumberParam, secondId) == 8 &&
                  offsetof(NumberParam, unused) == 12 && offsetof(NumberParam, minimum) == 16 &&
                  offsetof(NumberParam, maximum) == 20 && offsetof(NumberParam, value) == 24,
              "NumberParam layout");
static_assert(sizeof(OperatorMessage) == 16 && offsetof(OperatorMessage, field) == 4 &&
                  offsetof(OperatorMessage, length) == 8 &&
                  offsetof(OperatorMessage, position) == 12,
              "OperatorMessage layout");
#endif

// The host's field functions, reached from the operator object through the
// shell's binding.
extern "C" {
FieldImage* opGetField(int32_t input, int32_t position);
int32_t opPutField(FieldImage* field);
int32_t opFreeImage(FieldImage* field);

// The host's logging function; Film calls it once, when its input is missing. In
// a plug-in the shell binds it to a stub; its result is not used.
int32_t loggerMessageString(int32_t kind, int32_t line, const char* unit, int32_t code,
                            int32_t detail);
}

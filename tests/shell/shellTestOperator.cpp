// A small operator built through the operator object pipeline like the real ones,
// with one of each thing the pipeline and the loader must carry: two action pairs,
// a parameter record, strings and a table of pointers in data, a zero-initialised
// static, a switch, calls to every bound function and to an unbound one, and a
// 64-bit division (a libgcc helper linked into the object).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "operator/operatorEntry.h"
#include "tests/shell/shellTestOperator.h"

extern "C" int32_t loggerMessageString(int32_t a, int32_t b, const char* unit, int32_t c,
                                       int32_t d);

static int32_t firstAction(const OperatorMessage* message);
static int32_t secondAction(const OperatorMessage* message);

static NumberParam amount = {PARAM_NUMBER, 201, 0, 202, 0, 0, 100, 40};

#define SHELLTEST_IDENT "shell test operator"

static struct {
    OperatorTag pairs[5];
    uint32_t end;
    char ident[sizeof SHELLTEST_IDENT];
} descriptor = {
    {
        {OPTAG_00, 0},
        {OPTAG_ACTION, (uintptr_t)&firstAction},
        {OPTAG_PARAM1, (uintptr_t)&amount},
        {OPTAG_ACTION, (uintptr_t)&secondAction},
        {OPTAG_IDENT, (uintptr_t)descriptor.ident},
    },
    OPTAG_END,
    SHELLTEST_IDENT,
};

static int32_t openCount;  // zero-initialised: lands in the object's data

static const char* const words[] = {"one", "three", "seven"};

static int32_t lengthOf(const char* s)
{
    int32_t n = 0;
    while (s[n])
        ++n;
    return n;
}

static int32_t wordLengths(void)
{
    return lengthOf(words[0]) * 100 + lengthOf(words[1]) * 10 + lengthOf(words[2]);
}
static int32_t amountValue(void) { return amount.value; }

typedef int32_t (*Probe)(void);
static Probe const probes[] = {wordLengths, amountValue};

// size bytes (1..64) through the heap functions.
static int32_t heapRoundTrip(int32_t size)
{
    if (size < 1 || size > 64)
        return -1;
    uint8_t* a = (uint8_t*)malloc(size);
    uint8_t* b = (uint8_t*)calloc(size, 1);
    if (!a || !b)
        return -1;
    int32_t zeros = 0;
    for (int i = 0; i < size; ++i) {
        zeros += b[i] == 0;
        a[i] = uint8_t(i * 3);
    }
    memcpy(b, a, size);
    int32_t sum = 0;
    for (int i = 0; i < size; ++i)
        sum += b[i];
    free(a);
    free(b);
    return zeros * 100000 + sum;
}

static int32_t divide64(int32_t position)
{
    volatile int64_t numerator = int64_t(position) * 1000000007LL;
    volatile int64_t denominator = 12345;
    return int32_t(numerator / denominator) ^ int32_t(numerator % denominator);
}

static int32_t renderField(const OperatorMessage* message)
{
    FieldImage* input0 = opGetField(0, message->position);
    FieldImage* input1 = opGetField(1, message->position);
    if (!input0 || !input1) {
        if (input0)
            opFreeImage(input0);
        if (input1)
            opFreeImage(input1);
        return -1;
    }
    input0->pixels[0] = uint8_t(input1->pixels[0] + amount.value);
    opFreeImage(input1);
    return opPutField(input0);
}

static int32_t firstAction(const OperatorMessage*) { return SHELLTEST_FIRST_ACTION; }

static int32_t secondAction(const OperatorMessage* message)
{
    switch (message->type) {
    case OPMSG_OPEN:
        return openCount++;
    case OPMSG_RENDER:
        return renderField(message);
    case SHELLTEST_COS:
        return int32_t(cos(message->position * 0.001) * 1000000.0);
    case SHELLTEST_SIN:
        return int32_t(sin(message->position * 0.001) * 1000000.0);
    case SHELLTEST_HEAP:
        return heapRoundTrip(message->position);
    case SHELLTEST_DIVIDE:
        return divide64(message->position);
    case SHELLTEST_LOG:
        return loggerMessageString(1, 2, "shelltest", 3, 4) + 5;
    case SHELLTEST_RAND:
        return rand();
    case SHELLTEST_TABLE:
        return probes[message->position & 1]();
    default:
        return 0;
    }
}

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

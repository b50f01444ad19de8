// A small unit for the converter's test, compiled as operator code (and once more
// position-independent): an entry calling an external function, a string in
// read-only data, a pointer table and a zero-initialised counter in data.
#include <stdint.h>

extern "C" void* malloc(unsigned size);

static int32_t counter;  // zero-initialised
static const char greeting[] = "fixture";
extern "C" {
const char* fixtureTable[2] = {greeting, greeting + 3};
}

extern "C" int32_t fixtureEntry(int32_t n)
{
    counter += n;
    return malloc(unsigned(counter)) ? fixtureTable[1][0] : counter;
}

// Message types of the shell's test operator, besides open and render. Each asks
// its action function for one probe result.
#pragma once
#include <stdint.h>

enum : uint16_t {
    SHELLTEST_COS = 100,     // cos(position / 1000) * 1e6
    SHELLTEST_SIN = 101,     // sin(position / 1000) * 1e6
    SHELLTEST_HEAP = 102,    // position bytes through malloc, calloc, memcpy, free:
                             // zeros * 100000 + sum
    SHELLTEST_DIVIDE = 103,  // a 64-bit quotient and remainder
    SHELLTEST_LOG = 104,     // loggerMessageString(...) + 5
    SHELLTEST_RAND = 105,    // rand()
    SHELLTEST_TABLE = 106,   // a probe from a table of function pointers in data
};

// What the first of the two action pairs answers.
enum : int32_t { SHELLTEST_FIRST_ACTION = 111 };

// What the frei0r layer needs to know of an operator: its kind, a plain
// explanation of what it does, and its parameters with their names, plain
// descriptions, items or ranges and defaults. One source for all ten plug-ins;
// the frei0r parameter info and value mapping are derived from it.
#pragma once
#include <stdint.h>

enum { OPERATOR_PARAM_CHOICE = 0, OPERATOR_PARAM_NUMBER = 1 };
enum { OPERATOR_MAX_PARAMS = 4 };

struct OperatorParamSpec {
    const char* name;         // as on fxhost's command line: "direction", "wear"
    const char* description;  // plain words
    int32_t type;             // OPERATOR_PARAM_*
    int32_t minimum;          // numbers: the range; choices: 0 .. item count - 1
    int32_t maximum;
    int32_t defaultValue;      // the value (item index for a choice) a new instance has
    const char* const* items;  // choices: the item names, ended by a null pointer
};

struct OperatorSpec {
    const char* name;  // "fly", "film"
    int32_t inputs;    // 2 for a transition, 1 for an effect
    const char* explanation;
    int32_t paramCount;
    const OperatorParamSpec* params;
};

// The operator of that name, or null.
const OperatorSpec* operatorSpec(const char* name);

// The frei0r parameters of a plug-in, derived from its operator's parameter list:
// first the frei0r-level ones (a transition's progress, the field order, a
// transition's length in frames), then the operator's own. Choices are frei0r
// strings (an item's name or number), numbers are frei0r doubles 0..1 for the
// operator's range. Every value set is clamped to its range.
#pragma once
#include <stdint.h>

#include "frei0r/operatorParams.h"

enum { FIELD_ORDER_PROGRESSIVE = 0, FIELD_ORDER_TOP_FIRST = 1, FIELD_ORDER_BOTTOM_FIRST = 2 };
enum { FRAMES_MINIMUM = 1, FRAMES_MAXIMUM = 100000, FRAMES_DEFAULT = 25 };
enum { PARAM_PROGRESS = 0, PARAM_FIELD_ORDER = 1, PARAM_FRAMES = 2, PARAM_OPERATOR = 3 };
enum { FREI0R_MAX_PARAMS = 3 + OPERATOR_MAX_PARAMS, FREI0R_TEXT_SIZE = 480 };

// What an instance renders with.
struct Frei0rSettings {
    double progress;     // 0..1
    int32_t fieldOrder;  // FIELD_ORDER_*
    int32_t frames;
    int32_t values[OPERATOR_MAX_PARAMS];  // the operator's, in its list's order
};

struct Frei0rParam {
    const char* name;
    int32_t type;                            // F0R_PARAM_DOUBLE or F0R_PARAM_STRING
    int32_t role;                            // PARAM_*
    const OperatorParamSpec* operatorParam;  // role PARAM_OPERATOR
    char explanation[FREI0R_TEXT_SIZE];
};

struct Frei0rParamList {
    int32_t count;
    Frei0rParam params[FREI0R_MAX_PARAMS];
};

// Builds the list for an operator (transitions: progress, field order, frames;
// effects: field order; then the operator's parameters).
void frei0rParamList(const OperatorSpec* spec, Frei0rParamList* list);

void frei0rDefaults(const OperatorSpec* spec, Frei0rSettings* settings);

// value points at a double for F0R_PARAM_DOUBLE and at a char* for
// F0R_PARAM_STRING, as frei0r passes them. A string that names no item (or a null
// one) leaves the setting as it was; not-a-number counts as 0.
void frei0rSetParam(const Frei0rParam* param, const OperatorSpec* spec, Frei0rSettings* settings,
                    const void* value);
// The current value, in the same form; a string points at a constant item name.
void frei0rGetParam(const Frei0rParam* param, const OperatorSpec* spec,
                    const Frei0rSettings* settings, void* value);

// Which item of a null-terminated name list text names (case does not matter), or
// the item numbered by a decimal number, clamped to the list; -1 for anything else.
int32_t frei0rItemIndex(const char* const* items, const char* text);

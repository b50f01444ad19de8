// The frei0r parameters of a plug-in, derived from its operator's declaration in
// the catalogue (operator/catalogue.h): first the frei0r-level ones (a
// transition's progress, the field order, a transition's length in frames), then
// the operator's parameters that its tag list names, with the catalogue's keys and
// descriptions. Choices are frei0r strings (an item's key or number), numbers are
// frei0r doubles 0..1 for the operator's range. Every value set is clamped.
#pragma once
#include <stdint.h>

#include "operator/catalogue.h"

enum { FIELD_ORDER_PROGRESSIVE = 0, FIELD_ORDER_TOP_FIRST = 1, FIELD_ORDER_BOTTOM_FIRST = 2 };
enum { FRAMES_MINIMUM = 1, FRAMES_MAXIMUM = 100000, FRAMES_DEFAULT = 25 };
enum { PARAM_PROGRESS = 0, PARAM_FIELD_ORDER = 1, PARAM_FRAMES = 2, PARAM_OPERATOR = 3 };
enum { FREI0R_MAX_PARAMS = 3 + CATALOGUE_MAX_PARAMS, FREI0R_TEXT_SIZE = 640 };

// What an instance renders with.
struct Frei0rSettings {
    double progress;     // 0..1
    int32_t fieldOrder;  // FIELD_ORDER_*
    int32_t frames;
    // The operator's parameter values in its declaration's order (the hidden ones
    // keep their initial values): a number, or a choice's item position.
    int32_t values[CATALOGUE_MAX_PARAMS];
};

struct Frei0rParam {
    const char* name;
    int32_t type;           // F0R_PARAM_DOUBLE or F0R_PARAM_STRING
    int32_t role;           // PARAM_*
    int32_t operatorIndex;  // role PARAM_OPERATOR: the parameter's place in the declaration
    const CatalogueParam* operatorParam;
    int32_t itemCount;  // strings: the items' keys
    const char* items[CATALOGUE_MAX_ITEMS];
    char explanation[FREI0R_TEXT_SIZE];
};

struct Frei0rParamList {
    int32_t count;
    Frei0rParam params[FREI0R_MAX_PARAMS];
};

// The operator of a plug-in's short name ("fly" for fx2_fly, "film"), or null.
const CatalogueOperator* frei0rOperator(const char* name);

void frei0rParamList(const CatalogueOperator* op, Frei0rParamList* list);

void frei0rDefaults(const CatalogueOperator* op, Frei0rSettings* settings);

// value points at a double for F0R_PARAM_DOUBLE and at a char* for
// F0R_PARAM_STRING, as frei0r passes them. A string that names no item (or a null
// one) leaves the setting as it was; not-a-number counts as 0.
void frei0rSetParam(const Frei0rParam* param, Frei0rSettings* settings, const void* value);
// The current value, in the same form; a string points at a constant item key.
void frei0rGetParam(const Frei0rParam* param, const Frei0rSettings* settings, void* value);

// Which of count keys text names (case does not matter), or the item numbered by a
// decimal number, clamped to the items; -1 for anything else.
int32_t frei0rItemIndex(const char* const* keys, int32_t count, const char* text);

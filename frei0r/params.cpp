// The frei0r header declares the API without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include "frei0r/params.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

const char* const kFieldOrderItems[] = {"progressive", "top first", "bottom first", nullptr};

const char kProgressText[] =
    "Where the transition stands: 0 shows the outgoing picture, 1 the incoming one. "
    "Animate it from 0 to 1 over the transition (in melt: progress=\"0=0;N=1\" for N "
    "frames).";
const char kFrameText[] =
    "The frame is one picture: progressive, top first or bottom first. Interlaced frames "
    "are split into their two fields, rendered one after the other in that order and woven "
    "back.";
const char kFieldText[] =
    " Transitions render the later field half a frame further on; set frames to the "
    "transition's length.";
const char kFramesText[] =
    "The transition's length in frames, 1 to 100000 (default 25): the step from one "
    "frame (or field) to the next is 1/frames (or 1/(2 x frames)) of progress.";

int32_t operatorIndex(const Frei0rParam* param, const OperatorSpec* spec)
{
    return (int32_t)(param->operatorParam - spec->params);
}

// d clamped to 0..1; not-a-number counts as 0.
double unit(double d) { return d >= 0.0 ? (d <= 1.0 ? d : 1.0) : 0.0; }

int32_t clampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// ", one of: a, b, c (default a)."
void appendItems(char* text, size_t size, const char* const* items, int32_t defaultItem)
{
    size_t used = strlen(text);
    used += (size_t)snprintf(text + used, size - used, " One of:");
    for (int32_t i = 0; items[i] != nullptr && used < size; ++i)
        used += (size_t)snprintf(text + used, size - used, "%s %s", i ? "," : "", items[i]);
    if (used < size)
        snprintf(text + used, size - used, " (default %s).", items[defaultItem]);
}

void addParam(Frei0rParamList* list, const char* name, int32_t type, int32_t role,
              const OperatorParamSpec* operatorParam)
{
    Frei0rParam* p = &list->params[list->count++];
    p->name = name;
    p->type = type;
    p->role = role;
    p->operatorParam = operatorParam;
    p->explanation[0] = '\0';
}

}  // namespace

int32_t frei0rItemIndex(const char* const* items, const char* text)
{
    if (text == nullptr)
        return -1;
    int32_t count = 0;
    while (items[count] != nullptr)
        ++count;
    for (int32_t i = 0; i < count; ++i)
        if (strcasecmp(items[i], text) == 0)
            return i;
    char* end;
    const long n = strtol(text, &end, 10);
    if (end == text || *end != '\0')
        return -1;
    return n < 0 ? 0 : n >= count ? count - 1 : (int32_t)n;
}

void frei0rParamList(const OperatorSpec* spec, Frei0rParamList* list)
{
    const bool transition = spec->inputs == 2;
    list->count = 0;
    if (transition) {
        addParam(list, "progress", F0R_PARAM_DOUBLE, PARAM_PROGRESS, nullptr);
        snprintf(list->params[list->count - 1].explanation, FREI0R_TEXT_SIZE, "%s", kProgressText);
    }
    addParam(list, "field order", F0R_PARAM_STRING, PARAM_FIELD_ORDER, nullptr);
    Frei0rParam* order = &list->params[list->count - 1];
    snprintf(order->explanation, FREI0R_TEXT_SIZE, "%s%s", kFrameText,
             transition ? kFieldText : "");
    appendItems(order->explanation, FREI0R_TEXT_SIZE, kFieldOrderItems, FIELD_ORDER_PROGRESSIVE);
    if (transition) {
        addParam(list, "frames", F0R_PARAM_DOUBLE, PARAM_FRAMES, nullptr);
        snprintf(list->params[list->count - 1].explanation, FREI0R_TEXT_SIZE, "%s", kFramesText);
    }
    for (int32_t i = 0; i < spec->paramCount; ++i) {
        const OperatorParamSpec* op = &spec->params[i];
        const bool choice = op->type == OPERATOR_PARAM_CHOICE;
        addParam(list, op->name, choice ? F0R_PARAM_STRING : F0R_PARAM_DOUBLE, PARAM_OPERATOR, op);
        char* text = list->params[list->count - 1].explanation;
        if (choice) {
            snprintf(text, FREI0R_TEXT_SIZE, "%c%s.", toupper((unsigned char)op->description[0]),
                     op->description + 1);
            appendItems(text, FREI0R_TEXT_SIZE, op->items, op->defaultValue);
        } else {
            const int32_t range = op->maximum - op->minimum;
            snprintf(text, FREI0R_TEXT_SIZE, "%c%s; here 0 to 1 stands for %d to %d (default %g).",
                     toupper((unsigned char)op->description[0]), op->description + 1, op->minimum,
                     op->maximum, range ? (double)(op->defaultValue - op->minimum) / range : 0.0);
        }
    }
}

void frei0rDefaults(const OperatorSpec* spec, Frei0rSettings* settings)
{
    settings->progress = 0.0;
    settings->fieldOrder = FIELD_ORDER_PROGRESSIVE;
    settings->frames = FRAMES_DEFAULT;
    for (int32_t i = 0; i < OPERATOR_MAX_PARAMS; ++i)
        settings->values[i] = i < spec->paramCount ? spec->params[i].defaultValue : 0;
}

void frei0rSetParam(const Frei0rParam* param, const OperatorSpec* spec, Frei0rSettings* settings,
                    const void* value)
{
    if (value == nullptr)
        return;
    if (param->type == F0R_PARAM_DOUBLE) {
        const double d = *(const double*)value;
        if (param->role == PARAM_PROGRESS) {
            settings->progress = unit(d);
        } else if (param->role == PARAM_FRAMES) {
            const double low = FRAMES_MINIMUM, high = FRAMES_MAXIMUM;
            settings->frames = (int32_t)lround(d >= low ? (d <= high ? d : high) : low);
        } else {
            const OperatorParamSpec* op = param->operatorParam;
            const int32_t v = op->minimum + (int32_t)lround(unit(d) * (op->maximum - op->minimum));
            settings->values[operatorIndex(param, spec)] = clampInt(v, op->minimum, op->maximum);
        }
        return;
    }
    const char* text = *(const char* const*)value;
    if (param->role == PARAM_FIELD_ORDER) {
        const int32_t item = frei0rItemIndex(kFieldOrderItems, text);
        if (item >= 0)
            settings->fieldOrder = item;
    } else {
        const int32_t item = frei0rItemIndex(param->operatorParam->items, text);
        if (item >= 0)
            settings->values[operatorIndex(param, spec)] = item;
    }
}

void frei0rGetParam(const Frei0rParam* param, const OperatorSpec* spec,
                    const Frei0rSettings* settings, void* value)
{
    if (value == nullptr)
        return;
    if (param->role == PARAM_PROGRESS) {
        *(double*)value = settings->progress;
    } else if (param->role == PARAM_FRAMES) {
        *(double*)value = settings->frames;
    } else if (param->role == PARAM_FIELD_ORDER) {
        *(const char**)value = kFieldOrderItems[settings->fieldOrder];
    } else {
        const OperatorParamSpec* op = param->operatorParam;
        const int32_t v = settings->values[operatorIndex(param, spec)];
        if (param->type == F0R_PARAM_STRING) {
            *(const char**)value = op->items[v];
        } else {
            const int32_t range = op->maximum - op->minimum;
            *(double*)value = range ? (double)(v - op->minimum) / range : 0.0;
        }
    }
}

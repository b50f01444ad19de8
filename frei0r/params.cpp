// The frei0r header declares the API without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include "frei0r/params.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

const char* const kFieldOrderItems[] = {"progressive", "top first", "bottom first"};

const char kProgressText[] =
    "Where the transition stands: 0 shows the outgoing clip, 1 the incoming one. Animate "
    "it from 0 to 1 over the transition (in melt: progress=\"0=0;N=1\" over N frames).";
const char kFrameText[] =
    "How a frame holds its picture: progressive, or interlaced with the top or the bottom "
    "field first. An interlaced frame is split into its two fields, rendered one after the "
    "other in that order and woven back.";
const char kFieldText[] =
    " The later field stands half a frame further on (set frames to the transition's "
    "length).";
const char kFramesText[] =
    "The transition's length in frames, 1 to 100000 (default 25): one frame is 1/frames "
    "of progress, one field half that.";

// d clamped to 0..1; not-a-number counts as 0.
double unit(double d) { return d >= 0.0 ? (d <= 1.0 ? d : 1.0) : 0.0; }

// " Items: a, b, c (default a)." after the text.
void appendItems(char* text, const Frei0rParam* p, int32_t defaultItem)
{
    size_t used = strlen(text);
    used += (size_t)snprintf(text + used, FREI0R_TEXT_SIZE - used, " Items:");
    for (int32_t i = 0; i < p->itemCount && used < FREI0R_TEXT_SIZE; ++i)
        used += (size_t)snprintf(text + used, FREI0R_TEXT_SIZE - used, "%s %s", i ? "," : "",
                                 p->items[i]);
    if (used < FREI0R_TEXT_SIZE)
        snprintf(text + used, FREI0R_TEXT_SIZE - used, " (default %s).", p->items[defaultItem]);
}

Frei0rParam* addParam(Frei0rParamList* list, const char* name, int32_t type, int32_t role,
                      const char* explanation)
{
    Frei0rParam* p = &list->params[list->count++];
    memset(p, 0, sizeof *p);
    p->name = name;
    p->type = type;
    p->role = role;
    snprintf(p->explanation, FREI0R_TEXT_SIZE, "%s", explanation);
    return p;
}

}  // namespace

const CatalogueOperator* frei0rOperator(const char* name)
{
    for (int32_t i = 0; i < catalogueCount(); ++i) {
        const CatalogueOperator* op = catalogueOperator(i);
        const char* shortName = strchr(op->plugin, '_');
        if (shortName != nullptr && strcmp(shortName + 1, name) == 0)
            return op;
    }
    return nullptr;
}

int32_t frei0rItemIndex(const char* const* keys, int32_t count, const char* text)
{
    if (text == nullptr)
        return -1;
    for (int32_t i = 0; i < count; ++i)
        if (strcasecmp(keys[i], text) == 0)
            return i;
    char* end;
    const long n = strtol(text, &end, 10);
    if (end == text || *end != '\0')
        return -1;
    return n < 0 ? 0 : n >= count ? count - 1 : (int32_t)n;
}

void frei0rParamList(const CatalogueOperator* op, Frei0rParamList* list)
{
    const bool transition = op->operatorClass == OPCLASS_TRANSITION;
    list->count = 0;
    if (transition)
        addParam(list, "progress", F0R_PARAM_DOUBLE, PARAM_PROGRESS, kProgressText);
    Frei0rParam* order =
        addParam(list, "field order", F0R_PARAM_STRING, PARAM_FIELD_ORDER, kFrameText);
    if (transition)
        strncat(order->explanation, kFieldText, FREI0R_TEXT_SIZE - strlen(order->explanation) - 1);
    order->itemCount = 3;
    for (int32_t i = 0; i < 3; ++i)
        order->items[i] = kFieldOrderItems[i];
    appendItems(order->explanation, order, FIELD_ORDER_PROGRESSIVE);
    if (transition)
        addParam(list, "frames", F0R_PARAM_DOUBLE, PARAM_FRAMES, kFramesText);
    for (int32_t i = 0; i < op->paramCount; ++i) {
        const CatalogueParam* c = &op->params[i];
        if (!c->listed)  // no host can set it: it keeps its initial value
            continue;
        const bool choice = c->type == PARAM_CHOICE;
        Frei0rParam* p = addParam(list, c->key, choice ? F0R_PARAM_STRING : F0R_PARAM_DOUBLE,
                                  PARAM_OPERATOR, c->description);
        p->operatorIndex = i;
        p->operatorParam = c;
        if (choice) {
            p->itemCount = c->itemCount;
            for (int32_t k = 0; k < c->itemCount; ++k)
                p->items[k] = c->items[k].key;
            appendItems(p->explanation, p, c->initial);
        } else {
            const int32_t range = c->maximum - c->minimum;
            const size_t used = strlen(p->explanation);
            snprintf(p->explanation + used, FREI0R_TEXT_SIZE - used,
                     " Here 0 to 1 stands for %d to %d (default %g).", c->minimum, c->maximum,
                     range ? (double)(c->initial - c->minimum) / range : 0.0);
        }
    }
}

void frei0rDefaults(const CatalogueOperator* op, Frei0rSettings* settings)
{
    settings->progress = 0.0;
    settings->fieldOrder = FIELD_ORDER_PROGRESSIVE;
    settings->frames = FRAMES_DEFAULT;
    for (int32_t i = 0; i < CATALOGUE_MAX_PARAMS; ++i)
        settings->values[i] = i < op->paramCount ? op->params[i].initial : 0;
}

void frei0rSetParam(const Frei0rParam* param, Frei0rSettings* settings, const void* value)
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
            const CatalogueParam* c = param->operatorParam;
            settings->values[param->operatorIndex] =
                c->minimum + (int32_t)lround(unit(d) * (c->maximum - c->minimum));
        }
        return;
    }
    const int32_t item =
        frei0rItemIndex(param->items, param->itemCount, *(const char* const*)value);
    if (item < 0)
        return;
    if (param->role == PARAM_FIELD_ORDER)
        settings->fieldOrder = item;
    else
        settings->values[param->operatorIndex] = item;
}

void frei0rGetParam(const Frei0rParam* param, const Frei0rSettings* settings, void* value)
{
    if (value == nullptr)
        return;
    if (param->role == PARAM_PROGRESS) {
        *(double*)value = settings->progress;
    } else if (param->role == PARAM_FRAMES) {
        *(double*)value = settings->frames;
    } else if (param->role == PARAM_FIELD_ORDER) {
        *(const char**)value = param->items[settings->fieldOrder];
    } else if (param->type == F0R_PARAM_STRING) {
        *(const char**)value = param->items[settings->values[param->operatorIndex]];
    } else {
        const CatalogueParam* c = param->operatorParam;
        const int32_t range = c->maximum - c->minimum;
        const int32_t v = settings->values[param->operatorIndex];
        *(double*)value = range ? (double)(v - c->minimum) / range : 0.0;
    }
}

// The frei0r header declares the API without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include "frei0r/params.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

const char kProgressText[] =
    "Where the transition stands: 0 shows the outgoing clip, 1 the incoming one. Animate "
    "it from 0 to 1 over the transition (in melt: progress=\"0=0;N=1\" over N frames).";
// The leading space matters: this text is appended directly to the field order's own description.
const char kFieldText[] =
    " The later field stands half a frame further on (half the step of progress from one "
    "frame to the next).";
const char kFramesText[] =
    "The transition's length in frames, 2 to 100000, for an exact field step: one frame is "
    "1/frames of progress, one field half that. Below 2 (the default) the step is taken from "
    "how far progress moves from one frame to the next.";

// d clamped to 0..1; not-a-number counts as 0.
double unit(double d) { return d >= 0.0 ? (d <= 1.0 ? d : 1.0) : 0.0; }

// " Items: a, b, c (default a)." after the text.
void appendItems(char* text, const CatalogueParam* c)
{
    // Every explanation is already ended within FREI0R_TEXT_SIZE, so the space left is at least
    // one byte and the subtraction cannot wrap; a list that does not fit is cut off.
    const size_t used = strlen(text);
    snprintf(text + used, FREI0R_TEXT_SIZE - used, " Items: %s (default %s).",
             valueRange(c).c_str(), c->items[c->initial].key);
}

// Appends one entry and returns it for the caller to complete. The name is kept as a pointer, so
// it must outlive the list, while the explanation is copied so that more text can be added to it.
Frei0rParam* addParam(Frei0rParamList* list, const char* name, int32_t type, int32_t role,
                      const char* explanation)
{
    Frei0rParam* p = &list->params[list->count++];
    // Leaves choices and operatorParam null; frei0rSetParam and frei0rGetParam test operatorParam
    // for null to tell the frei0r-level entries from the operator's.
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
        // Only the part after the first underscore is compared, so a plug-in name without an
        // underscore is passed over.
        const char* shortName = strchr(op->plugin, '_');
        if (shortName != nullptr && strcmp(shortName + 1, name) == 0)
            return op;
    }
    return nullptr;
}

// The order of the addParam calls fixes the indices a host uses: a transition's own parameters
// start at 3, an effect's at 1.
void frei0rParamList(const CatalogueOperator* op, Frei0rParamList* list)
{
    const bool transition = op->operatorClass == OPCLASS_TRANSITION;
    list->count = 0;
    if (transition)
        addParam(list, "progress", F0R_PARAM_DOUBLE, PARAM_PROGRESS, kProgressText);
    Frei0rParam* order = addParam(list, fieldOrderChoice.key, F0R_PARAM_STRING, PARAM_FIELD_ORDER,
                                  fieldOrderChoice.description);
    order->choices = &fieldOrderChoice;
    if (transition)
        strncat(order->explanation, kFieldText, FREI0R_TEXT_SIZE - strlen(order->explanation) - 1);
    appendItems(order->explanation, &fieldOrderChoice);
    if (transition)
        addParam(list, "frames", F0R_PARAM_DOUBLE, PARAM_FRAMES, kFramesText);
    for (int32_t i = 0; i < op->paramCount; ++i) {
        const CatalogueParam* c = &op->params[i];
        if (!c->listed)  // no host can set it: it keeps its initial value
            continue;
        const bool choice = c->type == PARAM_CHOICE;
        // A picture travels as a string like a choice, but has no item list: its choices stay null
        // and its explanation gets no addition.
        const bool text = choice || c->type == PARAM_PICTURE;
        Frei0rParam* p = addParam(list, c->key, text ? F0R_PARAM_STRING : F0R_PARAM_DOUBLE,
                                  PARAM_OPERATOR, c->description);
        // i counts the unlisted parameters too, so it can run ahead of the list. If a transition's
        // first parameter is unlisted, its second has list index 3 but operatorIndex 1, the slot
        // its value lives in.
        p->operatorIndex = i;
        p->operatorParam = c;
        if (choice) {
            p->choices = c;
            appendItems(p->explanation, c);
        } else if (!text) {
            const int32_t range = c->maximum - c->minimum;
            const size_t used = strlen(p->explanation);
            snprintf(p->explanation + used, FREI0R_TEXT_SIZE - used,
                     " Here 0 to 1 stands for %s to %s (default %g).",
                     valueFormat(c, c->minimum).c_str(), valueFormat(c, c->maximum).c_str(),
                     range ? (double)(c->initial - c->minimum) / range : 0.0);
        }
    }
}

void frei0rDefaults(const CatalogueOperator* op, Frei0rSettings* settings)
{
    memset(settings, 0, sizeof *settings);
    settings->progress = 0.0;
    settings->fieldOrder = FIELD_ORDER_PROGRESSIVE;
    settings->frames = 0;
    valuesDefault(op, &settings->values);
    // A negative value keeps the first frame from being measured against a progress that was never
    // rendered.
    settings->lastProgress = -1.0;
    settings->derivedFrames = FRAMES_FALLBACK;
}

void frei0rSetParam(const Frei0rParam* param, int32_t index, Frei0rSettings* settings,
                    const void* value, const char* plugin)
{
    if (value == nullptr)
        return;
    if (param->type == F0R_PARAM_DOUBLE) {
        const double d = *(const double*)value;
        if (param->role == PARAM_PROGRESS) {
            settings->progress = unit(d);
        } else if (param->role == PARAM_FRAMES) {
            // Not a number, and anything below 2, leaves the step to be derived.
            const double high = FRAMES_MAXIMUM;
            // Clamping comes before lround, so a huge or infinite number becomes FRAMES_MAXIMUM
            // instead of overflowing. 2.5 gives 3 frames, 1.9 gives 0.
            settings->frames = d >= FRAMES_MINIMUM ? (int32_t)lround(d <= high ? d : high) : 0;
        } else {
            // Maps 0..1 linearly onto the range and rounds to the nearest whole value: with -1 to
            // 255, 0.5 gives -1 + 128 = 127.
            const CatalogueParam* c = param->operatorParam;
            settings->values.slot[param->operatorIndex] =
                c->minimum + (int32_t)lround(unit(d) * (c->maximum - c->minimum));
        }
        return;
    }
    const char* text = *(const char* const*)value;
    if (param->operatorParam != nullptr && param->operatorParam->type == PARAM_PICTURE) {
        // A name too long to keep is reported once and leaves no picture.
        const size_t length = text != nullptr ? strlen(text) : 0;
        // Strictly less, because the ending zero needs a byte too: a buffer of 4096 takes names of
        // up to 4095 bytes.
        const bool fits = length < sizeof settings->picture;
        if (!fits && !settings->pictureTooLong)
            fprintf(stderr, "%s: %s: a file name of %zu bytes is too long (at most %zu)\n", plugin,
                    param->name, length, sizeof settings->picture - 1);
        // Follows the latest text, so a name that fits re-arms the report for the next one that
        // does not.
        settings->pictureTooLong = !fits;
        memcpy(settings->picture, fits && text ? text : "", fits ? length + 1 : 1);
        return;
    }
    // A text that is no value is clamped (valueTake) and reported once.
    const bool order = param->role == PARAM_FIELD_ORDER;
    // Starts from the current setting, because item is stored back below even when valueTake
    // returns false.
    int32_t item = order ? settings->fieldOrder : settings->values.slot[param->operatorIndex];
    std::string message;
    if (!valueTake(param->choices, text, VALUE_CLAMP, &item, &message)) {
        // The bit comes from the place in the parameter list, not from operatorIndex; the mask
        // keeps the shift below 32.
        const uint32_t bit = 1u << (index & 31);
        if ((settings->warned & bit) == 0) {
            settings->warned |= bit;
            fprintf(stderr, "%s: %s\n", plugin, message.c_str());
        }
    }
    if (order)
        settings->fieldOrder = (FieldOrder)item;
    else
        settings->values.slot[param->operatorIndex] = item;
}

void frei0rGetParam(const Frei0rParam* param, const Frei0rSettings* settings, void* value)
{
    // Strings are handed out as pointers, not copies. A picture's points into the settings, so its
    // text changes with the next name set.
    if (value == nullptr)
        return;
    // The picture test has to come before the general string case, which reads choices, and a
    // picture has none.
    if (param->role == PARAM_PROGRESS) {
        *(double*)value = settings->progress;
    } else if (param->role == PARAM_FRAMES) {
        *(double*)value = settings->frames;
    } else if (param->role == PARAM_FIELD_ORDER) {
        *(const char**)value = param->choices->items[settings->fieldOrder].key;
    } else if (param->operatorParam != nullptr && param->operatorParam->type == PARAM_PICTURE) {
        *(const char**)value = settings->picture;
    } else if (param->type == F0R_PARAM_STRING) {
        *(const char**)value =
            param->choices->items[settings->values.slot[param->operatorIndex]].key;
    } else {
        // The inverse of the mapping in frei0rSetParam, after its rounding: with -1 to 255, 0.3 is
        // stored as 76 and reads back as 77/256, about 0.3008. A range of one value gives 0
        // instead of dividing by zero.
        const CatalogueParam* c = param->operatorParam;
        const int32_t range = c->maximum - c->minimum;
        const int32_t v = settings->values.slot[param->operatorIndex];
        *(double*)value = range ? (double)(v - c->minimum) / range : 0.0;
    }
}

void frei0rPlace(Frei0rSettings* s, bool transition, FieldPlacement* placement)
{
    if (!transition) {  // an effect's pictures stand at position 0 of 0
        fieldPlanFrameIn(s->fieldOrder, 0, 0, placement);
        return;
    }
    // A step of progress between 1/100000 and 1/2 from the previous frame is one
    // frame; a jump, a still frame or a step backwards (seeking) keeps the last one.
    const double step = s->progress - s->lastProgress;
    // Progress going from 0.20 to 0.24 gives 1 / 0.04 = 25 frames. The limits on step also keep
    // the result within 2 to 100000.
    if (s->lastProgress >= 0.0 && step >= 1.0 / FRAMES_MAXIMUM && step <= 0.5)
        s->derivedFrames = (int32_t)lround(1.0 / step);
    // Updated after a jump as well, so the frame after a seek is measured from the new position.
    s->lastProgress = s->progress;
    // A set length wins, but the derived one is still kept up to date above, ready if frames goes
    // back to 0.
    const int32_t frames = s->frames >= FRAMES_MINIMUM ? s->frames : s->derivedFrames;
    fieldPlanAt(s->fieldOrder, frames, s->progress, placement);
}

// The frei0r parameters of a plug-in, derived from its operator's declaration in
// the catalogue (core/catalogue.h): first the frei0r-level ones (a
// transition's progress, the field order, a transition's length in frames), then
// the operator's parameters that its tag list names, with the catalogue's keys and
// descriptions. Choices are frei0r strings (an item's key or number), numbers are
// frei0r doubles 0..1 for the operator's range (a number with decimals too: the
// matte's softness, -1 to 255 levels, is (levels + 1) / 256, so 0 is the
// built-in one-step band and 1/256 a hard edge), a picture is a frei0r string,
// the file's name. Every value set is clamped; a
// string that names no item keeps the value and is reported on stderr, once per
// instance and parameter.
//
// Failure rule (host code): functions that can fail return bool.
#pragma once
#include <stdint.h>

#include "core/fieldPlan.h"
#include "core/values.h"

// frames: a count the user sets for an exact field step; below FRAMES_MINIMUM
// (which is what a host that forces every number into 0..1 sends) the instance
// derives the step from how far progress moves from one frame to the next.
enum { FRAMES_MINIMUM = 2, FRAMES_MAXIMUM = 100000, FRAMES_FALLBACK = 25 };
enum { PARAM_PROGRESS = 0, PARAM_FIELD_ORDER = 1, PARAM_FRAMES = 2, PARAM_OPERATOR = 3 };
enum { FREI0R_MAX_PARAMS = 3 + CATALOGUE_MAX_PARAMS, FREI0R_TEXT_SIZE = 640 };
enum { FREI0R_PICTURE_SIZE = 4096 };  // a picture's file name, with its ending zero

// What an instance renders with.
struct Frei0rSettings {
    double progress;  // 0..1
    FieldOrder fieldOrder;
    int32_t frames;  // 0: not set, derived
    PluginValues values;
    // Derived from the progress of consecutive frames while frames is not set.
    double lastProgress;  // -1: no frame yet
    int32_t derivedFrames;
    uint32_t warned;                    // bit i: an unknown string for parameter i was reported
    char picture[FREI0R_PICTURE_SIZE];  // the picture parameter's text, if any ("" unset)
    bool pictureTooLong;                // the last text set did not fit: reported
};

struct Frei0rParam {
    const char* name;
    int32_t type;                   // F0R_PARAM_DOUBLE or F0R_PARAM_STRING
    int32_t role;                   // PARAM_*
    int32_t operatorIndex;          // role PARAM_OPERATOR: the parameter's place in the declaration
    const CatalogueParam* choices;  // choices: the field order's or the operator's parameter
    const CatalogueParam* operatorParam;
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
// F0R_PARAM_STRING, as frei0r passes them; not-a-number counts as 0. A string that
// names no item (or a null one) leaves the setting as it was, and the first time
// for this parameter on this instance says so on stderr, naming the plug-in and the
// valid items.
void frei0rSetParam(const Frei0rParam* param, int32_t index, Frei0rSettings* settings,
                    const void* value, const char* plugin);
// The current value, in the same form; a string points at a constant item key.
void frei0rGetParam(const Frei0rParam* param, const Frei0rSettings* settings, void* value);

// Where a frame's pictures stand: in the settings' field order and, for a
// transition, its first picture at progress x span (rounded) of a span of frames
// (set, or derived from consecutive frames, which this updates), the second one
// picture later; an effect's at position 0 of 0.
void frei0rPlace(Frei0rSettings* settings, bool transition, FieldPlacement* placement);

// A service of the MLT module: the operator it carries (by name, for its
// parameters) and the kind of picture code that renders it.
//
// Every plug-in's picture code is linked into the module on its own: a matte wipe
// links its pattern's code under the same names as every other wipe's, so each
// plug-in is partially linked with its picture libraries and keeps only its
// record (mltPlugin_<name>) global. The module reaches the ten through those
// records (module.cpp, from the build's list).
#pragma once
#include <stdint.h>

#include "core/values.h"
#include "imagelib/yuv8Alloc.h"

// One picture to render: a field of the frame, or the whole frame. The views have
// one size and the region covers them whole.
struct MltPicture {
    ImageView input0;  // a transition's outgoing picture, or the effect's source
    ImageView input1;  // a transition's incoming picture (its pixels may be overwritten)
    ImageView out;
    ImageRegion region;
    int32_t span;  // transitions: the picture stands at position 0..span
    int32_t position;
    int32_t parity;  // 0: the top field or a whole frame; 1: the bottom field
};

// A kind is host code (the failure rule of hosts: bool), around picture code (0 or
// non-zero).
struct MltKind {
    // Makes the state one service instance keeps between pictures; false when it
    // cannot.
    bool (*open)(void** state);
    void (*close)(void* state);
    // Writes picture->out from the inputs with the operator's parameter values.
    // False when out was not written.
    bool (*render)(void* state, const MltPicture* picture, const PluginValues* values);
};

struct MltPlugin {
    const char* operatorName;  // "fly"
    const MltKind* kind;
};

// The kinds, one unit each (mlt/<kind>.cpp, named as operator/plugins.def names
// the kind: mltWipe in wipe.cpp).
#define DECLARATION(Name) extern const MltKind mlt##Name;
#define DECLARATION_FAMILY(Name) extern const MltKind mlt##Name;
#define DECLARATION_END(Name)
#define OPERATOR(...)
#define WIPE(...)
#include "operator/declarations.inc"
#undef DECLARATION
#undef DECLARATION_FAMILY
#undef DECLARATION_END
#undef OPERATOR
#undef WIPE

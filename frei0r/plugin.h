// A frei0r plug-in of fieldfx: the operator it carries (by name, for its
// parameters) and the kind of picture code that renders it. The frei0r entry
// points (entry.cpp) are the same for all ten; each plug-in library defines
// frei0rPlugin once (plugin.cpp, compiled with its name and kind).
#pragma once
#include <stdint.h>

#include "core/values.h"
#include "imagelib/yuv8Alloc.h"

// One picture to render: a field of the frame, or the whole frame. The views
// have one size and the region covers them whole.
struct Frei0rPicture {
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
struct Frei0rKind {
    // Makes the state one instance keeps between pictures; false when it cannot.
    bool (*open)(void** state);
    void (*close)(void* state);
    // Writes picture->out from the inputs with the operator's parameter values (the
    // kind reads its own record: values->Film.wear). False when out was not
    // written.
    bool (*render)(void* state, const Frei0rPicture* picture, const PluginValues* values);
};

struct Frei0rPlugin {
    const char* operatorName;  // "fly"
    const Frei0rKind* kind;
};

extern const Frei0rPlugin frei0rPlugin;

// The kinds, one unit each (frei0r/<kind>.cpp, named as operator/plugins.def names
// the kind: frei0rWipe in wipe.cpp); a plug-in links the one it names.
#define DECLARATION(Name) extern const Frei0rKind frei0r##Name;
#define DECLARATION_FAMILY(Name) extern const Frei0rKind frei0r##Name;
#define DECLARATION_END(Name)
#define OPERATOR(...)
#define WIPE(...)
#include "operator/declarations.inc"
#undef DECLARATION
#undef DECLARATION_FAMILY
#undef DECLARATION_END
#undef OPERATOR
#undef WIPE

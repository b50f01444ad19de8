// A frei0r plug-in of fieldfx: the operator it carries (by name, for its
// parameters) and the kind of picture code that renders it. The frei0r entry
// points (entry.cpp) are the same for all ten; each plug-in library defines
// frei0rPlugin once (plugin.cpp, compiled with its name and kind).
#pragma once
#include <stdint.h>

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

struct Frei0rKind {
    // Makes the state one instance keeps between pictures; 0 on success.
    int32_t (*open)(void** state);
    void (*close)(void* state);
    // Writes picture->out from the inputs, with the operator's parameter values in
    // the order of its parameter list. Returns 0, or non-zero when out was not
    // written.
    int32_t (*render)(void* state, const Frei0rPicture* picture, const int32_t* values);
};

struct Frei0rPlugin {
    const char* operatorName;  // "fly"
    const Frei0rKind* kind;
};

extern const Frei0rPlugin frei0rPlugin;

// The kinds, one unit each; a plug-in links the one it names.
extern const Frei0rKind frei0rWipe;  // the matte wipes
extern const Frei0rKind frei0rBouncer;
extern const Frei0rKind frei0rCube;
extern const Frei0rKind frei0rFilm;

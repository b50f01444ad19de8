// The kinds of picture code, as the native hosts (the frei0r plug-ins and the MLT
// module) drive them: one unit per kind, kind<Name> as plugins/plugins.def names
// it (a plug-in folder's <name>Kind.cpp, or for a transition of the shared units
// the one kinds/transitionKind.h makes), each a few lines around its picture
// routine, with the state one host instance keeps between pictures. A host's
// plug-in record names its operator and its kind.
//
// Failure rule: a kind is host code (bool), around picture code (0 or non-zero).
#pragma once
#include <stdint.h>

#include <string>

#include "core/values.h"
#include "imagelib/yuv8Alloc.h"

// One picture to render: a field of the frame, or the whole frame. The views have
// one size and the region covers them whole.
struct KindPicture {
    ImageView input0;  // a transition's outgoing picture, or the effect's source
    ImageView input1;  // a transition's incoming picture (its pixels may be overwritten)
    ImageView out;
    ImageRegion region;
    int32_t span;  // transitions: the picture stands at position 0..span
    int32_t position;
    int32_t parity;  // 0: the top field or a whole frame; 1: the bottom field
};

// A frame's pictures, in the order they are rendered: each a whole picture of
// width x lines[i], told parity[i] (see KindPicture). Pictures of no lines are
// not rendered and not counted.
struct KindFrameShape {
    int32_t pictures;  // 0 to 2
    int32_t width;
    int32_t lines[2];
    int32_t parity[2];
};

// Where a kind with random numbers (Film) starts them: the sequence the operator
// draws (the C library's rand never seeded, as fxhost's plug-in draws it), or a
// generator of the instance's own seeded with that number.
enum : uint32_t { KIND_SEED_LIKE_OPERATOR = 0 };

struct PictureKind {
    // Makes the state an instance keeps between pictures; false when it cannot.
    bool (*open)(void** state, uint32_t seed);
    void (*close)(void* state);
    // Writes picture->out from the inputs with the operator's parameter values (the
    // kind reads its own record: values->Film.wear). False when out was not
    // written.
    bool (*render)(void* state, const KindPicture* picture, const PluginValues* values);
    // Kinds with a picture parameter (PARAM_PICTURE), else null: the hosts hand
    // it the parameter's text before each frame (null counts as ""), at most once
    // a frame. The kind loads the file when the text differs from the last one,
    // or when the file has appeared or changed since it was last read (one stat
    // a frame): KIND_TEXT_KEPT (nothing new), KIND_TEXT_LOADED, or
    // KIND_TEXT_FAILED with a message for the user, which the host prints,
    // naming itself (the kind gives each message once); the kind then renders
    // nothing (the frames show input 0) until a picture loads, but a file that
    // loaded before keeps its picture while it cannot be read again.
    int32_t (*setText)(void* state, const char* text, std::string* message);
    // Kinds whose pictures carry state from one frame to the next (Film's tables
    // and random numbers), else null. A host that knows where a frame stands calls
    // it before each frame's pictures: it brings the state to where a render of the
    // effect's frames 0 .. frame - 1 in order, every one of this shape and with
    // these values, leaves it, so that the pictures render as frame `frame`
    // whatever frames were rendered before. A host that never calls it gets the
    // state of the pictures it rendered, in the order it rendered them.
    void (*seek)(void* state, int64_t frame, const KindFrameShape* shape,
                 const PluginValues* values);
};

enum : int32_t { KIND_TEXT_KEPT = 0, KIND_TEXT_LOADED = 1, KIND_TEXT_FAILED = -1 };

// A host's plug-in: the operator it carries (by name, for its parameters) and
// the kind that renders it.
struct KindPlugin {
    const char* operatorName;  // "fly"
    const PictureKind* kind;
};

#define DECLARATION(Name) extern const PictureKind kind##Name;
#define DECLARATION_FAMILY(Name) extern const PictureKind kind##Name;
#define DECLARATION_END(Name)
#define OPERATOR(...)
#define NATIVE_OPERATOR(...)
#define WIPE(...)
#include "operator/declarations.inc"
#undef DECLARATION
#undef DECLARATION_FAMILY
#undef DECLARATION_END
#undef OPERATOR
#undef NATIVE_OPERATOR
#undef WIPE

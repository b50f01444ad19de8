// A whole frame through a kind, as the native hosts render it: the frame's
// pictures (its two fields in time order, or the whole progressive frame) each
// taken out of the host's frame into a yuv8 picture, rendered at the position the
// field plan gives it, and put back. The host says how its frames hold their
// lines (RGBA for frei0r, packed yuv422 for MLT).
#pragma once
#include <stdint.h>

#include "core/fieldPlan.h"
#include "kinds/pictureKind.h"

// The lines of one picture of a frame: first, first + step, ..., below height.
struct FrameLines {
    int32_t first;  // 0 or 1
    int32_t step;   // 1 (the whole frame) or 2 (a field)
    int32_t count;  // how many lines that makes
};

// Lines of field `parity` (FIELD_TOP: lines 0, 2, ...; FIELD_BOTTOM) or of the
// whole frame (FIELD_WHOLE), in a frame of height lines.
FrameLines frameLines(int32_t height, int32_t parity);

// How a host's frames hold their lines.
struct FrameFormat {
    // Those lines of a frame into picture, a yuv8 view of width x lines.count.
    void (*toPicture)(const uint8_t* frame, const FrameLines* lines, const ImageView* picture);
    // picture back into those lines of out; in0 is the frame input 0 came from
    // (where a format keeps what yuv8 has not, such as alpha).
    void (*fromPicture)(const ImageView* picture, const FrameLines* lines, const uint8_t* in0,
                        uint8_t* out);
};

// One instance's kind, its state, and its yuv8 work pictures (input 0, input 1,
// out), each large enough for a whole frame of width x height.
struct KindFrame {
    const PictureKind* kind;
    void* state;
    int32_t width, height;
    uint8_t* pictures[3];
};

// Hands a kind with a picture parameter its text before a frame (kinds without
// one ignore it): the kind loads the file when the text has changed or the file
// has appeared or changed. False with a message for the user, which the host
// reports as its own, when a picture cannot be read (once for each thing wrong
// with it).
bool kindFrameText(const KindFrame* frame, const char* text, std::string* message);

// The shape of a frame of this placement: its pictures that have lines, as
// kindRenderFrame renders them.
void kindFrameShape(const KindFrame* frame, const FieldPlacement* placement, KindFrameShape* shape);

// Before a frame's pictures, for a host that knows where the frame stands
// (`index`, from the effect's first frame): a kind with state from frame to frame
// is brought to that frame (PictureKind.seek); others need nothing.
void kindSeekFrame(const KindFrame* frame, const FieldPlacement* placement,
                   const PluginValues* values, int64_t index);

// Renders the frame's pictures from in0 (and in1, a transition's input 1, or
// null) into out, which may be in0. A picture the kind cannot render comes out as
// input 0's.
void kindRenderFrame(const KindFrame* frame, const FrameFormat* format,
                     const FieldPlacement* placement, const PluginValues* values,
                     const uint8_t* in0, const uint8_t* in1, uint8_t* out);

// The frames of a render, in bounded memory: clip sources that know their length
// when they can, a window that delays a stream by the transition's length (kept
// within a fixed memory budget, the rest in a temporary file), and the feed that
// turns the timeline into one job per output frame. Frame buffers are made once
// and reused; no frame is held beyond the window.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/job/timeline.h"
#include "fxhost/y4m/y4m.h"

struct FrameSource {
    Y4mReader reader;
    int64_t frames = -1;  // the clip's length, known for a regular file; -1 for a stream
};

// Opens a clip ("-" is standard input) and, for a regular file, finds its length.
bool frameSourceOpen(FrameSource* source, const std::string& path, std::string* error);
void frameSourceClose(FrameSource* source);

// The number of frames of an open clip in a regular file, from its length when
// every frame line is a bare "FRAME", otherwise by stepping over the frames; the
// reader stays where it was. Returns 1 with the count, 0 for a stream, -1 with a
// message for a clip whose frames do not add up.
int y4mCountFrames(Y4mReader* reader, int64_t* frames, std::string* error);

// The last `capacity` frames of a stream, oldest first. Up to the memory budget
// they live in memory, the rest in an unlinked temporary file (in $TMPDIR, else
// /var/tmp).
struct FrameWindow {
    size_t frameBytes = 0;
    int64_t capacity = 0, memorySlots = 0;
    int64_t pushed = 0, held = 0;
    std::vector<std::vector<uint8_t>> slots;  // the memory slots
    std::vector<uint8_t> spare;               // a frame's worth for swaps with the file
    int spillFd = -1;
};

// The budget for a window's frames in memory.
const size_t kWindowMemoryBudget = 24u << 20;

bool windowOpen(FrameWindow* window, size_t frameBytes, int64_t capacity, size_t memoryBudget,
                std::string* error);
// Adds *frame at the back. When the window was full, the oldest frame comes out
// in *frame and the result is 1; otherwise 0 (and *frame holds no frame). -1 with
// a message when the temporary file fails.
int windowPush(FrameWindow* window, std::vector<uint8_t>* frame, std::string* error);
// Takes the oldest frame out into *frame: 1, or 0 when the window is empty, -1
// with a message.
int windowPop(FrameWindow* window, std::vector<uint8_t>* frame, std::string* error);
void windowClose(FrameWindow* window);

// One output frame to make. A frame of A or B shown as it is, or a frame to
// render: the plug-in's input 0 (rendered in place, becoming the output) and, in
// a transition, input 1, which the plug-in may use as scratch space.
struct FrameJob {
    std::vector<uint8_t>* frame = nullptr;
    std::vector<uint8_t>* second = nullptr;
    bool render = false;
    FieldPlacement placement;  // where its fields stand, when rendered
};

// Where an effect applies: `frames` frames from frame `offset` of the clip, or
// every frame from the offset on (frames -1). The frames around it pass through.
struct EffectSpan {
    int64_t offset = 0;
    int64_t frames = -1;
};

// The span from --duration and --offset (not given, the defaults: the first
// frame, and to the end of the clip), placed in a clip of `clipFrames`
// frames (-1 for a stream, whose length shows only at its end): an open span
// then ends where the clip does, and a span that does not fit, or a clip without
// frames, is refused before anything is rendered. Fails with a message.
bool planEffect(const TimeOption* duration, const TimeOption* offset, int32_t rateNum,
                int32_t rateDen, int64_t clipFrames, const std::string& name, EffectSpan* span,
                std::string* error);
// The message for a clip that has too few frames for the span, or none at all
// (an effect needs a frame to render).
std::string effectTooShort(const EffectSpan* span, const std::string& name, int64_t frames);
// The span's length in fields, as the plug-in is told it: 2 x its frames, or for an
// open span the longest a message can carry.
int32_t effectSpanLength(const EffectSpan* span, FieldOrder order);
// The frames a clip needs for the span: to its end, or to the frame at its
// offset where the span is open (so at least one).
int64_t effectSpanNeeds(const EffectSpan* span);

struct FrameFeed {
    FrameSource* a = nullptr;
    FrameSource* b = nullptr;  // null for an effect
    Timeline plan;
    EffectSpan span;
    int32_t spanLength = 0;  // the effect's span in fields, as the plug-in is told it
    bool windowed = false;   // A is a stream and the transition ends where A ends
    FrameWindow window;
    std::vector<uint8_t> frameA, frameB;
    int phase = 0;
    int64_t done = 0;  // jobs handed out in the current phase
};

// Starts a transition, the plan fitted to the clips' lengths by timelineFit.
bool feedStart(FrameFeed* feed, FrameSource* a, FrameSource* b, const Timeline* plan,
               std::string* error);
// Starts an effect over the span that planEffect made. A stream that ends before
// the span does fails at its end (what was rendered is then output, and an
// output file is not kept).
void feedStartEffect(FrameFeed* feed, FrameSource* a, const EffectSpan* span);
// The next output frame: 1 with a job whose buffers stay valid until the next
// call, 0 at the end, -1 with a message.
int feedNext(FrameFeed* feed, FrameJob* job, std::string* error);
void feedEnd(FrameFeed* feed);

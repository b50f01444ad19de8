// The render engine behind the media front: what renders the frames of a
// transition's or an effect's span. The front decodes the span's frames of A
// (and B) into 8-bit 4:2:2 pictures, hands them to the engine through a source,
// and takes the rendered frames back through a sink, in order; everything
// outside the span never reaches the engine. One record of functions, so that
// engines can stand in for one another.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/job/job.h"
#include "fxhost/y4m/y4m.h"

// What an engine renders: the plug-in with the job's settings (--set, --clip,
// --plugins) over `frames` frames of the shape `info`, a transition (A and B
// given for every frame, the span being the whole transition) or an effect (A
// only, the span being the effect's).
struct SpanJob {
    const Job* job = nullptr;
    Y4mInfo info;  // 4:2:2 8-bit planar frames of this shape, rate and field order
    bool transition = true;
    int64_t frames = 0;
};

// The span's input frames, one call each, in order: fills a (and b for a
// transition) with y4mFrameBytes bytes. Returns false with a message.
struct SpanSource {
    void* state = nullptr;
    bool (*next)(void* state, std::vector<uint8_t>* a, std::vector<uint8_t>* b,
                 std::string* error) = nullptr;
};

// The rendered frames, one call each, in order. Returns false with a message.
struct SpanSink {
    void* state = nullptr;
    bool (*put)(void* state, const uint8_t* frame, std::string* error) = nullptr;
};

// The calls, in order: check (optional: open checks first where it was not
// called), open, render, then close whatever the others returned (close again
// does nothing).
struct RenderEngine {
    const char* name = "";  // the engine's own name once checked: "native", "plugin (i386)"...
    void* state = nullptr;
    // Starts the engine and hands it the job's plug-in (--plugins, the name) and
    // its values (--set): the engine loads it and takes the values as it would
    // render with them. Fails with the message the user gets when the plug-in is
    // not found, does not load, is not of the kind the job's clips ask (two for
    // a transition, one for an effect) or refuses a value. Otherwise
    // *transition says what the plug-in is, and the engine waits for open.
    // Nothing of the clips is read: call it before reading them or opening the
    // output.
    bool (*check)(RenderEngine* engine, const Job* job, bool* transition,
                  std::string* error) = nullptr;
    // Hands the engine the span to render (the span already planned: its frames,
    // shape, field order and --clip): false with a message.
    bool (*open)(RenderEngine* engine, const SpanJob* job, std::string* error) = nullptr;
    // Renders the span: pulls job->frames frames from the source and puts as many
    // to the sink. False with a message (an empty one when the engine has said
    // why on standard error itself).
    bool (*render)(RenderEngine* engine, SpanSource* source, SpanSink* sink,
                   std::string* error) = nullptr;
    // Ends the job and the engine, after render or instead of it.
    void (*close)(RenderEngine* engine) = nullptr;
};

// The host program's render of the span: fxhost-i386 with the plug-in itself,
// run natively or through qemu-i386 as this machine allows, or fxhost-native
// with the same plug-in's operator built in, as the job's engine choice says
// (launch.h); its name says which, once checked, as the engine tells it.
bool engineI386(RenderEngine* engine, std::string* error);

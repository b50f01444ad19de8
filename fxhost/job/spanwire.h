// The span protocol: how the media front hands the span of a transition or an
// effect to an engine (fxhost-i386 or fxhost-native, started with the one
// argument kSpanProtocolArg). Lines of text, the first of each side naming the
// protocol and its version:
//
//   front, on the engine's standard input     engine, on its standard output
//   fxhost-span 1                              fxhost-span 1
//   plugin /path/fx2_fly.so                    engine plugin (i386)
//   name fly                                   plugin transition fx2_fly
//   set direction=reverse   (one a value)      ready  (or: refused MESSAGE)
//   check
//   frames 25
//   shape W720 H576 F25:1 It A16:15 ...        (the YUV4MPEG2 header's fields)
//   clip 0,0,720,576        (when --clip is given)
//   a NAME / b NAME         (the clips' names, for messages)
//   render  (a transition; "render effect" for an effect)
//
// The plug-in is loaded and its values taken at "check", before the front has
// read a frame; "render" starts the span. The frames then go as YUV4MPEG2
// streams: A on descriptor kSpanFdA, B on kSpanFdB (a transition), the rendered
// frames after the answer on standard output. A backslash and a newline in a
// value go as "\\" and "\n".
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/job/cliprect.h"
#include "fxhost/job/job.h"
#include "fxhost/y4m/y4m.h"

extern const char kSpanProtocolArg[];
const int kSpanFdA = 3, kSpanFdB = 4;

// The front's first message: the plug-in and its values.
struct SpanPlugin {
    std::string path;  // the file
    std::string name;  // as the user named it, for messages
    std::vector<ParamSetting> settings;
};

// The engine's answer to it.
struct SpanAnswer {
    std::string engine;  // "native", "plugin (i386)", "plugin (i386 through qemu-i386)"
    bool transition = true;
    std::string pluginName;  // the file's name without ".so"
    std::string refused;     // not empty: why the plug-in or a value was refused
};

// The span, planned by the front: the engine renders every frame of it.
struct SpanShape {
    int64_t frames = 0;
    Y4mInfo info;   // 4:2:2 8-bit planar frames of this shape, rate and field order
    ClipRect clip;  // width 0: the whole frame
    bool transition = true;
    std::string nameA, nameB;
};

std::string spanPluginText(const SpanPlugin* plugin);
std::string spanAnswerText(const SpanAnswer* answer);
std::string spanShapeText(const SpanShape* shape);

// Each reads its message line by line from fd, taking no byte beyond it. False
// with a message for a message that is not one; spanReadShape returns 0 when the
// front ended without a span (fd at its end), 1 with one, -1 with a message.
bool spanReadPlugin(int fd, SpanPlugin* plugin, std::string* error);
bool spanReadAnswer(int fd, SpanAnswer* answer, std::string* error);
int spanReadShape(int fd, SpanShape* shape, std::string* error);

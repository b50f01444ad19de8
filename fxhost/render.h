// Driving a plug-in over clips: the host's field provider, rendering single
// fields, and the streaming render of a transition or of Film into a clip.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/output.h"
#include "fxhost/plugin.h"
#include "fxhost/progress.h"
#include "fxhost/timeline.h"
#include "fxhost/y4m.h"

// The clip rectangle in frame coordinates; width 0 means the whole picture.
struct ClipRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

bool parseClipRect(const std::string& text, ClipRect* clip, std::string* error);
// The rectangle in the coordinates of one field of a frame of the given size, or a
// message when it does not lie inside the frame.
bool fieldClip(const ClipRect* clip, int32_t width, int32_t height, int16_t out[4],
               std::string* error);

// Sends the plug-in its open message, before the first render; a plug-in that
// refuses it fails the job with a message. renderStop sends the close message.
bool renderStart(const Plugin* plugin, std::string* error);
void renderStop(const Plugin* plugin);

// Renders one field: input 0 (and input 1 for a transition) as yuv8 pictures of
// width x fieldHeight; the result replaces *input0. The plug-in may use input 1
// as scratch space. Fails with a message when the plug-in fails the field or
// hands fields back wrongly.
bool renderField(const Plugin* plugin, std::vector<uint8_t>* input0, std::vector<uint8_t>* input1,
                 int32_t width, int32_t fieldHeight, const int16_t clip[4], int32_t parity,
                 int32_t length, int32_t position, std::string* error);

// Renders both fields of a frame of the clip's shape in time order, in place:
// `frame` (input 0) becomes the output frame; `second` is input 1 of a
// transition, null for an effect. The frame's first field in time stands at
// `position` of the span of `length` fields, the second one after it. `fields`
// are work space, kept from frame to frame.
bool renderFrameFields(const Plugin* plugin, const Y4mInfo* info, const int16_t clip[4],
                       uint8_t* frame, const uint8_t* second, int32_t length, int32_t position,
                       std::vector<uint8_t> fields[2], std::string* error);

struct RenderJob {
    std::string inputA, inputB;  // B empty for Film
    std::string output;          // "-" for standard output
    std::string duration, offset;
    ClipRect clip;
    Overwrite overwrite = OVERWRITE_ASK;
    bool last = false;  // the run's last output (see OutputRules)
    ProgressMode progress = PROGRESS_OFF;
};

// Streams the clips through the plug-in into the output, in memory that does not
// grow with the clips or the transition. The output is checked and opened only
// once the inputs are known to fit the job; a failure leaves no output behind
// (a stream gets what was written before the failure).
bool renderClip(const Plugin* plugin, const RenderJob* job, std::string* error);

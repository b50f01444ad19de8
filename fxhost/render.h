// The streaming render of a transition or an effect into a clip: the clips
// read, rendered and written on three threads.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/cliprect.h"
#include "fxhost/output.h"
#include "fxhost/plugin.h"
#include "fxhost/progress.h"
#include "fxhost/renderfield.h"
#include "fxhost/timeline.h"
#include "fxhost/y4m.h"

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

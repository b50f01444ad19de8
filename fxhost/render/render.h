// The streaming render of a transition or an effect into a clip: the clips
// read, rendered and written on three threads.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/job/job.h"
#include "fxhost/plugin/plugin.h"
#include "fxhost/render/renderfield.h"
#include "fxhost/render/renderplan.h"

// Streams the clips through the plug-in into the output, in memory that does not
// grow with the clips or the transition. The output is checked and opened only
// once the inputs are known to fit the job; a failure leaves no output behind
// (a stream gets what was written before the failure).
// The job's clips are A and B (A alone for an effect); it takes --duration,
// --offset, --clip, -y and -n, -q and --progress. With `plan` given (a span the
// media front planned), that plan is rendered as it is and the job's times and
// --clip are not read.
bool renderClip(const Plugin* plugin, const Job* job, const RenderPlan* plan, std::string* error);

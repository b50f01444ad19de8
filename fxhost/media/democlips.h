// The demo's media part: a pair of DV PAL clips with audio made from the
// built-in test clips, and a transition smart-rendered between them.
#pragma once
#include <string>

#include "fxhost/media/engine.h"

// Writes `path`: DV PAL (720x576, 25 frames/s, bottom field first, 4:3) in AVI
// with a stereo 48 kHz PCM tone, `frames` frames of test clip `clip`.
bool demoDvClip(const std::string& path, int clip, int frames, std::string* error);

// After the i386 program's demo into `dir`: the DV pair, a fly transition
// between them, and a line for the summary saying what was copied and rendered.
bool demoMedia(const std::string& dir, const std::string& pluginDir, RenderEngine* engine,
               std::string* summary, std::string* error);

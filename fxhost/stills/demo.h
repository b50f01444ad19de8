// The demo: every plug-in rendered on the built-in test clips into a folder, a
// clip and a contact sheet each, and a table of rendering speed.
#pragma once
#include <stdint.h>

#include <string>

#include "fxhost/y4m/output.h"

// The folder is replaced as the overwrite rule says, once for all its files.
bool runDemo(const std::string& pluginDir, const std::string& outputDir, Overwrite overwrite,
             std::string* error);

// Writes a built-in test clip (0 bars, 1 ramp) of the given size and length.
bool writeTestClip(const std::string& path, int clip, int32_t width, int32_t height, int64_t frames,
                   const OutputRules* rules, std::string* error);

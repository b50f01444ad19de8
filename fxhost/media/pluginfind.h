// The job's plug-in as the media plan names it: its file, found as the engine
// finds it (the engine's check has said it loads, its kind and its values).
#pragma once
#include <string>

#include "fxhost/job/job.h"

struct PluginFacts {
    std::string path, name;  // name: the file's, without ".so"
    bool transition = true;
};

// Fails with a message where the plug-in is not found.
bool pluginFind(const Job* job, bool transition, PluginFacts* facts, std::string* error);

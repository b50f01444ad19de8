// The job's plug-in as the media front knows it before a frame is read: found in
// its folder, its kind (a transition takes A and B, an effect A alone) and the
// --set values it takes, from the catalogue of fieldfx's own plug-ins. A plug-in
// the catalogue does not hold (a third party's, or one pack-wipe made) is found
// but checked by the engine that loads it.
#pragma once
#include <string>

#include "fxhost/job/job.h"

struct PluginFacts {
    std::string path, name;  // name: the file's, without ".so"
    bool catalogued = false;
    bool transition = true;  // when catalogued
};

// Fails with the words the engine would use: no such plug-in, a kind that takes
// other clips, an unknown parameter or a value out of its range.
bool pluginCheck(const Job* job, PluginFacts* facts, std::string* error);

// The folder the job's plug-ins are found in: --plugins, else $FXHOST_PLUGIN_DIR,
// else the build's.
std::string pluginDirOf(const Job* job);

// The rule of the engine choice (choice.h), from the facts it is made from: what
// the user asked, how this machine runs fxhost-i386, and which plug-ins the job
// uses.
#pragma once
#include <string>

#include "fxhost/job/job.h"

// The job's plug-ins as the native engine sees them (native/known.h).
enum JobPlugins {
    JOB_PLUGINS_OWN,     // all of them fieldfx's own or packed wipes, or none found
    JOB_PLUGINS_OTHER,   // one a third party's (or another build's)
    JOB_PLUGINS_UNREAD,  // one that could not be read
};

struct EngineFacts {
    EngineChoice asked = ENGINE_UNSET;  // --engine
    const char* variable = nullptr;     // $FXHOST_ENGINE, when set
    bool i386Runs = false;              // fxhost-i386 runs here, natively or through qemu-i386
    bool emulated = false;              // through qemu-i386
    JobPlugins plugins = JOB_PLUGINS_OWN;
};

struct EngineDecision {
    bool native = false;  // fxhost-native, else fxhost-i386
    // The user asked for the native engine and a plug-in is not one it renders.
    bool noteNotOwn = false;
    int status = 0;  // a usage error for a bad $FXHOST_ENGINE, with its message
    std::string error;
};

EngineDecision engineDecide(const EngineFacts* facts);

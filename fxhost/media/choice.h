// Which engine renders a job: the plug-in itself (fxhost-i386 loading the i386
// library, natively or through qemu-i386) or the native engine (fxhost-native:
// the same render flow built for this machine, with the same plug-in's operator
// built in). --engine (or $FXHOST_ENGINE) names one; auto, the default, takes the
// plug-in where this machine runs i386 programs natively and the native engine
// where they would be emulated. A plug-in the native engine does not know (see
// native/known.h) always runs as the plug-in it is (with a note when native was
// asked for), and so does a command whose plug-ins include one (list, demo).
#pragma once
#include <string>

#include "fxhost/cmdline/cmdline.h"

// The rule itself: media/enginerule.h.
// Decides for the parsed command line and tells launch.h. Returns 0, or the exit
// status after its message (a usage error for a bad $FXHOST_ENGINE).
int engineChoose(const CommandLine* line);

// For help, the version and usage errors, which need no plug-in and read alike
// from either program: the native one where i386 would be emulated or cannot
// run at all (unless $FXHOST_ENGINE is plugin).
void engineChooseUnparsed();

// The folder the job's plug-ins are looked up in: --plugins, else
// $FXHOST_PLUGIN_DIR (an installed tree's, see launch.h), else the build's.
std::string jobPluginDir(const Job* job);

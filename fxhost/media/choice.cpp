#include "fxhost/media/choice.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fxhost/media/enginerule.h"
#include "fxhost/media/launch.h"
#include "fxhost/native/known.h"
#include "fxhost/plugin/plugin.h"

#ifndef FXHOST_PLUGIN_DIR
#define FXHOST_PLUGIN_DIR "plugins"
#endif

namespace {

// The plug-in files the command uses: the one it names, or for list and the
// demo the whole folder (pack-wipe uses none). False when they cannot be found:
// the program that runs the command reports that.
bool jobPlugins(const CommandLine* line, std::vector<std::string>* files)
{
    const Job* job = &line->job;
    files->clear();
    if (line->command == CMD_PACK_WIPE)
        return true;
    const std::string dir = jobPluginDir(job);
    std::string path, error;
    if (line->command == CMD_LIST || line->command == CMD_DEMO)
        return pluginFiles(dir, files, &error);
    if (!pluginPath(dir, job->plugin, &path, &error))
        return false;
    files->assign(1, path);
    return true;
}

// The files as the native engine sees them, and the first that is not its own.
JobPlugins jobPluginsKnown(const std::vector<std::string>& files, std::string* other)
{
    for (const std::string& file : files) {
        NativeMatch match;
        std::string error;
        if (!nativeIdentify(file, &match, &error))
            return JOB_PLUGINS_UNREAD;
        if (match.index < 0 && !match.packed) {
            *other = file;
            return JOB_PLUGINS_OTHER;
        }
    }
    return JOB_PLUGINS_OWN;
}

}  // namespace

std::string jobPluginDir(const Job* job)
{
    if (!job->pluginDir.empty())
        return job->pluginDir;
    const char* set = getenv("FXHOST_PLUGIN_DIR");  // an installed tree's, or the user's
    return set && *set ? set : FXHOST_PLUGIN_DIR;
}

int engineChoose(const CommandLine* line)
{
    EngineFacts facts;
    facts.asked = line->job.engine;
    facts.variable = getenv("FXHOST_ENGINE");
    i386ProgramUseNative(false);
    // Finding the program also names an installed tree's plug-ins folder.
    I386Program program;
    std::string error, other;
    facts.i386Runs = i386ProgramFind(&program, &error);
    facts.emulated = program.emulated;
    std::vector<std::string> files;
    if (jobPlugins(line, &files))
        facts.plugins = jobPluginsKnown(files, &other);
    const EngineDecision decision = engineDecide(&facts);
    if (decision.status) {
        fprintf(stderr, "fxhost: %s\n", decision.error.c_str());
        return decision.status;
    }
    if (decision.noteNotOwn)
        fprintf(stderr,
                "fxhost: %s is not one of fieldfx's own plug-ins, which the native engine "
                "renders: it runs as the plug-in it is\n",
                other.c_str());
    i386ProgramUseNative(decision.native);
    return 0;
}

void engineChooseUnparsed()
{
    const char* engine = getenv("FXHOST_ENGINE");
    I386Program program;
    std::string error;
    const bool runs = i386ProgramFind(&program, &error);
    i386ProgramUseNative(!(engine && !strcmp(engine, "plugin")) && (!runs || program.emulated));
}

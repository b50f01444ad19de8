#include "fxhost/media/choice.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fxhost/media/launch.h"
#include "fxhost/media/plugincheck.h"
#include "fxhost/native/known.h"
#include "fxhost/plugin/plugin.h"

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
    const std::string dir = pluginDirOf(job);
    std::string path, error;
    if (line->command == CMD_LIST || line->command == CMD_DEMO)
        return pluginFiles(dir, files, &error);
    if (!pluginPath(dir, job->plugin, &path, &error))
        return false;
    files->assign(1, path);
    return true;
}

}  // namespace

int engineChoose(const CommandLine* line)
{
    int engine = line->job.engine;
    if (engine == ENGINE_UNSET) {
        const char* set = getenv("FXHOST_ENGINE");
        engine = set && *set ? choiceOf(&kEngineChoices, set) : ENGINE_AUTO;
        if (engine < 0) {
            fprintf(stderr, "fxhost: FXHOST_ENGINE is %s, not '%s'\n",
                    choicesText(&kEngineChoices).c_str(), set);
            return kUsageError;
        }
    }
    i386ProgramUseNative(false);
    if (engine == ENGINE_PLUGIN)
        return 0;
    // Finding the program also names an installed tree's plug-ins folder.
    I386Program program;
    std::string error;
    const bool runs = i386ProgramFind(&program, &error);
    if (engine == ENGINE_AUTO && runs && !program.emulated)
        return 0;
    std::vector<std::string> files;
    if (jobPlugins(line, &files)) {
        for (const std::string& file : files) {
            NativeMatch match;
            const bool read = nativeIdentify(file, &match, &error);
            if (read && (match.index >= 0 || match.packed))
                continue;
            if (read && engine == ENGINE_NATIVE)
                fprintf(stderr,
                        "fxhost: %s is not one of fieldfx's own plug-ins, which the native "
                        "engine renders: it runs as the plug-in it is\n",
                        file.c_str());
            return 0;
        }
    }
    i386ProgramUseNative(true);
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

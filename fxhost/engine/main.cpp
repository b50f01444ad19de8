// The engines fxhost-i386 and fxhost-native: load fieldfx plug-ins (or, natively,
// their operators built in) and run them over YUV4MPEG2 clips, for the front
// (fxhost) or for a user who calls them directly.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fxhost/cmdline/cmdline.h"
#include "fxhost/job/job.h"
#include "fxhost/job/spanwire.h"
#include "fxhost/job/suggest.h"
#include "fxhost/job/timeline.h"
#include "fxhost/packwipe/packwipe.h"
#include "fxhost/plugin/plugin.h"
#include "fxhost/plugin/renderer.h"
#include "fxhost/plugin/texts.h"
#include "fxhost/render/render.h"
#include "fxhost/render/renderplan.h"
#include "fxhost/stills/demo.h"
#include "fxhost/stills/sheet.h"
#include "fxhost/stills/still.h"
#include "fxhost/y4m/fileio.h"
#include "fxhost/y4m/y4m.h"

// The packed wipes' template, embedded at build time (packedTemplate.cpp).
extern const uint8_t packedTemplate[];
extern const size_t packedTemplateSize;

#ifndef FXHOST_PLUGIN_DIR
#define FXHOST_PLUGIN_DIR "plugins"
#endif

namespace {

// The launcher of an installed fxhost names the plug-ins installed beside it; a
// build's fxhost finds the build's own.
std::string defaultPluginDir()
{
    const char* dir = getenv("FXHOST_PLUGIN_DIR");
    return dir && *dir ? dir : FXHOST_PLUGIN_DIR;
}

// The media front that started this program as its renderer ($FXHOST_PARENT), or
// 0 when a user or a script ran it.
pid_t gParent = 0;

// A renderer the front started ends with it (SIGTERM, which removes what it has
// not finished) and says nothing once the front is gone or going: the front
// closing the pipes as it ends is no failure of the clips to tell of. The front
// starts it from its main thread, whose end the kernel takes for the front's.
void followParent()
{
    const char* parent = getenv("FXHOST_PARENT");
    if (!parent)
        return;
    gParent = (pid_t)atol(parent);
    unsetenv("FXHOST_PARENT");
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != gParent)
        raise(SIGTERM);
}

bool parentGone()
{
    if (gParent <= 0)
        return false;
    if (getppid() != gParent)
        return true;
    // Ending, with its files closed but not yet gone: PF_EXITING in its flags,
    // the ninth field of its stat line.
    FILE* f = fopen(("/proc/" + std::to_string(gParent) + "/stat").c_str(), "r");
    if (!f)
        return true;
    char line[1024];
    const bool read = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    const char* after = read ? strrchr(line, ')') : nullptr;
    unsigned long flags = 0;
    if (!after || sscanf(after + 1, " %*c %*d %*d %*d %*d %*d %lu", &flags) != 1)
        return false;
    return (flags & 0x4) != 0;  // PF_EXITING
}

int fail(const std::string& message)
{
    if (!parentGone())
        fprintf(stderr, "fxhost: %s\n", message.c_str());
    return 1;
}

bool openPlugin(const Job* job, Plugin* plugin, std::string* error)
{
    std::string path;
    if (!pluginPath(job->pluginDir, job->plugin, &path, error) || !pluginOpen(plugin, path, error))
        return false;
    for (const ParamSetting& setting : job->settings)
        if (!pluginSet(plugin, &setting, error))
            return false;
    outputCatchCrashes(job->plugin + ": the plug-in crashed");
    return true;
}

int commandList(const Job* job)
{
    std::vector<std::string> files;
    std::string error;
    if (!pluginFiles(job->pluginDir, &files, &error))
        return fail(error);
    if (files.empty())
        return fail(job->pluginDir + ": no plug-ins found");
    int status = 0;
    for (const std::string& f : files) {
        Plugin p;
        if (!pluginOpen(&p, f, &error)) {
            fprintf(stderr, "fxhost: %s\n", error.c_str());
            status = 1;
            continue;
        }
        // The name and kind, then a parameter a line: default and allowed values.
        std::string line = p.name + std::string(13 - std::min<size_t>(p.name.size(), 12), ' ') +
                           (p.operatorClass == 0 ? "transition  " : "effect      ");
        if (p.params.empty())
            line += "(no parameters)\n";
        for (const PluginParam& param : p.params) {
            const std::string setting = paramKey(&param) + "=" + paramValueText(&param);
            line += setting + std::string(setting.size() < 19 ? 19 - setting.size() : 1, ' ') +
                    paramRangeText(&param) + "\n";
            if (&param != &p.params.back())
                line += std::string(25, ' ');
        }
        fputs(line.c_str(), stdout);
        pluginClose(&p);
    }
    return status;
}

int commandInfo(const Job* job)
{
    Plugin p;
    std::string error;
    if (!openPlugin(job, &p, &error))
        return fail(error);
    printf("%s  engine: %s\n", pluginDescribe(&p).c_str(), rendererName());
    pluginClose(&p);
    return 0;
}

// render, sheet and frame: the plug-in with its settings, over the job's clips
// (all its inputs for render; sheet and frame stand test pictures in for the
// others).
int commandOverClips(int command, const Job* job)
{
    Plugin p;
    std::string error;
    if (!openPlugin(job, &p, &error))
        return fail(error);
    const bool transition = p.operatorClass == 0;
    if (!job->videoCodec.empty() || job->audioFade != AUDIO_FADE_UNSET ||
        job->fieldOrder != FIELD_ORDER_PROGRESSIVE) {
        pluginClose(&p);
        return fail("-c:v, --audio-fade and --field-order are for media files: YUV4MPEG2 clips "
                    "state their field order and carry no audio");
    }
    bool ok = jobCheckClips(job, p.name, transition, command == CMD_RENDER, &error);
    if (ok && command == CMD_RENDER) {
        ok = renderClip(&p, job, nullptr, &error);
    } else if (ok && command == CMD_FRAME) {
        ok = renderStill(&p, job, &error);
    } else if (ok) {
        SheetPictures pictures;
        ok = sheetPictures(job, transition, &pictures, &error) &&
             renderSheet(&p, &pictures, job, &error);
    }
    pluginClose(&p);
    return ok ? 0 : fail(error);
}

// The media front's span over the span protocol (fxhost/job/spanwire.h): the
// plug-in loaded and its values taken, the answer, then the span the front
// planned, rendered as it is.
int serveSpan()
{
    SpanPlugin asked;
    std::string error;
    if (!spanReadPlugin(0, &asked, &error))
        return fail(error);
    SpanAnswer answer;
    answer.engine = rendererName();
    Plugin p;
    bool ok = pluginOpen(&p, asked.path, &answer.refused);
    for (size_t i = 0; ok && i < asked.settings.size(); ++i)
        ok = pluginSet(&p, &asked.settings[i], &answer.refused);
    answer.transition = p.operatorClass == 0;
    answer.pluginName = p.name;
    const std::string text = spanAnswerText(&answer);
    if (!writeFully(1, text.data(), text.size()) || !ok) {
        pluginClose(&p);
        return 1;
    }
    SpanShape shape;
    const int got = spanReadShape(0, &shape, &error);
    if (got > 0 && shape.transition != answer.transition) {
        error = "the span protocol: the span is not for " + p.name;
        ok = false;
    }
    Job job;
    job.plugin = asked.name;
    job.clips.push_back(shape.nameA);
    if (shape.transition)
        job.clips.push_back(shape.nameB);
    job.output = "-";
    job.quiet = true;
    job.clip = shape.clip;
    RenderPlan plan;
    ok = ok && got > 0 &&
         fieldClip(&shape.clip, shape.info.width, shape.info.height, plan.clip, &error);
    if (ok) {
        // Every frame of the span is rendered: a transition from the first frame of
        // A and B, an effect over all of A.
        plan.timeline.duration = shape.frames;
        plan.timeline.offset = 0;
        plan.timeline.offsetGiven = true;
        plan.span.offset = 0;
        plan.span.frames = shape.frames;
        y4mReadFromFd(shape.nameA, kSpanFdA);
        if (shape.transition)
            y4mReadFromFd(shape.nameB, kSpanFdB);
        outputCatchCrashes(asked.name + ": the plug-in crashed");
        ok = renderClip(&p, &job, &plan, &error);
    }
    pluginClose(&p);
    if (got == 0)
        return 0;
    return ok ? 0 : fail(error);
}

int commandPackWipe(const Job* job)
{
    PackWipe pack;
    pack.picture = job->picture;
    pack.name = job->packName;
    pack.dir = job->output;
    pack.ident = job->ident;
    pack.description = job->description;
    pack.overwrite = job->overwrite;
    std::string note, error;
    if (!packWipe(&pack, packedTemplate, packedTemplateSize, &note, &error))
        return fail(error);
    fprintf(stderr, "fxhost: %s\n", note.c_str());
    return 0;
}

int run(int argc, char** argv)
{
    if (argc == 2 && !strcmp(argv[1], "--version")) {
        puts("fxhost 1.0");
        return 0;
    }
    if (argc == 2 && !strcmp(argv[1], kSpanProtocolArg))
        return serveSpan();
    CommandLine line;
    line.job.pluginDir = defaultPluginDir();
    if (const int status = parseCommandLine(argc, argv, &line))
        return status;
    const Job* job = &line.job;
    for (const InputFd& input : job->inputFds)
        y4mReadFromFd(input.name, input.fd);
    if (job->help) {
        fputs((line.command >= 0 ? commandHelp(line.command) : generalHelp(false)).c_str(), stdout);
        return 0;
    }
    std::string error;
    switch (line.command) {
    case CMD_LIST:
        return commandList(job);
    case CMD_INFO:
        return commandInfo(job);
    case CMD_RENDER:
    case CMD_SHEET:
    case CMD_FRAME:
        return commandOverClips(line.command, job);
    case CMD_DEMO:
        if (!runDemo(job->pluginDir, job->output.empty() ? "fxhost-demo" : job->output,
                     job->overwrite, &error))
            return fail(error);
        return 0;
    case CMD_PACK_WIPE:
        return commandPackWipe(job);
    }
    return fail("no command");
}

}  // namespace

// Every failure ends in a message and exit status 1, an unexpected one too; no
// temporary output is left behind.
int main(int argc, char** argv)
{
    outputCatchSignals();
    followParent();
    rendererStart();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        outputRemoveTemporaries();
        return fail("out of memory");
    } catch (const std::exception& e) {
        outputRemoveTemporaries();
        return fail(std::string("unexpected failure: ") + e.what());
    } catch (...) {
        outputRemoveTemporaries();
        return fail("unexpected failure");
    }
}

// fxhost: the command line users call. A job on media files (any clip FFmpeg's
// libraries read, any container they write) is done here, natively, with only
// the frames the plug-in renders handed to the i386 host program; every other
// job, YUV4MPEG2 in and out, goes to the i386 program as it is.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "fxhost/cmdline.h"
#include "fxhost/media/clip.h"
#include "fxhost/media/engine.h"
#include "fxhost/media/launch.h"
#include "fxhost/media/smart.h"
#include "fxhost/media/y4mfeed.h"
#include "fxhost/output.h"

namespace {

bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A media output: a file whose name names a container other than YUV4MPEG2.
bool mediaOutput(const std::string& path)
{
    if (path == "-" || endsWith(path, ".y4m"))
        return false;
    const AVOutputFormat* format = av_guess_format(nullptr, path.c_str(), nullptr);
    return format && strcmp(format->name, "yuv4mpegpipe") != 0;
}

bool mediaJob(const CommandLine* line)
{
    const Job* job = &line->job;
    if (line->command != CMD_RENDER && line->command != CMD_FRAME && line->command != CMD_SHEET)
        return false;
    if (!job->videoCodec.empty())
        return true;
    if (line->command == CMD_RENDER && mediaOutput(job->output))
        return true;
    for (const std::string& clip : job->clips)
        if (!mediaIsY4m(clip))
            return true;
    return false;
}

int fail(const std::string& message)
{
    if (!message.empty())
        fprintf(stderr, "fxhost: %s\n", message.c_str());
    return 1;
}

int mediaCommand(const CommandLine* line, int argc, char** argv)
{
    const Job* job = &line->job;
    std::string error;
    if (line->command == CMD_RENDER && mediaOutput(job->output)) {
        if (job->clips.empty() || job->clips.size() > 2)
            return fail("render takes one or two input clips");
        RenderEngine engine;
        if (!engineI386(&engine, &error))
            return fail(error);
        return mediaRender(job, job->clips.size() == 2, &engine, &error) ? 0 : fail(error);
    }
    // A still, a sheet, or a render into YUV4MPEG2: the i386 program's own
    // commands, the media clips fed to it as YUV4MPEG2.
    if (!job->videoCodec.empty())
        return fail("-c:v is for a media output; " + job->output + " is YUV4MPEG2");
    std::vector<std::string> media;
    for (const std::string& clip : job->clips)
        if (!mediaIsY4m(clip))
            media.push_back(clip);
    I386Program program;
    if (!i386ProgramFind(&program, &error)) {
        fprintf(stderr, "fxhost: %s\n", error.c_str());
        return 127;
    }
    return y4mFeedRun(&program, argc, argv, media, job->fieldOrder);
}

int run(int argc, char** argv)
{
    CommandLine line;
    line.silent = true;
    if (const char* dir = getenv("FXHOST_PLUGIN_DIR"))
        line.job.pluginDir = dir;
    const bool version = argc == 2 && !strcmp(argv[1], "--version");
    if (!version && parseCommandLine(argc, argv, &line) == 0 && !line.job.help && mediaJob(&line)) {
        av_log_set_level(AV_LOG_ERROR);
        return mediaCommand(&line, argc, argv);
    }
    I386Program program;
    std::string error;
    if (!i386ProgramFind(&program, &error)) {
        fprintf(stderr, "fxhost: %s\n", error.c_str());
        return 127;
    }
    return i386Exec(&program, argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    outputCatchSignals();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        outputRemoveTemporaries();
        return fail("out of memory");
    }
}

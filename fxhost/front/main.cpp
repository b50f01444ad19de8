// fxhost: the command line users call. A job on media files (any clip FFmpeg's
// libraries read, any container they write) is done here, natively, with only
// the frames the plug-in renders handed to the i386 host program; every other
// job, YUV4MPEG2 in and out, goes to the i386 program as it is.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <new>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "fxhost/cmdline/cmdline.h"
#include "fxhost/media/audio.h"
#include "fxhost/media/choice.h"
#include "fxhost/media/clip.h"
#include "fxhost/media/democlips.h"
#include "fxhost/media/encoder.h"
#include "fxhost/media/engine.h"
#include "fxhost/media/launch.h"
#include "fxhost/media/smart.h"
#include "fxhost/media/y4mfeed.h"
#include "fxhost/y4m/output.h"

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

// A media render's output whose name tells no container, where it would be a
// file: YUV4MPEG2 goes into .y4m, and into pipes and devices of any name.
bool namesNoContainer(const std::string& path)
{
    if (path == "-" || endsWith(path, ".y4m") || av_guess_format(nullptr, path.c_str(), nullptr) ||
        path.compare(0, 5, "/dev/") == 0 || path.compare(0, 6, "/proc/") == 0)
        return false;
    struct stat st;
    return stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

bool mediaJob(const CommandLine* line)
{
    const Job* job = &line->job;
    if (line->command != CMD_RENDER && line->command != CMD_FRAME && line->command != CMD_SHEET)
        return false;
    if (!job->videoCodec.empty() || !job->audioCodec.empty() || job->audioBitRate > 0)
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
    // -c:v, -c:a and their options are checked before anything is read.
    if ((!job->videoCodec.empty() &&
         !encoderOptionsCheck(job->videoCodec, &job->encoderOptions, &error)) ||
        (!job->audioCodec.empty() && !audioEncoderNamed(job->audioCodec, &error))) {
        fprintf(stderr, "fxhost: %s\n", error.c_str());
        return kUsageError;
    }
    if (line->command == CMD_RENDER && namesNoContainer(job->output))
        return fail(job->output +
                    ": its name tells no container; give it an extension (.mov, .mkv, .avi, "
                    ".mxf...), or .y4m for YUV4MPEG2");
    if (line->command == CMD_RENDER && mediaOutput(job->output)) {
        if (job->clips.empty() || job->clips.size() > 2)
            return fail("render takes one or two input clips");
        // The plug-in and its values are checked, and its kind taken, before a
        // clip is read or the output opened.
        RenderEngine engine;
        bool transition = true;
        if (!engineI386(&engine, &error) || !engine.check(&engine, job, &transition, &error)) {
            if (engine.close)
                engine.close(&engine);
            return fail(error);
        }
        const bool rendered = mediaRender(job, transition, &engine, &error);
        engine.close(&engine);
        return rendered ? 0 : fail(error);
    }
    // A still, a sheet, or a render into YUV4MPEG2: the i386 program's own
    // commands, the media clips fed to it as YUV4MPEG2.
    if (!job->videoCodec.empty() || !job->audioCodec.empty() || job->audioBitRate > 0)
        return fail(std::string(!job->videoCodec.empty()   ? "-c:v"
                                : !job->audioCodec.empty() ? "-c:a"
                                                           : "-b:a") +
                    " is for a media output; " + job->output + " is YUV4MPEG2");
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

// The demo: the i386 program's, then the media part in the same folder, its line
// added to the summary.
int demo(const CommandLine* line, int argc, char** argv)
{
    I386Program program;
    std::string error;
    if (!i386ProgramFind(&program, &error)) {
        fprintf(stderr, "fxhost: %s\n", error.c_str());
        return 127;
    }
    const pid_t child =
        i386Spawn(&program, std::vector<std::string>(argv + 1, argv + argc), -1, {}, &error);
    if (child < 0)
        return fail(error);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
    if (WEXITSTATUS(status) != 0)
        return WEXITSTATUS(status);
    const std::string dir = line->job.output.empty() ? "fxhost-demo" : line->job.output;
    av_log_set_level(AV_LOG_ERROR);
    RenderEngine engine;
    std::string summary;
    if (!engineI386(&engine, &error) ||
        !demoMedia(dir, line->job.pluginDir, &engine, &summary, &error))
        return fail(error);
    FILE* f = fopen((dir + "/summary.md").c_str(), "a");
    if (!f || fputs(summary.c_str(), f) < 0 || fclose(f) != 0)
        return fail(dir + "/summary.md: cannot add the media render's line");
    fputs(summary.c_str(), stdout);
    return 0;
}

int run(int argc, char** argv)
{
    CommandLine line;
    line.silent = true;
    if (const char* dir = getenv("FXHOST_PLUGIN_DIR"))
        line.job.pluginDir = dir;
    const bool version = argc == 2 && !strcmp(argv[1], "--version");
    const bool parsed = !version && parseCommandLine(argc, argv, &line) == 0 && !line.job.help;
    if (!parsed)
        engineChooseUnparsed();
    else if (const int status = engineChoose(&line))
        return status;
    if (parsed && line.command == CMD_DEMO)
        return demo(&line, argc, argv);
    if (parsed && mediaJob(&line)) {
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

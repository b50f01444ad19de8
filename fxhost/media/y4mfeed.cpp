/*
 * Runs a program on media clips by decoding them here and passing each one to it as a YUV4MPEG2
 * stream through a pipe. y4mFeedRun opens all the clips and pipes, starts the program with the
 * reading ends, and only then starts one feedClip thread per clip. Each thread alone uses its Feed
 * until it is joined; after that the errors are read and the clips closed. The program's exit
 * status becomes the result.
 */
#include "fxhost/media/y4mfeed.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "fxhost/media/clip.h"
#include "fxhost/media/convert.h"
#include "fxhost/y4m/y4m.h"

namespace {

struct Feed {
    MediaClip clip;
    Y4mInfo info;
    int fd = -1;  // the pipe's writing end
    std::string error;
};

Y4mInfo clipInfo(const MediaClip* clip)
{
    const AVStream* st = clip->format->streams[clip->video];
    Y4mInfo info;
    info.width = st->codecpar->width;
    info.height = st->codecpar->height;
    info.rateNum = clip->rate.num;
    info.rateDen = clip->rate.den;
    info.order = clip->order;
    const AVRational aspect =
        av_guess_sample_aspect_ratio(clip->format, const_cast<AVStream*>(st), nullptr);
    // An unknown aspect has numerator 0 and leaves the defaults of Y4mInfo in place. An
    // unspecified colour range likewise adds no tag.
    if (aspect.num > 0) {
        info.aspectNum = aspect.num;
        info.aspectDen = aspect.den;
    }
    if (st->codecpar->color_range != AVCOL_RANGE_UNSPECIFIED)
        info.tags = st->codecpar->color_range == AVCOL_RANGE_JPEG ? "XCOLORRANGE=FULL"
                                                                  : "XCOLORRANGE=LIMITED";
    return info;
}

// The clip's frames into the pipe, until its end or until the reader stops.
void feedClip(Feed* feed)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocked for this thread, so that writing after the reader has gone fails with EPIPE and ends
    // the loop, rather than the signal ending the whole process.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const std::string header = y4mHeaderLine(&feed->info) + "\n";
    bool ok = write(feed->fd, header.data(), header.size()) == (ssize_t)header.size();
    AVFrame* decoded = av_frame_alloc();
    AVFrame* planar = av_frame_alloc();
    planar->format = AV_PIX_FMT_YUV422P;
    planar->width = feed->info.width;
    planar->height = feed->info.height;
    FieldConvert convert;
    std::vector<uint8_t> frame(y4mFrameBytes(&feed->info));
    while (ok) {
        // Both the end of the clip and a failure stop the loop; a failure's message stays in
        // feed->error for y4mFeedRun to judge.
        const int got = mediaDecodeFrame(&feed->clip, -1, decoded, &feed->error);
        if (got <= 0)
            break;
        ok = fieldConvert(&convert, decoded, planar, &feed->error);
        av_frame_unref(decoded);
        if (ok) {
            frameToPlanar(planar, frame.data());
            ok = y4mWriteFrameFd(feed->fd, &feed->info, frame.data());
        }
    }
    fieldConvertFree(&convert);
    av_frame_free(&decoded);
    av_frame_free(&planar);
    // The reader sees the end of the stream only once the writing end is closed, so this happens
    // on failure too.
    close(feed->fd);
    feed->fd = -1;
}

}  // namespace

int y4mFeedRun(const I386Program* program, int argc, char** argv,
               const std::vector<std::string>& mediaClips, FieldOrder fieldOrder)
{
    std::vector<Feed*> feeds;
    std::vector<std::string> args(argv + 1, argv + argc), inputs;
    std::vector<int> keep;
    std::string error;
    bool ok = true;
    for (const std::string& path : mediaClips) {
        Feed* feed = new Feed;
        // Listed before it is opened, so the last loop also closes and frees a clip whose opening
        // or pipe failed.
        feeds.push_back(feed);
        if (!mediaClipOpen(&feed->clip, path, fieldOrder, &error)) {
            ok = false;
            break;
        }
        feed->info = clipInfo(&feed->clip);
        int p[2];
        // O_CLOEXEC keeps the writing ends out of the program; if it held one itself, it would
        // never see the end of that clip.
        if (pipe2(p, O_CLOEXEC)) {
            error = std::string("cannot make a pipe: ") + strerror(errno);
            ok = false;
            break;
        }
        feed->fd = p[1];
        keep.push_back(p[0]);
        // The program reads the clip from the pipe, and names it as the user did.
        inputs.insert(inputs.end(), {"--input-fd", std::to_string(p[0]) + "=" + path});
    }
    args.insert(args.begin(), inputs.begin(), inputs.end());
    pid_t child = -1;
    if (ok) {
        // --field-order was the front's to read.
        for (size_t i = 0; i < args.size(); ++i)
            if (args[i] == "--field-order" && i + 1 < args.size()) {
                // The separate form takes two arguments, the "=" form below only one. Only the
                // first occurrence is removed.
                args.erase(args.begin() + (long)i, args.begin() + (long)i + 2);
                break;
            } else if (args[i].compare(0, 14, "--field-order=") == 0) {
                args.erase(args.begin() + (long)i);
                break;
            }
        child = i386Spawn(program, args, -1, keep, &error);
        ok = child >= 0;
    }
    // The parent must give up its reading ends: while one stays open, a thread writing to a full
    // pipe would block forever after the program has ended.
    for (int fd : keep)
        close(fd);
    // Each feeding thread closes its pipe when done; the others are closed here.
    std::vector<std::thread> threads;
    for (Feed* feed : feeds)
        if (ok && feed->fd >= 0)
            threads.emplace_back(feedClip, feed);
        else if (feed->fd >= 0)
            close(feed->fd);
    int status = 0;
    if (child >= 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    for (std::thread& t : threads)
        t.join();
    for (Feed* feed : feeds) {
        // A feeding error is shown only if the program exited with a failure; a program that
        // succeeded may simply have stopped reading early.
        if (ok && !feed->error.empty() && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            fprintf(stderr, "fxhost: %s\n", feed->error.c_str());
        mediaClipClose(&feed->clip);
        delete feed;
    }
    if (!ok) {
        fprintf(stderr, "fxhost: %s\n", error.c_str());
        return 1;
    }
    // The shell's convention: a program ended by SIGSEGV, 11, gives 139.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

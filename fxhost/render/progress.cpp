/*
 * Prints how far a render has come, from counts its caller hands in. progressStart stamps the
 * starting time, progressUpdate drops calls that come too soon after the last shown line, and
 * progressFinish or progressAbandon ends the display. An open live line is remembered in lineOpen,
 * so that whichever of the two ends the run erases it first. The two text builders take the
 * elapsed seconds as an argument and read no clock. Nothing here locks, so calls on one Progress
 * must not overlap.
 */
#include "fxhost/render/progress.h"

#include <time.h>

#include "fxhost/job/timeline.h"

ProgressMode progressModeFor(bool quiet, bool asked, bool stderrIsTerminal)
{
    if (quiet)
        return PROGRESS_OFF;
    if (stderrIsTerminal)
        return PROGRESS_LIVE;
    return asked ? PROGRESS_LINES : PROGRESS_QUIET;
}

double progressClock()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Leaves out, the copied, rendered and encoded counts and engine as they are, so a caller may set
// those before or after it.
void progressStart(Progress* p, ProgressMode mode, int64_t totalFrames, double frameRate)
{
    p->mode = mode;
    p->total = totalFrames;
    p->frameRate = frameRate;
    p->started = progressClock();
    // Far enough in the past that the first update is due at once.
    p->lastShown = -1e9;
    p->lineOpen = false;
}

namespace {

// "1:05" or "1:02:05".
std::string clockText(double seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Rounding comes before the split into fields, so 59.6 seconds gives "1:00" and not "0:60".
    int64_t s = (int64_t)(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(s / 3600),
                 (long long)(s / 60 % 60), (long long)(s % 60));
    else
        snprintf(text, sizeof text, "%lld:%02lld", (long long)(s / 60), (long long)(s % 60));
    return text;
}

struct Rates {
    double fps, speed;  // frames per second; times real time (0 when unknown)
};

Rates rates(const Progress* p, int64_t frames, double elapsed)
{
    Rates r = {0, 0};
    // With no time elapsed both rates stay 0. Otherwise 100 frames in 2 seconds are 50 fps, or
    // 2.00x for a 25 fps clip.
    if (elapsed > 0) {
        r.fps = (double)frames / elapsed;
        if (p->frameRate > 0)
            r.speed = r.fps / p->frameRate;
    }
    return r;
}

}  // namespace

std::string progressLine(const Progress* p, int64_t frames, double elapsed)
{
    const Rates r = rates(p, frames, elapsed);
    char text[160];
    int n;
    if (p->total > 0)
        n = snprintf(text, sizeof text, "frame %lld/%lld (%d%%)", (long long)frames,
                     (long long)p->total, (int)(100 * frames / p->total));
    else
        n = snprintf(text, sizeof text, "frame %lld", (long long)frames);
    std::string line(text, (size_t)n);
    snprintf(text, sizeof text, "  %.0f fps  %.2fx", r.fps, r.speed);
    line += text;
    // The time left assumes the average rate so far: 200 frames to go at 50 fps show "0:04 left".
    // It is left out once frames exceeds the total.
    if (p->total > 0 && r.fps > 0 && frames <= p->total)
        line += "  " + clockText((double)(p->total - frames) / r.fps) + " left";
    if (p->copied >= 0)
        line +=
            "  copied " + std::to_string(p->copied) + ", rendered " + std::to_string(p->rendered);
    if (!p->engine.empty())
        line += "  engine " + p->engine;
    return line;
}

std::string progressSummary(const Progress* p, int64_t frames, double elapsed)
{
    const Rates r = rates(p, frames, elapsed);
    char text[160];
    snprintf(text, sizeof text, " in %.2f s, %.0f fps, %.2fx real time", elapsed, r.fps, r.speed);
    std::string summary = frameCountText(frames) + text;
    if (p->copied >= 0) {
        summary +=
            "; copied " + std::to_string(p->copied) + ", rendered " + frameCountText(p->rendered);
        if (p->encoded > 0)
            summary += " (" + std::to_string(p->encoded) + " more re-encoded)";
    }
    if (!p->engine.empty())
        summary += "; engine " + p->engine;
    return summary;
}

void progressUpdate(Progress* p, int64_t frames)
{
    if (p->mode != PROGRESS_LIVE && p->mode != PROGRESS_LINES)
        return;
    const double now = progressClock();
    // A live line is redrawn a few times a second; plain lines once a second.
    const double every = p->mode == PROGRESS_LIVE ? 0.25 : 1.0;
    if (now - p->lastShown < every)
        return;
    // Counted from now, not from when the line fell due, so a stall is not followed by a burst of
    // lines.
    p->lastShown = now;
    const std::string line = progressLine(p, frames, now - p->started);
    if (p->mode == PROGRESS_LIVE) {
        // The carriage return goes back to the line's start and the escape erases to its end, so a
        // shorter text leaves no remains of a longer one.
        fprintf(p->out, "\r%s\033[K", line.c_str());
        p->lineOpen = true;
    } else {
        fprintf(p->out, "%s\n", line.c_str());
    }
    fflush(p->out);
}

void progressFinish(Progress* p, int64_t frames)
{
    if (p->mode == PROGRESS_OFF)
        return;
    if (p->lineOpen)
        fprintf(p->out, "\r\033[K");
    p->lineOpen = false;
    fprintf(p->out, "fxhost: %s\n",
            progressSummary(p, frames, progressClock() - p->started).c_str());
    fflush(p->out);
}

void progressAbandon(Progress* p)
{
    // Works on a Progress that was never started too, since lineOpen is false by default.
    if (p->lineOpen)
        fprintf(p->out, "\r\033[K");
    p->lineOpen = false;
    fflush(p->out);
}

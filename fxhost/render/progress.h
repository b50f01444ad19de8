// Progress of a long render on standard error: a live line on a terminal, or a
// plain line about once a second when asked for, and one summary line at the end.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>

enum ProgressMode {
    PROGRESS_OFF,    // -q: nothing at all
    PROGRESS_QUIET,  // not a terminal and not asked for: the summary line only
    PROGRESS_LIVE,   // a terminal: one line rewritten in place
    PROGRESS_LINES,  // --progress without a terminal: a plain line per second
};

// The mode for stderr: quiet wins, then a terminal, then --progress.
ProgressMode progressModeFor(bool quiet, bool asked, bool stderrIsTerminal);

struct Progress {
    ProgressMode mode = PROGRESS_OFF;
    FILE* out = stderr;
    int64_t total = -1;    // frames, or -1 when not known
    double frameRate = 0;  // frames per second of the clip, for the speed
    double started = 0;    // seconds on the monotonic clock
    double lastShown = -1e9;
    bool lineOpen = false;  // a live line waits to be ended
    // A media render's frames by what became of them, for the summary (copied
    // -1: not a media render).
    int64_t copied = -1, rendered = 0, encoded = 0;
    // The engine that renders, when it is to be named ("native", "plugin (i386)").
    std::string engine;
};

// Seconds on the monotonic clock.
double progressClock();

void progressStart(Progress* p, ProgressMode mode, int64_t totalFrames, double frameRate);
// Shows frames done when the mode wants it and a line is due.
void progressUpdate(Progress* p, int64_t frames);
// Ends a live line and prints the summary (not when off).
void progressFinish(Progress* p, int64_t frames);
// Ends a live line without a summary, before a failure is reported.
void progressAbandon(Progress* p);

// The texts, given the elapsed seconds; for the above and for tests.
std::string progressLine(const Progress* p, int64_t frames, double elapsed);
std::string progressSummary(const Progress* p, int64_t frames, double elapsed);

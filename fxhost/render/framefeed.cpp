/*
 * Delivers the frames of a transition or an effect one job at a time, reading the clips strictly
 * forward. frameSourceOpen opens a clip and measures it where it can, feedStart or feedStartEffect
 * sets the first phase, and repeated feedNext calls carry the feed to its end. Where the
 * transition's start is not known beforehand, A's frames pass through a ring of fixed capacity, so
 * its last ones are still at hand when A ends. Frames change hands by swapping vectors, so a
 * buffer's size and contents may differ after a push or pop.
 */
#include "fxhost/render/framefeed.h"

#include "fxhost/y4m/fileio.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// A transition moves forward through A, MIX, B and END; an effect stays in PHASE_EFFECT
// throughout.
enum { PHASE_A, PHASE_MIX, PHASE_B, PHASE_END, PHASE_EFFECT };

const char kBareFrame[] = "FRAME\n";
// Less the terminating null, which is not in the file: 6 bytes.
const int64_t kBareFrameLine = sizeof kBareFrame - 1;

// Whether the bytes at `at` are a bare frame line.
bool bareFrameAt(int fd, int64_t at)
{
    char line[kBareFrameLine];
    return pread(fd, line, sizeof line, (off_t)at) == (ssize_t)sizeof line &&
           memcmp(line, kBareFrame, sizeof line) == 0;
}

// Steps over the frames from `start` to the end of a file of `size` bytes.
int stepOverFrames(const Y4mReader* reader, int64_t start, int64_t size, int64_t* frames,
                   std::string* error)
{
    const int64_t frameBytes = (int64_t)y4mFrameBytes(&reader->info);
    int64_t n = 0, at = start;
    // The newline must fall within this buffer, so a frame line may have at most 4096 characters
    // before it.
    char line[4097];
    while (at < size) {
        const std::string where = reader->name + ": frame " + std::to_string(n);
        const ssize_t got = pread(reader->fd, line, sizeof line, (off_t)at);
        if (got < 0) {
            *error = where + ": read failed: " + strerror(errno);
            return -1;
        }
        const char* end = got > 0 ? (const char*)memchr(line, '\n', (size_t)got) : nullptr;
        const size_t length = end ? (size_t)(end - line) : 0;
        // Parameters may follow only after a space: "FRAME Ip" passes, "FRAMES" does not.
        if (!end || length < 5 || memcmp(line, "FRAME", 5) != 0 || (length > 5 && line[5] != ' ')) {
            *error = where + ": expected a FRAME line";
            return -1;
        }
        // Moves past the line, its newline and the pixels before checking the size. With 100-byte
        // frames, a 6-byte line at 0 and a size of 56, `at` becomes 106 and the message reports 50
        // of 100 bytes.
        at += (int64_t)length + 1 + frameBytes;
        if (at > size) {
            *error = where + ": cut short (" + std::to_string(size - (at - frameBytes)) + " of " +
                     std::to_string(frameBytes) + " bytes)";
            return -1;
        }
        ++n;
    }
    *frames = n;
    return 1;
}

// Reads errno, so call it directly after the failed operation.
std::string spillFailed(const char* what)
{
    return std::string("the window of frames before the transition: ") + what +
           " its temporary file failed: " + strerror(errno) +
           " (set TMPDIR to a folder with room, or give --offset)";
}

}  // namespace

int y4mCountFrames(Y4mReader* reader, int64_t* frames, std::string* error)
{
    struct stat st;
    if (reader->fd < 0 || fstat(reader->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // Where the reader stands: its descriptor's offset less what it read ahead.
    const off_t offset = lseek(reader->fd, 0, SEEK_CUR);
    if (offset < 0)
        return 0;
    // With the offset at 4096 and 4000 bytes still unread in the buffer, the next frame line
    // starts at 96. The scans from here use pread, which leaves the descriptor's offset alone.
    const int64_t start = (int64_t)offset - (int64_t)(reader->aheadEnd - reader->aheadAt);
    const int64_t size = (int64_t)st.st_size, step = (int64_t)y4mFrameBytes(&reader->info) + 6;
    const int64_t rest = size - start;
    // The quick count: 318 bytes left at 106 per step make 3 frames, with just the first and last
    // frame lines read. A remainder or a line with parameters leads to the full walk instead.
    if (rest >= 0 && rest % step == 0 &&
        (rest == 0 || (bareFrameAt(reader->fd, start) && bareFrameAt(reader->fd, size - step)))) {
        *frames = rest / step;
        return 1;
    }
    return stepOverFrames(reader, start, size, frames, error);
}

bool frameSourceOpen(FrameSource* source, const std::string& path, std::string* error)
{
    source->frames = -1;
    if (!y4mOpen(&source->reader, path, error))
        return false;
    // A result of 0 is no failure: it leaves the -1 set above, which marks a stream.
    if (y4mCountFrames(&source->reader, &source->frames, error) < 0) {
        y4mClose(&source->reader);
        return false;
    }
    return true;
}

void frameSourceClose(FrameSource* source) { y4mClose(&source->reader); }

bool windowOpen(FrameWindow* window, size_t frameBytes, int64_t capacity, size_t memoryBudget,
                std::string* error)
{
    // Drops an earlier run's frames and file, and leaves spillFd at -1 for the case where no file
    // is needed.
    windowClose(window);
    window->frameBytes = frameBytes;
    window->capacity = capacity;
    // Rounds down to whole frames: a budget of 25165824 bytes holds 6 frames of 4147200.
    // frameBytes must not be zero.
    window->memorySlots = (int64_t)(memoryBudget / frameBytes);
    if (window->memorySlots > capacity)
        window->memorySlots = capacity;
    // The slots start as empty vectors and get their buffers from the frames swapped in.
    window->slots.assign((size_t)window->memorySlots, std::vector<uint8_t>());
    window->pushed = window->held = 0;
    if (capacity == window->memorySlots)
        return true;
    const char* tmp = getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/var/tmp") + "/fxhost-window-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated array.
    buffer.push_back('\0');
    window->spillFd = mkstemp(buffer.data());
    if (window->spillFd < 0) {
        *error = spillFailed("creating");
        return false;
    }
    unlink(buffer.data());  // gone with the process, whatever ends it
    window->spare.resize(frameBytes);
    return true;
}

int windowPush(FrameWindow* window, std::vector<uint8_t>* frame, std::string* error)
{
    // With capacity 3, frames 0 to 2 fill slots 0 to 2 and frame 3 returns to slot 0, where frame
    // 0 is the oldest. Capacity must be above zero.
    const int64_t slot = window->pushed % window->capacity;
    const bool full = window->held == window->capacity;  // the oldest frame is in `slot`
    if (slot < window->memorySlots) {
        std::swap(*frame, window->slots[(size_t)slot]);
    } else {
        const int64_t at = (slot - window->memorySlots) * (int64_t)window->frameBytes;
        // The oldest frame occupies the very bytes about to be written, so it has to be read into
        // `spare` first.
        if (full && !readFullyAt(window->spillFd, window->spare.data(), window->frameBytes, at)) {
            *error = spillFailed("reading");
            return -1;
        }
        if (!writeFullyAt(window->spillFd, frame->data(), window->frameBytes, at)) {
            *error = spillFailed("writing");
            return -1;
        }
        // The caller leaves with the oldest frame, and the buffer just written becomes the next
        // `spare`. The pushed frame must therefore be frameBytes long.
        std::swap(*frame, window->spare);
    }
    // Counted only after the file work succeeded, so a failed push leaves the ring's order as it
    // was.
    ++window->pushed;
    if (full)
        return 1;
    ++window->held;
    return 0;
}

int windowPop(FrameWindow* window, std::vector<uint8_t>* frame, std::string* error)
{
    if (window->held == 0)
        return 0;
    // With capacity 3, 4 pushed and 3 held, the oldest is frame 1 in slot 1. Popping lowers `held`
    // alone, so the next call finds frame 2.
    const int64_t slot = (window->pushed - window->held) % window->capacity;
    if (slot < window->memorySlots) {
        std::swap(*frame, window->slots[(size_t)slot]);
    } else {
        // Earlier swaps may have left this vector empty, so it is sized before the read.
        frame->resize(window->frameBytes);
        const int64_t at = (slot - window->memorySlots) * (int64_t)window->frameBytes;
        if (!readFullyAt(window->spillFd, frame->data(), window->frameBytes, at)) {
            *error = spillFailed("reading");
            return -1;
        }
    }
    --window->held;
    return 1;
}

void windowClose(FrameWindow* window)
{
    // Closing the descriptor also frees the file's space, as its name is already unlinked.
    // Resetting it to -1 makes a second close harmless.
    if (window->spillFd >= 0)
        close(window->spillFd);
    window->spillFd = -1;
    window->slots.clear();
    window->spare.clear();
    window->held = window->pushed = 0;
}

int64_t effectSpanNeeds(const EffectSpan* span)
{
    if (span->frames >= 0)
        return span->offset + span->frames;
    return span->offset + 1;
}

std::string effectTooShort(const EffectSpan* span, const std::string& name, int64_t frames)
{
    if (frames == 0)
        return name + " has no frames: nothing to render";
    const std::string has = name + " has " + frameCountText(frames) + ", too few for the effect";
    if (span->frames < 0)
        return has + " from frame " + std::to_string(span->offset) + " (see --offset)";
    return has + " of " + frameCountText(span->frames) + " at frame " +
           std::to_string(span->offset) + " (see --duration and --offset)";
}

bool planEffect(const TimeOption* duration, const TimeOption* offset, int32_t rateNum,
                int32_t rateDen, int64_t clipFrames, const std::string& name, EffectSpan* span,
                std::string* error)
{
    Timeline plan;  // the texts read as a transition's, for the same forms and messages
    if (!planTimeline(duration, offset, rateNum, rateDen, &plan, error))
        return false;
    span->offset = plan.offsetGiven ? plan.offset : 0;
    span->frames = duration->given ? plan.duration : -1;
    // A stream's span cannot be checked yet; feedNext does that when the stream ends.
    if (clipFrames < 0)
        return true;
    if (clipFrames < effectSpanNeeds(span)) {
        *error = effectTooShort(span, name, clipFrames);
        return false;
    }
    // An open span gets its length here: offset 30 in a clip of 100 frames leaves 70.
    if (span->frames < 0)
        span->frames = clipFrames - span->offset;
    return true;
}

bool feedStart(FrameFeed* feed, FrameSource* a, FrameSource* b, const Timeline* plan,
               std::string* error)
{
    feed->a = a;
    feed->b = b;
    feed->plan = *plan;
    feed->done = 0;
    feed->phase = PHASE_A;
    // A negative offset means that the start of the transition is unknown until A ends.
    feed->windowed = plan->offset < 0;
    return !feed->windowed || windowOpen(&feed->window, y4mFrameBytes(&a->reader.info),
                                         plan->duration, kWindowMemoryBudget, error);
}

void feedStartEffect(FrameFeed* feed, FrameSource* a, const EffectSpan* span)
{
    feed->a = a;
    feed->b = nullptr;
    feed->span = *span;
    feed->done = 0;
    feed->windowed = false;
    feed->phase = PHASE_EFFECT;
    // Positions count from the span's first field.
    feed->spanLength = effectSpanLength(span, a->reader.info.order);
}

int32_t effectSpanLength(const EffectSpan* span, FieldOrder order)
{
    // An open span on a stream has no known length.
    return span->frames < 0 ? INT32_MAX : fieldSpanLength(order, span->frames);
}

int feedNext(FrameFeed* feed, FrameJob* job, std::string* error)
{
    *job = FrameJob();
    const Timeline& plan = feed->plan;
    int got;
    switch (feed->phase) {
    case PHASE_EFFECT: {
        const EffectSpan& span = feed->span;
        // Counts the frames passed through as well, so it is the frame's index in the clip.
        const int64_t frame = feed->done;
        if ((got = y4mReadFrame(&feed->a->reader, &feed->frameA, error)) <= 0) {
            // A stream shows only here whether the span fitted.
            if (got == 0 && frame < effectSpanNeeds(&span)) {
                *error = effectTooShort(&span, feed->a->reader.name, frame);
                return -1;
            }
            return got;
        }
        ++feed->done;
        if (frame < span.offset || (span.frames >= 0 && frame >= span.offset + span.frames)) {
            *job = {&feed->frameA, nullptr, false, {}};
            return 1;
        }
        // The later field of span frame k has position 2k + 1, so k = 1073741823 just fits, at
        // 2147483647.
        if (2 * (frame - span.offset) + 1 > INT32_MAX) {
            *error = feed->a->reader.name + " is too long for the plug-in's 32-bit field positions";
            return -1;
        }
        *job = {&feed->frameA, nullptr, true, {}};
        fieldPlanFrameIn(feed->a->reader.info.order, feed->spanLength, frame - span.offset,
                         &job->placement);
        return 1;
    }
    case PHASE_A:
        if (!feed->windowed && feed->done < plan.offset) {
            if ((got = y4mReadFrame(&feed->a->reader, &feed->frameA, error)) <= 0) {
                if (got == 0)
                    *error = timelineTooShort(&plan, feed->a->reader.name, feed->done, true);
                return -1;
            }
            *job = {&feed->frameA, nullptr, false, {}};
            ++feed->done;
            return 1;
        }
        // A stream with the transition at its end: A's frames come out of the window
        // once it is full, and the last `duration` frames stay for the transition.
        while (feed->windowed) {
            // With a duration of 25, the first 25 reads only fill the window and give no job; the
            // 26th brings out frame 0.
            if ((got = y4mReadFrame(&feed->a->reader, &feed->frameA, error)) < 0)
                return -1;
            if (got == 0) {
                if (feed->window.held < plan.duration) {
                    *error = timelineTooShort(&plan, feed->a->reader.name, feed->window.held, true);
                    return -1;
                }
                // A has ended with exactly `duration` frames held, one for each mixed frame.
                break;
            }
            if ((got = windowPush(&feed->window, &feed->frameA, error)) != 0) {
                if (got < 0)
                    return -1;
                *job = {&feed->frameA, nullptr, false, {}};
                return 1;
            }
        }
        feed->phase = PHASE_MIX;
        // From here `done` counts the transition's frames, which are also the frames read from B.
        feed->done = 0;
        // fall through
    case PHASE_MIX:
        if (feed->done < plan.duration) {
            // In the windowed case the reader is already at A's end, so the frames come from the
            // ring.
            got = feed->windowed ? windowPop(&feed->window, &feed->frameA, error)
                                 : y4mReadFrame(&feed->a->reader, &feed->frameA, error);
            if (got == 0)
                *error =
                    timelineTooShort(&plan, feed->a->reader.name, feed->a->reader.frameIndex, true);
            if (got <= 0)
                return -1;
            if ((got = y4mReadFrame(&feed->b->reader, &feed->frameB, error)) <= 0) {
                if (got == 0)
                    *error = timelineTooShort(&plan, feed->b->reader.name, feed->done, false);
                return -1;
            }
            *job = {&feed->frameA, &feed->frameB, true, {}};
            fieldPlanFrame(feed->a->reader.info.order, plan.duration, feed->done, &job->placement);
            ++feed->done;
            return 1;
        }
        // An offset taken from A's length holds only while A ends there.
        if (!feed->windowed && !plan.offsetGiven) {
            // Reads once past the transition: only an end of file confirms the length that the
            // offset was worked out from.
            if ((got = y4mReadFrame(&feed->a->reader, &feed->frameA, error)) < 0)
                return -1;
            if (got > 0) {
                *error = feed->a->reader.name + " has more frames than its length of " +
                         std::to_string(feed->a->frames) + " frames showed (did it grow?)";
                return -1;
            }
        }
        // Releases the window's memory and file before the rest of B, which needs neither.
        windowClose(&feed->window);
        feed->phase = PHASE_B;
        // fall through
    case PHASE_B:
        if ((got = y4mReadFrame(&feed->b->reader, &feed->frameB, error)) <= 0) {
            // Set on an error as well as at the end, so a later call returns 0 without reading
            // again.
            feed->phase = PHASE_END;
            return got;
        }
        *job = {&feed->frameB, nullptr, false, {}};
        return 1;
    default:
        return 0;
    }
}

// Needed when a render stops early with the window still open; the sources stay open for their
// owner to close.
void feedEnd(FrameFeed* feed) { windowClose(&feed->window); }

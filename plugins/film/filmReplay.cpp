#include "plugins/film/filmReplay.h"

#include <stdlib.h>

// The hair and scratch steps below repeat the passes' (film.cpp) without their
// drawing; the passes keep their own code so that the operator object stays as it
// is, and the tests hold the two to the same numbers and tables.

namespace {

inline int32_t clampTo(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline int32_t tableCount(int32_t n) { return n > FILM_TABLE_SIZE ? FILM_TABLE_SIZE : n; }

// A walk of len steps draws one direction a step.
inline void skipWalk(FilmContext* context, int32_t len)
{
    for (int32_t i = 0; i < len; ++i)
        filmRandom(context, 8);
}

void replaySpecks(FilmContext* context, int32_t amount, int32_t w, int32_t h)
{
    const int32_t n = filmRandom(context, amount / 2);
    for (int32_t i = 1; i < n; ++i) {
        const int32_t len = filmRandom(context, 15);
        if (w - 2 * len <= 0 || h - 2 * len <= 0)
            continue;  // no start point: only the length was drawn
        filmRandomPoint(context, w - 2 * len, h - 2 * len);
        filmRandom(context, 100);  // the shade
        skipWalk(context, len);
    }
}

void replayHairs(FilmContext* context, int32_t amount, int32_t w, int32_t h)
{
    const int32_t n = tableCount(amount / 5);
    if (!context->hairsSeeded) {
        context->hairsSeeded = 1;
        for (int32_t i = 0; i < n; ++i)
            context->hairAnchors[i] = filmRandomPoint(context, w, h);
    }
    for (int32_t i = 0; i < n; ++i) {
        ImagePoint* anchor = &context->hairAnchors[i];
        anchor->x = clampTo(anchor->x + filmRandom(context, 6) - 3, 0, w - 1);
        anchor->y = clampTo(anchor->y, 0, h - 1);
        if (filmRandom(context, 100) == 99)
            *anchor = filmRandomPoint(context, w, h);
        skipWalk(context, filmRandom(context, 15));
    }
}

void replayScratches(FilmContext* context, int32_t amount, int32_t w)
{
    const int32_t n = tableCount(amount / 10);
    if (!context->scratchesSeeded) {
        context->scratchesSeeded = 1;
        for (int32_t i = 0; i < n; ++i)
            context->scratchColumns[i] = filmRandom(context, w);
    }
    for (int32_t i = 0; i < n; ++i) {
        int32_t c = context->scratchColumns[i] + filmRandom(context, 6) - 3;
        if (filmRandom(context, 100) >= 97)
            c = filmRandom(context, w);
        if (c < 0 || c >= w)
            c = filmRandom(context, w);
        context->scratchColumns[i] = c;
    }
}

bool sameShape(const FilmFrameShape* a, const FilmFrameShape* b)
{
    if (a->pictures != b->pictures || a->width != b->width)
        return false;
    for (int32_t i = 0; i < a->pictures; ++i)
        if (a->lines[i] != b->lines[i] || a->parity[i] != b->parity[i])
            return false;
    return true;
}

bool sameSettings(const FilmSettings* a, const FilmSettings* b)
{
    return a->scratchAmount == b->scratchAmount && a->speckAmount == b->speckAmount &&
           a->tint == b->tint && a->desaturation == b->desaturation &&
           a->hairAmount == b->hairAmount && a->spareAmount == b->spareAmount &&
           a->weaveAmount == b->weaveAmount;
}

// Room for one more snapshot: the table grows by doubling up to its bound. False
// when the memory cannot be had (the run goes on with the snapshots it has).
bool roomForSnapshot(FilmRun* run)
{
    if (run->snapshots < run->capacity)
        return true;
    if (run->capacity >= FILM_RUN_SNAPSHOTS)
        return false;
    const int32_t capacity =
        run->capacity * 2 < FILM_RUN_SNAPSHOTS ? run->capacity * 2 : FILM_RUN_SNAPSHOTS;
    FilmContext* table = (FilmContext*)realloc(run->snapshot, sizeof(FilmContext) * capacity);
    if (table == nullptr)
        return false;
    run->snapshot = table;
    run->capacity = capacity;
    return true;
}

// Keeps run->now when it is the next snapshot due; a full table first drops
// every second snapshot and doubles the interval.
void keepSnapshot(FilmRun* run)
{
    if (run->snapshot == nullptr || run->nowFrame % run->interval != 0)
        return;
    if (run->nowFrame / run->interval == FILM_RUN_SNAPSHOTS &&
        run->snapshots == FILM_RUN_SNAPSHOTS) {
        for (int32_t i = 0; i < FILM_RUN_SNAPSHOTS / 2; ++i)
            run->snapshot[i] = run->snapshot[2 * i];
        run->snapshots = FILM_RUN_SNAPSHOTS / 2;
        run->interval *= 2;
    }
    if (run->nowFrame / run->interval == run->snapshots && roomForSnapshot(run))
        run->snapshot[run->snapshots++] = run->now;
}

void restart(FilmRun* run, const FilmFrameShape* shape, const FilmSettings* settings)
{
    run->now = run->start;
    run->nowFrame = 0;
    run->shape = *shape;
    run->settings = *settings;
    run->interval = FILM_RUN_INTERVAL;
    run->snapshots = run->snapshot != nullptr ? 1 : 0;  // snapshot 0 is start
    for (int64_t& frame : run->recentFrame)
        frame = -1;
}

// Keeps run->now among the recent states when it stands close enough below the
// frame asked for to be one of them, and when it is the next snapshot due, as
// that.
void keep(FilmRun* run, int64_t frame)
{
    if (frame - run->nowFrame < FILM_RUN_RECENT) {
        const int64_t slot = run->nowFrame % FILM_RUN_RECENT;
        run->recent[slot] = run->now;
        run->recentFrame[slot] = run->nowFrame;
    }
    keepSnapshot(run);
}

}  // namespace

void filmReplay(FilmContext* context, int32_t viewWidth, const ImageRegion* region,
                const FilmSettings* settings, int32_t parity)
{
    if (viewWidth != context->lastWidth) {
        context->lastWidth = viewWidth;
        context->scratchesSeeded = 0;
        context->hairsSeeded = 0;
    }
    const bool damageField = (parity & 1) == 0;
    if (damageField) {  // the weave's shift
        const int32_t m = settings->weaveAmount / 20;
        filmRandom(context, m);
        filmRandom(context, m);
    }
    filmRandom(context, settings->spareAmount);  // the tone pass's one number
    // An empty region gets no damage and draws no numbers for it.
    const int32_t w = region->w, h = region->h;
    if (w <= 0 || h <= 0)
        return;
    if (damageField) {
        replaySpecks(context, settings->speckAmount, w, h);
        replayHairs(context, settings->hairAmount, w, h);
    }
    replayScratches(context, settings->scratchAmount, w);
}

void filmReplayFrame(FilmContext* context, const FilmFrameShape* shape,
                     const FilmSettings* settings)
{
    for (int32_t i = 0; i < shape->pictures; ++i) {
        ImageRegion region;
        region.x0 = region.y0 = 0;
        region.w = region.x1 = shape->width;
        region.h = region.y1 = shape->lines[i];
        region.left = region.right = region.top = region.bottom = 0;
        region.hmargin = region.vmargin = 0;
        filmReplay(context, shape->width, &region, settings, shape->parity[i]);
    }
}

bool filmRunInit(FilmRun* run, const FilmContext* start)
{
    run->start = *start;
    run->capacity = FILM_RUN_FIRST_SNAPSHOTS;
    run->snapshot = (FilmContext*)malloc(sizeof(FilmContext) * run->capacity);
    if (run->snapshot != nullptr)
        run->snapshot[0] = *start;
    else
        run->capacity = 0;
    FilmFrameShape none = {};
    none.pictures = -1;  // no frame yet: the first seek starts the run
    const FilmSettings settings = {};
    restart(run, &none, &settings);
    return run->snapshot != nullptr;
}

void filmRunFree(FilmRun* run)
{
    free(run->snapshot);
    run->snapshot = nullptr;
    run->capacity = 0;
}

FilmContext* filmRunSeek(FilmRun* run, int64_t frame, const FilmFrameShape* shape,
                         const FilmSettings* settings)
{
    if (frame < 0)
        frame = 0;
    if (!sameShape(shape, &run->shape) || !sameSettings(settings, &run->settings))
        restart(run, shape, settings);
    // From where run->now stands when that lies between the frame and the nearest
    // state kept below it, else from that state (from frame 0 without any).
    int64_t below = 0;
    const FilmContext* from = &run->start;
    if (run->snapshots > 0) {
        int64_t i = frame / run->interval;
        if (i > run->snapshots - 1)
            i = run->snapshots - 1;
        below = i * run->interval;
        from = &run->snapshot[i];
    }
    // A recent state nearer below the frame is better still.
    for (int64_t f = frame; f > below && f > frame - FILM_RUN_RECENT; --f)
        if (run->recentFrame[f % FILM_RUN_RECENT] == f) {
            below = f;
            from = &run->recent[f % FILM_RUN_RECENT];
            break;
        }
    if (run->nowFrame > frame || run->nowFrame < below) {
        run->now = *from;
        run->nowFrame = below;
    }
    for (; run->nowFrame < frame; ++run->nowFrame) {
        keep(run, frame);
        filmReplayFrame(&run->now, shape, settings);
    }
    keep(run, frame);
    run->nowFrame = frame + 1;
    return &run->now;
}

// Film's state without its pictures. Every number the passes draw depends only on
// the region's size, the settings and the field parity, never on a pixel, so the
// state a render leaves (the tables, lastWidth, the seeded flags and the
// generator) can be had without rendering: filmReplay advances a context by one
// field exactly as filmRender does, drawing the same numbers and leaving the
// tables as the render would, and writes no pixel.
//
// On top of it, a run of frames: a context that can be brought to the state
// before any frame of a run in which every frame has one shape (its pictures,
// their sizes and parities) and one set of settings, from snapshots kept along
// the way, so that frames rendered in order cost nothing extra and a frame far
// from the last one costs a replay from the nearest snapshot below it.
//
// The operator object does not carry this unit (nothing it links reaches it).
#pragma once
#include <stdint.h>

#include "plugins/film/film.h"

// Advances context by the field filmRender(context, source, work, region,
// settings, parity) would render, where work is viewWidth pixels wide.
void filmReplay(FilmContext* context, int32_t viewWidth, const ImageRegion* region,
                const FilmSettings* settings, int32_t parity);

// The pictures of one frame, in the order they are rendered: each a whole-picture
// region of width x lines[i], rendered with parity[i].
struct FilmFrameShape {
    int32_t pictures;  // 0 to 2
    int32_t width;
    int32_t lines[2];
    int32_t parity[2];
};

// Advances context by one frame of that shape.
void filmReplayFrame(FilmContext* context, const FilmFrameShape* shape,
                     const FilmSettings* settings);

// Snapshots are kept every `interval` frames, at most FILM_RUN_SNAPSHOTS of them
// (about 3 kB each, in a table that grows as the run does): when the table is
// full, every second one is dropped and the interval doubles, so a run of any
// length holds at most that many.
// Besides, the states before the last FILM_RUN_RECENT frames reached are kept, so
// that frames asked for a little out of order (several threads rendering frames
// side by side) start from one of them, not from the snapshot below.
enum {
    FILM_RUN_INTERVAL = 256,
    FILM_RUN_SNAPSHOTS = 256,
    FILM_RUN_FIRST_SNAPSHOTS = 8,
    FILM_RUN_RECENT = 8,
};

struct FilmRun {
    FilmContext start;  // the state before frame 0
    FilmContext now;    // the state before frame nowFrame
    int64_t nowFrame;
    FilmFrameShape shape;  // what the snapshots were made for
    FilmSettings settings;
    int64_t interval;
    int32_t snapshots;      // snapshot i holds the state before frame i x interval
    int32_t capacity;       // the entries the table has room for
    FilmContext* snapshot;  // the table, or null
    // recent[f % FILM_RUN_RECENT] holds the state before frame f = recentFrame[..]
    // (-1: none).
    FilmContext recent[FILM_RUN_RECENT];
    int64_t recentFrame[FILM_RUN_RECENT];
};

// A run that starts from start (a context with its generator seeded). False when
// the snapshots' memory cannot be had; the run then works without snapshots,
// replaying from frame 0 (or a recent state) for every frame that does not follow
// the last one.
bool filmRunInit(FilmRun* run, const FilmContext* start);
// Gives the snapshots back (the run would go on without them).
void filmRunFree(FilmRun* run);

// Brings run->now to the state before `frame` (negative counts as 0) of a run of
// frames of this shape and these settings, and counts that frame as rendered:
// the caller renders its pictures from run->now next, which leaves the state
// before frame + 1. A shape or settings other than the last ones start the run
// anew: every frame stands as if they had held from frame 0.
FilmContext* filmRunSeek(FilmRun* run, int64_t frame, const FilmFrameShape* shape,
                         const FilmSettings* settings);

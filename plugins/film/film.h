// Film: makes each field of one clip look like worn, projected film. A tone pass
// turns the picture grey and tints it warm, a weave pass shifts and stretches it
// by a few pixels, and three damage passes draw specks, hairs and scratches.
//
// What the effect keeps between renders is held in a FilmContext that every
// routine with state is given: the scratch and hair tables, which persist between
// renders and are seeded afresh only after the field width changes, and where the
// random numbers come from. A zero-initialised context draws them from the C
// library's rand, reduced by the remainder, and never seeds it: that is the
// operator's context (one static context in the operator object). A context
// started with filmSeed has a generator of its own instead, so that several
// contexts run side by side without touching each other (the frei0r plug-in's
// instances); one started with filmSeedLikeRand has one of its own that draws
// exactly what that rand draws (the MLT module's services, whose frames are the
// operator's).
#pragma once
#include <stdint.h>

#include "core/valueRecords.h"
#include "imagelib/yuv8Alloc.h"
#include "imagelib/yuv8fastcopyline.h"

// The settings the render flow builds from the parameters' values for one render.
// Seven signed 16-bit values in this order.
struct FilmSettings {
    int16_t scratchAmount;  // wear
    int16_t speckAmount;    // wear
    int16_t tint;           // from the tone item
    int16_t desaturation;   // from the tone item
    int16_t hairAmount;     // wear
    int16_t spareAmount;    // third number parameter; no visible effect
    int16_t weaveAmount;    // weave
};

// Fills settings from the parameters' values as the records hold them: the tone
// choice (compared as an unsigned word; an item outside 0..4 counts as item 0),
// the wear, spare and weave numbers, each taken as its low 16 bits, signed.
void filmSettingsFrom(FilmSettings* settings, const FilmValues* values);

enum { FILM_TABLE_SIZE = 256 };

struct FilmContext {
    int32_t lastWidth;        // the field width the tables were seeded for
    int32_t scratchesSeeded;  // 0 until the scratch columns are seeded
    int32_t hairsSeeded;      // 0 until the hair anchors are seeded
    int32_t scratchColumns[FILM_TABLE_SIZE];
    ImagePoint hairAnchors[FILM_TABLE_SIZE];
    int32_t ownGenerator;  // FILM_GENERATOR_*
    uint32_t generatorState;
#if !defined(__i386__)
    // FILM_GENERATOR_LIKE_RAND: the additive generator's 31 words and where it
    // reads and writes next. Native code only: the operator's static context
    // keeps its size, and with it the operator image.
    uint32_t likeRandTable[31];
    int32_t likeRandFront;
    int32_t likeRandRear;
#endif
};

enum : int32_t {
    FILM_GENERATOR_RAND = 0,       // the C library's rand
    FILM_GENERATOR_XORSHIFT = 1,   // filmSeed
    FILM_GENERATOR_LIKE_RAND = 2,  // filmSeedLikeRand
};

// Gives the context a generator of its own, started from seed: filmRandom then
// draws from it (values 0 to 2^31 - 1, like rand's) instead of rand.
void filmSeed(FilmContext* context, uint32_t seed);

#if !defined(__i386__)
// Gives the context a generator of its own that draws the numbers the C
// library's rand draws when it is never seeded (seed 1): the additive feedback
// generator r[i] = r[i-3] + r[i-31], from 31 words seeded by a Lehmer generator,
// with its first 310 numbers skipped, each number drawn being r[i] >> 1.
void filmSeedLikeRand(FilmContext* context);
// The next number of that generator (0 to 2^31 - 1).
int32_t filmLikeRandNext(FilmContext* context);
#endif

// Renders one field into the region of work from the region of source (both views
// of the field's size). The field parity picks the pass set: 0 (the top field) runs
// weave, tone, specks, hairs and scratches; 1 copies the region and runs tone and
// scratches only.
void filmRender(FilmContext* context, const ImageView* source, const ImageView* work,
                const ImageRegion* region, const FilmSettings* settings, int32_t parity);

// The passes. Coordinates count from the region's corner; nothing outside the
// region is written apart from the chroma a region pixel shares with its neighbour.
void filmWeave(FilmContext* context, int32_t amount, const ImageView* source, const ImageView* work,
               const ImageRegion* region);
void filmTone(FilmContext* context, int32_t desaturation, int32_t tint, int32_t spare,
              const ImageView* work, const ImageRegion* region);
void filmSpecks(FilmContext* context, int32_t amount, const ImageView* work,
                const ImageRegion* region);
void filmHairs(FilmContext* context, int32_t amount, const ImageView* work,
               const ImageRegion* region);
void filmScratches(FilmContext* context, int32_t amount, const ImageView* work,
                   const ImageRegion* region);

// The context's next number % n (rand() % n for the operator's), or 0 without
// drawing when n is 0.
int32_t filmRandom(FilmContext* context, int32_t n);
// x = filmRandom(w), drawn first, then y = filmRandom(h).
ImagePoint filmRandomPoint(FilmContext* context, int32_t w, int32_t h);
// One random step to one of the eight neighbours, then x clamped to 0..w-1 and y
// to 0..h-1.
void filmWander(FilmContext* context, ImagePoint* point, int32_t w, int32_t h);
// (a x b) / 100, truncated toward zero.
int32_t filmPercent(int32_t a, int32_t b);

// Film: makes each field of one clip look like worn, projected film. A tone pass
// turns the picture grey and tints it warm, a weave pass shifts and stretches it
// by a few pixels, and three damage passes draw specks, hairs and scratches.
//
// All randomness comes from the C library's rand, reduced by the remainder; the
// effect never seeds the generator. The scratch and hair tables persist between
// renders and are seeded afresh only after the field width changes.
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"
#include "imagelib/yuv8fastcopyline.h"

// The settings the render flow builds from the four parameters for one render.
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

// Fills settings from the value words of the four parameter records: the tone
// choice (compared as an unsigned word; an item outside 0..4 counts as item 0),
// then the wear, third and weave numbers, each taken as its low 16 bits, signed.
void filmSettingsFromParams(FilmSettings* settings, uint32_t toneItem, int32_t wear, int32_t spare,
                            int32_t weave);

// Renders one field into the region of work from the region of source (both views
// of the field's size). The field parity picks the pass set: 0 (the top field) runs
// weave, tone, specks, hairs and scratches; 1 copies the region and runs tone and
// scratches only.
void filmRender(const ImageView* source, const ImageView* work, const ImageRegion* region,
                const FilmSettings* settings, int32_t parity);

// The passes. Coordinates count from the region's corner; nothing outside the
// region is written apart from the chroma a region pixel shares with its neighbour.
void filmWeave(int32_t amount, const ImageView* source, const ImageView* work,
               const ImageRegion* region);
void filmTone(int32_t desaturation, int32_t tint, int32_t spare, const ImageView* work,
              const ImageRegion* region);
void filmSpecks(int32_t amount, const ImageView* work, const ImageRegion* region);
void filmHairs(int32_t amount, const ImageView* work, const ImageRegion* region);
void filmScratches(int32_t amount, const ImageView* work, const ImageRegion* region);

// rand() % n, or 0 without drawing when n is 0.
int32_t filmRandom(int32_t n);
// x = filmRandom(w), drawn first, then y = filmRandom(h).
ImagePoint filmRandomPoint(int32_t w, int32_t h);
// One random step to one of the eight neighbours, then x clamped to 0..w-1 and y
// to 0..h-1.
void filmWander(ImagePoint* point, int32_t w, int32_t h);
// (a x b) / 100, truncated toward zero.
int32_t filmPercent(int32_t a, int32_t b);

// The persistent state, for tests only (the operator never calls these).
enum { FILM_TABLE_SIZE = 256 };
struct FilmStateRefs {
    int32_t* lastWidth;
    int32_t* scratchesSeeded;
    int32_t* hairsSeeded;
    int32_t* scratchColumns;  // FILM_TABLE_SIZE entries
    ImagePoint* hairAnchors;  // FILM_TABLE_SIZE entries
};
void filmStateRefs(FilmStateRefs* refs);
// Back to the state at load: everything zero.
void filmResetState();

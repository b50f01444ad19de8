#include "plugins/film/film.h"

#include "imagelib/rgbyuvSimd.h"
#include "imagelib/rgbyuvtab.h"
#include "imagelib/yuv8Crop.h"
#include "imagelib/yuv8colors.h"
#include "imagelib/yuv8copylinedim.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "imagelib/yuv8filldim.h"

#include <stdlib.h>

namespace {

struct ToneItem {
    int16_t desaturation, tint;
};

const ToneItem toneItems[5] = {{0, 0}, {100, 0}, {100, 30}, {100, 60}, {100, 90}};

inline int32_t clampTo(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Pixel index of region point (x, y) in view.
inline int32_t regionIndex(const ImageView* view, const ImageRegion* region, int32_t x, int32_t y)
{
    return (region->y0 + y) * view->width + region->x0 + x;
}

inline bool regionIsEmpty(const ImageRegion* region) { return region->w <= 0 || region->h <= 0; }

// Wear values beyond the parameter's range would need more entries than the
// tables hold; such amounts use the whole table and no more.
inline int32_t tableCount(int32_t n) { return n > FILM_TABLE_SIZE ? FILM_TABLE_SIZE : n; }

// ---- tone ----

enum ToneMode { TONE_KEEP, TONE_GREY, TONE_MIX };

struct ToneSettings {
    int32_t d;         // desaturation, percent
    int32_t gPercent;  // green kept after the mix: 100 - tint / 2
    int32_t bPercent;  // blue kept after the mix: 100 - tint
    // With full desaturation the result depends on the grey level alone.
    Yuv8Pixel greyResult[256];
    bool wordSteps;  // d and the tint within 0..100: 16-bit lanes hold every step
};

// One channel moved d percent toward grey, then scaled to percent of that.
// Red's percent is 100, which leaves the mix as it is.
inline int32_t mixChannel(int32_t c, int32_t grey, int32_t d, int32_t percent)
{
    return clampTo(filmPercent((c * (100 - d) + grey * d) / 100, percent), 0, 255);
}

inline void mixRgb(const ToneSettings* s, const Rgb8Pixel* rgb, int32_t grey, Rgb8Pixel* toned)
{
    toned->r = (uint8_t)mixChannel(rgb->r, grey, s->d, 100);
    toned->g = (uint8_t)mixChannel(rgb->g, grey, s->d, s->gPercent);
    toned->b = (uint8_t)mixChannel(rgb->b, grey, s->d, s->bPercent);
}

template <int Mode>
inline void tonePixel(const ToneSettings* s, const Yuv8Pixel* in, Yuv8Pixel* out)
{
    Rgb8Pixel rgb;
    yuv8ToRgb(in, &rgb);
    if (Mode == TONE_KEEP) {
        // No desaturation and no tint mix every channel back to itself.
        rgbToYuv8(&rgb, out);
        return;
    }
    const int32_t grey = (rgb.r + rgb.g + rgb.b) / 3;
    if (Mode == TONE_GREY) {
        *out = s->greyResult[grey];
        return;
    }
    Rgb8Pixel toned;
    mixRgb(s, &rgb, grey, &toned);
    rgbToYuv8(&toned, out);
}

// Both pixels of a pair are toned from the pair's chroma as the pass found it.
// A pair split across two region lines (odd widths, full-width regions) has its
// first pixel at the end of one line: its chroma is carried to the next line.
struct ToneCarry {
    int32_t k;  // the pixel that shares the carried chroma, or -1
    uint8_t cb, cr;
};

// Sixteen pixels from a multiple of 16 on: their eight pairs' Cb bytes lie
// together, then their Cr bytes. The pass works on them in 16-bit lanes, as the
// even and the odd pixels of the eight pairs, with every value that tonePixel
// gives: the conversions of rgbyuvSimd.h, then the mix in exact integer steps
// (divisions by 3 and by 100 as multiplies that are exact over the values that
// occur, 0..765 and 0..25500). The stores skip the legal-range tables:
// rgbToYuv8 of bytes gives luma 16..235 and chroma 16..239, where the tables
// change nothing. Used for desaturation and tint within 0..100 (every tone item).
struct ToneWords {
    __m128i keep, greyWeight, green, blue;  // 100 - d, d, 100 - t / 2, 100 - t
};

inline __m128i divideBy100(__m128i x)  // x in 0..25500
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(5243)), 3);
}

inline __m128i greyOf(const Yuv8RgbWords* p)  // (R + G + B) / 3
{
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(p->r, p->g), p->b);
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16((int16_t)0xAAAB)), 1);
}

template <int Mode> inline Yuv8RgbWords toneWords(const ToneWords* w, const Yuv8RgbWords* p)
{
    if (Mode == TONE_KEEP)
        return *p;
    const __m128i grey = greyOf(p);
    Yuv8RgbWords t;
    if (Mode == TONE_GREY) {
        t.r = grey;
        t.g = divideBy100(_mm_mullo_epi16(grey, w->green));
        t.b = divideBy100(_mm_mullo_epi16(grey, w->blue));
        return t;
    }
    const __m128i greyPart = _mm_mullo_epi16(grey, w->greyWeight);
    t.r = divideBy100(_mm_add_epi16(_mm_mullo_epi16(p->r, w->keep), greyPart));
    t.g = divideBy100(_mm_add_epi16(_mm_mullo_epi16(p->g, w->keep), greyPart));
    t.b = divideBy100(_mm_add_epi16(_mm_mullo_epi16(p->b, w->keep), greyPart));
    t.g = divideBy100(_mm_mullo_epi16(t.g, w->green));
    t.b = divideBy100(_mm_mullo_epi16(t.b, w->blue));
    return t;
}

template <int Mode>
YUV8_GROUP_STEP void toneGroup(const ToneWords* w, uint8_t* luma, uint8_t* chroma)
{
    const __m128i y = _mm_subs_epu8(yuv8Load16(luma), _mm_set1_epi8(16));
    const __m128i c = yuv8Load16(chroma);
    const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
    const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(c, zero), centre);
    const __m128i v = _mm_sub_epi16(_mm_unpackhi_epi8(c, zero), centre);
    const Yuv8ChromaTerms terms = yuv8ChromaTerms(u, v);
    const Yuv8RgbWords even = yuv8WordsToRgb(_mm_and_si128(y, _mm_set1_epi16(0xFF)), &terms);
    const Yuv8RgbWords odd = yuv8WordsToRgb(_mm_srli_epi16(y, 8), &terms);
    const Yuv8RgbWords tonedEven = toneWords<Mode>(w, &even);
    const Yuv8RgbWords tonedOdd = toneWords<Mode>(w, &odd);
    __m128i outLuma, outChroma;
    yuv8RgbToGroup(&tonedEven, &tonedOdd, &outLuma, &outChroma);
    yuv8Store16(luma, outLuma);
    yuv8Store16(chroma, outChroma);
}

template <int Mode>
void toneRun(const ToneSettings* s, const ToneWords* w, const ImageView* work, int32_t k,
             int32_t end, ToneCarry* carry)
{
    Yuv8Pixel a, b, ta, tb;
    if (k < end && (k & 1)) {
        yuv8GetPixel(work, k, &a);
        if (carry->k == k) {
            a.cb = carry->cb;
            a.cr = carry->cr;
        }
        tonePixel<Mode>(s, &a, &ta);
        yuv8CropPutPixel(work, k, &ta);
        ++k;
    }
    uint8_t* chroma = yuv8ChromaPlane(work);
    while (k + 1 < end) {
        if (w != nullptr && (k & 15) == 0 && k + 16 <= end) {
            toneGroup<Mode>(w, work->pixels + k, chroma + k);
            k += 16;
            continue;
        }
        yuv8GetPixel(work, k, &a);
        b.y = work->pixels[k + 1];
        b.cb = a.cb;
        b.cr = a.cr;
        tonePixel<Mode>(s, &a, &ta);
        tonePixel<Mode>(s, &b, &tb);
        // The first pixel's chroma would be overwritten by the second's at once.
        yuv8CropPutLuma(work, k, ta.y);
        yuv8CropPutPixel(work, k + 1, &tb);
        k += 2;
    }
    if (k < end) {
        yuv8GetPixel(work, k, &a);
        carry->k = k + 1;
        carry->cb = a.cb;
        carry->cr = a.cr;
        tonePixel<Mode>(s, &a, &ta);
        yuv8CropPutPixel(work, k, &ta);
    }
}

// Sixteen pixels at a time where the settings allow it (w not null), one pair at
// a time elsewhere.
template <int Mode>
YUV8_SIMD_ENTRY void toneRegion(const ToneSettings* s, const ImageView* work,
                                const ImageRegion* region)
{
    ToneCarry carry = {-1, 0, 0};
    if (region->w <= 0)
        return;
    ToneWords words;
    words.keep = _mm_set1_epi16((int16_t)(100 - s->d));
    words.greyWeight = _mm_set1_epi16((int16_t)s->d);
    words.green = _mm_set1_epi16((int16_t)s->gPercent);
    words.blue = _mm_set1_epi16((int16_t)s->bPercent);
    const ToneWords* w = s->wordSteps ? &words : nullptr;
    for (int32_t y = 0; y < region->h; ++y) {
        const int32_t k = regionIndex(work, region, 0, y);
        toneRun<Mode>(s, w, work, k, k + region->w, &carry);
    }
}

// ---- specks ----

inline Yuv8Pixel speckPixel(int32_t shade)
{
    const int32_t level = shade >= 98 ? 180 : 0;
    Yuv8Pixel p;
    p.y = (uint8_t)(int32_t)(0.859 * level + 16);
    p.cb = 128;
    p.cr = 128;
    return p;
}

void drawSpeck(FilmContext* context, const ImageView* work, const ImageRegion* region, int32_t len)
{
    const int32_t w = region->w, h = region->h;
    // Regions not more than twice as wide and high as the speck leave no start
    // point; the speck is skipped (it has drawn only its length) rather than drawn
    // across the region's edge.
    if (w - 2 * len <= 0 || h - 2 * len <= 0)
        return;
    ImagePoint p = filmRandomPoint(context, w - 2 * len, h - 2 * len);
    const Yuv8Pixel pixel = speckPixel(filmRandom(context, 100));
    for (int32_t i = 0; i < len; ++i) {
        yuv8CropPutPixel(work, regionIndex(work, region, p.x + len, p.y + len), &pixel);
        filmWander(context, &p, w, h);
    }
}

}  // namespace

void filmSettingsFrom(FilmSettings* settings, const FilmValues* values)
{
    // The five-item record never gives another value; anything else keeps the
    // colours, like item 0.
    const uint32_t toneItem = (uint32_t)values->tone;
    const ToneItem* tone = &toneItems[toneItem <= 4 ? toneItem : 0];
    const int16_t wear16 = (int16_t)(uint16_t)values->wear;
    settings->scratchAmount = wear16;
    settings->speckAmount = wear16;
    settings->tint = tone->tint;
    settings->desaturation = tone->desaturation;
    settings->hairAmount = wear16;
    settings->spareAmount = (int16_t)(uint16_t)values->spare;
    settings->weaveAmount = (int16_t)(uint16_t)values->weave;
}

// A xorshift generator of 32 bits; its top 31 bits are the number drawn. Any seed
// works: 0, which xorshift cannot leave, becomes 1.
void filmSeed(FilmContext* context, uint32_t seed)
{
    context->ownGenerator = FILM_GENERATOR_XORSHIFT;
    context->generatorState = seed != 0 ? seed : 1;
}

#if !defined(__i386__)
enum : int32_t { LIKE_RAND_WORDS = 31, LIKE_RAND_SEP = 3, LIKE_RAND_SKIPPED = 310 };

void filmSeedLikeRand(FilmContext* context)
{
    context->ownGenerator = FILM_GENERATOR_LIKE_RAND;
    // word[i] = 16807 x word[i-1] mod (2^31 - 1), from word[0] = 1, in the
    // signed arithmetic of Schrage's method.
    int32_t word = 1;
    context->likeRandTable[0] = (uint32_t)word;
    for (int32_t i = 1; i < LIKE_RAND_WORDS; ++i) {
        const int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        context->likeRandTable[i] = (uint32_t)word;
    }
    context->likeRandFront = LIKE_RAND_SEP;
    context->likeRandRear = 0;
    for (int32_t i = 0; i < LIKE_RAND_SKIPPED; ++i)
        filmLikeRandNext(context);
}

int32_t filmLikeRandNext(FilmContext* context)
{
    uint32_t* table = context->likeRandTable;
    int32_t front = context->likeRandFront, rear = context->likeRandRear;
    const uint32_t value = table[front] += table[rear];
    front = front + 1 < LIKE_RAND_WORDS ? front + 1 : 0;
    rear = rear + 1 < LIKE_RAND_WORDS ? rear + 1 : 0;
    context->likeRandFront = front;
    context->likeRandRear = rear;
    return (int32_t)(value >> 1);
}
#endif

static int32_t nextRandom(FilmContext* context)
{
    if (context->ownGenerator == FILM_GENERATOR_RAND)
        return rand();
#if !defined(__i386__)
    if (context->ownGenerator == FILM_GENERATOR_LIKE_RAND)
        return filmLikeRandNext(context);
#endif
    uint32_t x = context->generatorState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    context->generatorState = x;
    return (int32_t)(x >> 1);
}

int32_t filmRandom(FilmContext* context, int32_t n)
{
    if (n == 0)
        return 0;
    return nextRandom(context) % n;
}

ImagePoint filmRandomPoint(FilmContext* context, int32_t w, int32_t h)
{
    ImagePoint p;
    p.x = filmRandom(context, w);
    p.y = filmRandom(context, h);
    return p;
}

void filmWander(FilmContext* context, ImagePoint* point, int32_t w, int32_t h)
{
    static const int8_t stepX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    static const int8_t stepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    const int32_t k = filmRandom(context, 8);
    point->x = clampTo(point->x + stepX[k], 0, w - 1);
    point->y = clampTo(point->y + stepY[k], 0, h - 1);
}

int32_t filmPercent(int32_t a, int32_t b) { return a * b / 100; }

void filmWeave(FilmContext* context, int32_t amount, const ImageView* source, const ImageView* work,
               const ImageRegion* region)
{
    const int32_t m = amount / 20;
    const int32_t dx = filmRandom(context, m);
    const int32_t dy = filmRandom(context, m);
    if (dx == 0 && dy == 0) {
        // Unshifted, every region pixel and every pair it touches is overwritten
        // by the same source pixel as the black fill and the line copies would
        // leave there, so one region copy gives the same bytes.
        yuv8fastcopyregion(source, work, region);
        return;
    }
    const int32_t w = region->w, h = region->h;
    // Black where no line lands. A shift of at most the region's width stretches
    // source columns 0 .. w - dx forwards over the whole line, so below the top
    // 2 dy lines every region pixel and every pair it touches is rewritten by the
    // line copies (pictures of one size clip alike), which is all a fill of the
    // whole region would have left there: only the top lines need it. A wider shift
    // (weave amounts out of range) runs the segment backwards from column 0, and
    // most of each line takes nothing: then the whole region is filled.
    ImageRegion top = *region;
    const bool linesCover =
        dx <= w && source->width == work->width && source->height == work->height;
    if (linesCover)
        top.y1 = region->y0 + (2 * dy < h ? 2 * dy : h);
    yuv8FillRegionBlack(work, &top);
    for (int32_t y = dy; y < h; ++y)
        yuv8copyhline(source, work, region, 0, y, w - dx, 0, y + dy, w);
}

void filmTone(FilmContext* context, int32_t desaturation, int32_t tint, int32_t spare,
              const ImageView* work, const ImageRegion* region)
{
    // The spare amount has no visible effect: one number is drawn below it per
    // field and not used.
    filmRandom(context, spare);

    ToneSettings s;
    s.d = desaturation;
    s.gPercent = 100 - tint / 2;
    s.bPercent = 100 - tint;
    s.wordSteps = desaturation >= 0 && desaturation <= 100 && tint >= 0 && tint <= 100;
    if (desaturation == 0 && tint == 0) {
        toneRegion<TONE_KEEP>(&s, work, region);
    } else if (desaturation == 100) {
        for (int32_t grey = 0; grey < 256; ++grey) {
            const Rgb8Pixel rgb = {(uint8_t)grey, (uint8_t)grey, (uint8_t)grey};
            Rgb8Pixel toned;
            mixRgb(&s, &rgb, grey, &toned);
            rgbToYuv8(&toned, &s.greyResult[grey]);
        }
        toneRegion<TONE_GREY>(&s, work, region);
    } else {
        toneRegion<TONE_MIX>(&s, work, region);
    }
}

void filmSpecks(FilmContext* context, int32_t amount, const ImageView* work,
                const ImageRegion* region)
{
    // An empty region gets no damage and draws no numbers for it.
    if (regionIsEmpty(region))
        return;
    const int32_t n = filmRandom(context, amount / 2);
    for (int32_t i = 1; i < n; ++i)
        drawSpeck(context, work, region, filmRandom(context, 15));
}

void filmHairs(FilmContext* context, int32_t amount, const ImageView* work,
               const ImageRegion* region)
{
    if (regionIsEmpty(region))
        return;
    const int32_t w = region->w, h = region->h;
    const int32_t n = tableCount(amount / 5);
    if (!context->hairsSeeded) {
        context->hairsSeeded = 1;
        for (int32_t i = 0; i < n; ++i)
            context->hairAnchors[i] = filmRandomPoint(context, w, h);
    }
    // Entries that a larger amount brings into use after seeding are not seeded:
    // they start from where they were (the corner, from load).
    for (int32_t i = 0; i < n; ++i) {
        ImagePoint* anchor = &context->hairAnchors[i];
        anchor->x = clampTo(anchor->x + filmRandom(context, 6) - 3, 0, w - 1);
        // Only the width resets the table, so an anchor seeded in a taller region
        // is held on the region's last line.
        anchor->y = clampTo(anchor->y, 0, h - 1);
        ImagePoint p = *anchor;
        if (filmRandom(context, 100) == 99)
            *anchor = filmRandomPoint(context, w, h);
        const int32_t len = filmRandom(context, 15);
        for (int32_t j = 0; j < len; ++j) {
            yuv8PutPixel(work, regionIndex(work, region, p.x, p.y), &yuv8Colors[YUV8_BLACK]);
            filmWander(context, &p, w, h);
        }
    }
}

void filmScratches(FilmContext* context, int32_t amount, const ImageView* work,
                   const ImageRegion* region)
{
    if (regionIsEmpty(region))
        return;
    const int32_t w = region->w, h = region->h;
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
        for (int32_t y = 0; y < h; ++y)
            yuv8PutPixel(work, regionIndex(work, region, c, y), &yuv8Colors[YUV8_BLACK]);
    }
}

void filmRender(FilmContext* context, const ImageView* source, const ImageView* work,
                const ImageRegion* region, const FilmSettings* settings, int32_t parity)
{
    if (work->width != context->lastWidth) {
        context->lastWidth = work->width;
        context->scratchesSeeded = 0;
        context->hairsSeeded = 0;
    }
    const bool damageField = (parity & 1) == 0;
    if (damageField)
        filmWeave(context, settings->weaveAmount, source, work, region);
    else
        yuv8fastcopyregion(source, work, region);
    filmTone(context, settings->desaturation, settings->tint, settings->spareAmount, work, region);
    if (damageField) {
        filmSpecks(context, settings->speckAmount, work, region);
        filmHairs(context, settings->hairAmount, work, region);
    }
    filmScratches(context, settings->scratchAmount, work, region);
}

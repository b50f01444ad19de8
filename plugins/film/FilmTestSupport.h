// Knowing the effect's random numbers in advance: the C library's generator is
// seeded by the test, its values recorded, and seeded again, so the code under test
// draws exactly the recorded values; the generator's next value then tells how many
// were used.
#pragma once
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "imagelib/rgbyuvtab.h"
#include "imagelib/yuv8Crop.h"
#include "plugins/film/film.h"
#include "tests/support/TestPicture.h"

struct Draws {
    std::vector<int> values;
    size_t used = 0;
    // What filmRandom(n) gives as the next draw.
    int next(int n)
    {
        if (n == 0)
            return 0;
        return values.at(used++) % n;
    }
};

inline Draws replayFrom(unsigned seed, size_t count = 20000)
{
    Draws d;
    srand(seed);
    d.values.resize(count);
    for (int& v : d.values)
        v = rand();
    srand(seed);
    return d;
}

// How many of the recorded values have been drawn since replayFrom (draws one).
inline int drawnSince(const Draws& d)
{
    const int r = rand();
    for (size_t i = 0; i < d.values.size(); ++i)
        if (d.values[i] == r)
            return (int)i;
    return -1;
}

// The first seed from 1 on whose first values satisfy pred(values), replayed.
template <typename Pred> Draws replayWhere(Pred pred)
{
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        std::vector<int> v(16);
        srand(seed);
        for (int& x : v)
            x = rand();
        if (pred(v))
            return replayFrom(seed);
    }
    return replayFrom(0);
}

// The context the tests run Film with: zero-initialised, so that the numbers come
// from the C library's rand (seeded by the tests), as in the operator.
inline FilmContext* testFilm()
{
    static FilmContext context;
    return &context;
}

// Back to the state of a new context: tables empty and unseeded.
inline void resetTestFilm() { *testFilm() = FilmContext(); }

inline FilmSettings makeSettings(uint32_t tone, int32_t wear, int32_t spare, int32_t weave)
{
    FilmValues values = {};
    values.tone = (int32_t)tone;
    values.wear = wear;
    values.spare = spare;
    values.weave = weave;
    FilmSettings s;
    filmSettingsFrom(&s, &values);
    return s;
}

inline int32_t regionK(const TestPicture& p, const ImageRegion& r, int32_t x, int32_t y)
{
    return (r.y0 + y) * p.width + r.x0 + x;
}

// Every pixel toned on its own from the picture as the pass found it, stored in
// order with the clipped store: the description of the pass, one pixel at a time.
inline void referenceTone(int d, int t, const TestPicture& before, TestPicture* after,
                          const ImageRegion& r)
{
    TestPicture b = before;
    ImageView bv = b.view(), av = after->view();
    for (int32_t y = 0; y < r.h; ++y)
        for (int32_t x = 0; x < r.w; ++x) {
            const int32_t k = regionK(b, r, x, y);
            Yuv8Pixel in, out;
            Rgb8Pixel rgb;
            yuv8GetPixel(&bv, k, &in);
            yuv8ToRgb(&in, &rgb);
            const int grey = (rgb.r + rgb.g + rgb.b) / 3;
            auto clamp = [](int v) { return (uint8_t)std::min(255, std::max(0, v)); };
            Rgb8Pixel toned;
            toned.r = clamp((rgb.r * (100 - d) + grey * d) / 100);
            toned.g = clamp((rgb.g * (100 - d) + grey * d) / 100 * (100 - t / 2) / 100);
            toned.b = clamp((rgb.b * (100 - d) + grey * d) / 100 * (100 - t) / 100);
            rgbToYuv8(&toned, &out);
            yuv8CropPutPixel(&av, k, &out);
        }
}

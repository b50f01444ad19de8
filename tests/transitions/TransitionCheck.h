// Checks shared by the transition tests: where each output pixel was copied from,
// and that nothing outside the region moved.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "tests/support/TestPicture.h"

// One source pixel: a picture and absolute coordinates in it.
struct PixelSource {
    TestPicture* picture;
    int32_t x, y;
};

// Every region pixel of out holds the luma of its source pixel, and every odd
// column (the pixel that writes its pair last in all of these copies) holds the
// chroma pair of its source pixel. source(x, y) takes absolute coordinates.
template <class SourceOf>
::testing::AssertionResult regionIsMapped(TestPicture& out, const ImageRegion& r, SourceOf source)
{
    for (int32_t y = r.y0; y < r.y1; ++y) {
        for (int32_t x = r.x0; x < r.x1; ++x) {
            const PixelSource s = source(x, y);
            const bool lumaOk = out.luma(x, y) == s.picture->luma(s.x, s.y);
            const bool chromaOk = (x & 1) == 0 || (out.cb(x, y) == s.picture->cb(s.x, s.y) &&
                                                   out.cr(x, y) == s.picture->cr(s.x, s.y));
            if (!lumaOk || !chromaOk)
                return ::testing::AssertionFailure()
                       << (lumaOk ? "chroma" : "luma") << " of pixel (" << x << ", " << y
                       << ") is not source pixel (" << s.x << ", " << s.y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Luma outside the region and the chroma of every pair lying wholly outside it
// are as before. Widths are even, so pairs never run across lines.
inline ::testing::AssertionResult outsideUnchanged(TestPicture& after, TestPicture& before,
                                                   const ImageRegion& r)
{
    for (int32_t y = 0; y < after.height; ++y) {
        for (int32_t x = 0; x < after.width; ++x) {
            if (inRegion(&r, x, y))
                continue;
            if (after.luma(x, y) != before.luma(x, y))
                return ::testing::AssertionFailure()
                       << "luma of (" << x << ", " << y << ") changed";
            if (!inRegion(&r, x ^ 1, y) &&
                (after.cb(x, y) != before.cb(x, y) || after.cr(x, y) != before.cr(x, y)))
                return ::testing::AssertionFailure()
                       << "chroma of (" << x << ", " << y << ") changed";
        }
    }
    return ::testing::AssertionSuccess();
}

// The region of one picture as the region of another, pixel for pixel.
inline ::testing::AssertionResult regionEquals(TestPicture& out, TestPicture& expected,
                                               const ImageRegion& r)
{
    return regionIsMapped(out, r, [&](int32_t x, int32_t y) {
        return PixelSource{&expected, x, y};
    });
}

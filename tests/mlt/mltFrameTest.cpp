// The module's yuv422 <-> yuv8 conversion against the plain pixel-by-pixel form
// (every pixel's luma in place, every pair's Cb and Cr at its chroma offset), on
// widths whose chroma groups straddle lines and those that fill them, fields and
// whole frames, random bytes; and the Film generator that draws the C library's
// unseeded rand sequence.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <vector>

#include "core/fieldPlan.h"
#include "plugins/film/film.h"
#include "mlt/frame.h"

namespace {

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = (uint8_t)(seed >> 24);
    }
    return bytes;
}

// Byte offsets in a yuv422 frame of picture pixel k's luma and its pair's Cb.
size_t frameLuma(const FrameLines* lines, int32_t width, int32_t k)
{
    return ((size_t)(lines->first + k / width * lines->step) * width + k % width) * 2;
}

size_t frameCb(const FrameLines* lines, int32_t width, int32_t k)
{
    return frameLuma(lines, width, k & ~1) + 1;
}

TEST(MltFrame, PicturesAndFramesConvertAsTheirPixelsDo)
{
    const int32_t widths[] = {2, 4, 14, 16, 18, 30, 32, 34, 48, 50, 352, 720, 1918};
    const int32_t heights[] = {1, 2, 7, 8};
    for (int32_t width : widths)
        for (int32_t height : heights)
            for (int32_t parity = FIELD_WHOLE; parity <= FIELD_BOTTOM; ++parity) {
                const FrameLines lines = frameLines(height, parity);
                SCOPED_TRACE(testing::Message() << width << "x" << height << " parity " << parity);
                const int32_t n = width * lines.count;
                const std::vector<uint8_t> frame =
                    randomBytes((size_t)width * height * 2, (uint32_t)(width * 31 + height));
                std::vector<uint8_t> picture((size_t)yuv8ImageSize(width, lines.count), 0x5A);
                const ImageView view = {picture.data(), width, lines.count};
                mltFrameToPicture(frame.data(), &lines, &view);
                const uint8_t* chroma = picture.data() + n;
                for (int32_t k = 0; k < n; ++k) {
                    ASSERT_EQ(frame[frameLuma(&lines, width, k)], picture[k]) << "luma " << k;
                    ASSERT_EQ(frame[frameCb(&lines, width, k)], chroma[yuv8ChromaOffset(k)])
                        << "Cb " << k;
                    ASSERT_EQ(frame[frameCb(&lines, width, k) + 2], chroma[yuv8ChromaOffset(k) + 8])
                        << "Cr " << k;
                }
                // Back: random pictures into a frame whose other lines stay.
                const std::vector<uint8_t> source =
                    randomBytes(picture.size(), (uint32_t)(width + height * 7 + parity));
                const ImageView sourceView = {(uint8_t*)source.data(), width, lines.count};
                std::vector<uint8_t> out = frame;
                mltPictureToFrame(&sourceView, &lines, nullptr, out.data());
                std::vector<uint8_t> expected = frame;
                for (int32_t k = 0; k < n; ++k) {
                    expected[frameLuma(&lines, width, k)] = source[k];
                    expected[frameCb(&lines, width, k)] = source[n + yuv8ChromaOffset(k)];
                    expected[frameCb(&lines, width, k) + 2] = source[n + yuv8ChromaOffset(k) + 8];
                }
                ASSERT_EQ(expected, out);
            }
}

TEST(MltFrame, FieldsHoldEverySecondLine)
{
    const struct {
        int32_t height, parity, first, step, count;
    } cases[] = {{7, FIELD_TOP, 0, 2, 4},
                 {7, FIELD_BOTTOM, 1, 2, 3},
                 {1, FIELD_BOTTOM, 1, 2, 0},
                 {576, FIELD_TOP, 0, 2, 288},
                 {5, FIELD_WHOLE, 0, 1, 5}};
    for (const auto& c : cases) {
        const FrameLines lines = frameLines(c.height, c.parity);
        EXPECT_EQ(c.first, lines.first);
        EXPECT_EQ(c.step, lines.step);
        EXPECT_EQ(c.count, lines.count) << c.height << " " << c.parity;
    }
}

// The operator draws from rand() unseeded: the same as after srand(1).
TEST(FilmGenerator, DrawsWhatTheCLibrarysRandDrawsUnseeded)
{
    FilmContext context = {};
    filmSeedLikeRand(&context);
    srand(1);
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(rand(), filmLikeRandNext(&context)) << "number " << i;
    // Through filmRandom, as the passes draw, and per context.
    FilmContext other = {};
    filmSeedLikeRand(&other);
    filmSeedLikeRand(&context);
    srand(1);
    for (int32_t n = 1; n < 5000; ++n) {
        const int32_t expected = rand() % n;
        ASSERT_EQ(expected, filmRandom(&context, n));
        ASSERT_EQ(expected, filmRandom(&other, n));
    }
}

}  // namespace

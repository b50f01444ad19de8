// RGBA frames to yuv8 pictures and back, against the one-pixel conversions done
// pixel by pixel: every width (groups of sixteen pixels straddling lines, pairs
// straddling lines for odd widths), fields and whole frames.
#include <gtest/gtest.h>

#include <vector>

#include "frei0r/frame.h"
#include "imagelib/rgbyuvtab.h"

namespace {

// A linear congruential generator whose state wraps modulo 2^32. Each byte is taken from the top
// eight bits, since the low bits of such a generator repeat after short periods. Equal seeds give
// equal bytes, so a failure can be reproduced.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = (uint8_t)(seed >> 24);
    }
    return bytes;
}

const uint8_t* framePixel(const std::vector<uint8_t>& rgba, const FrameLines* lines, int32_t width,
                          int32_t k)
{
    return &rgba[((size_t)(lines->first + k / width * lines->step) * width + k % width) * 4];
}

TEST(Frei0rFrame, PicturesAndFramesConvertAsTheirPixelsDo)
{
    const int32_t widths[] = {1, 2, 7, 15, 16, 17, 31, 32, 33, 48, 50, 720};
    for (int32_t width : widths) {
        for (int32_t parity = -1; parity < 2; ++parity) {
            const int32_t height = 7;
            const FrameLines lines = frameLines(height, parity);
            const int32_t n = width * lines.count;
            SCOPED_TRACE(testing::Message() << width << "x" << height << " parity " << parity);
            const std::vector<uint8_t> rgba = randomBytes((size_t)width * height * 4, width);
            std::vector<uint8_t> picture((size_t)yuv8ImageSize(width, lines.count), 0x5A);
            const ImageView view = {picture.data(), width, lines.count};
            frameToPicture(rgba.data(), &lines, &view);
            for (int32_t k = 0; k < n; ++k) {
                Yuv8Pixel a, b, got;
                const uint8_t* p = framePixel(rgba, &lines, width, k);
                const Rgb8Pixel rgbA = {p[0], p[1], p[2]};
                rgbToYuv8(&rgbA, &a);
                // Without a partner the pixel is averaged with itself, which keeps its chroma:
                // (100 + 100 + 1) >> 1 = 100.
                b = a;
                // Pairs follow the running index, not the column: at width 7, pixel 6 shares
                // chroma with pixel 7, the first of the next picture line.
                const int32_t partner = k ^ 1;
                if (partner < n) {
                    const uint8_t* q = framePixel(rgba, &lines, width, partner);
                    const Rgb8Pixel rgbB = {q[0], q[1], q[2]};
                    rgbToYuv8(&rgbB, &b);
                }
                yuv8GetPixel(&view, k, &got);
                ASSERT_EQ(a.y, got.y) << "pixel " << k;
                // Halves round up: 100 and 103 give 204 >> 1 = 102.
                ASSERT_EQ((a.cb + b.cb + 1) >> 1, got.cb) << "pixel " << k;
                ASSERT_EQ((a.cr + b.cr + 1) >> 1, got.cr) << "pixel " << k;
            }

            // Back: a random picture into the frame's lines, alpha from another frame;
            // the other lines are left alone.
            const std::vector<uint8_t> yuv = randomBytes(picture.size(), 7 * width + parity);
            const ImageView back = {(uint8_t*)yuv.data(), width, lines.count};
            // A seed other than the frame's makes alpha taken from the wrong buffer show up.
            const std::vector<uint8_t> alpha = randomBytes(rgba.size(), 3 * width);
            std::vector<uint8_t> out = rgba;
            pictureToFrame(&back, &lines, alpha.data(), out.data());
            std::vector<uint8_t> expected = rgba;
            for (int32_t k = 0; k < n; ++k) {
                Yuv8Pixel pixel;
                yuv8GetPixel(&back, k, &pixel);
                Rgb8Pixel rgb;
                yuv8ToRgb(&pixel, &rgb);
                const size_t at = (size_t)(framePixel(rgba, &lines, width, k) - rgba.data());
                expected[at] = rgb.r;
                expected[at + 1] = rgb.g;
                expected[at + 2] = rgb.b;
                expected[at + 3] = alpha[at + 3];
            }
            // Comparing whole frames also catches writes to lines outside the field.
            ASSERT_EQ(expected, out);
        }
    }
}

}  // namespace

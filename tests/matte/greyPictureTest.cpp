/*
 * Checks the reader that turns PGM and PNG pictures into grey levels with a width, a height and a
 * depth of 8 or 16. Two tables drive most of it: pictures built in memory go through one decode
 * wrapper, and the result is compared with the expected levels or with a piece of the error
 * message. PGM input is written out by hand, 8-bit PNGs come from stb_image_write and 16-bit ones
 * from the project's own encoder. The last two tests read by path instead, so they depend on the
 * file system and on the installed grid pictures.
 */
#include "matte/greyPicture.h"

#include "matte/greyPng.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

// Goes by the string's length, so zero bytes inside a binary picture are kept.
std::vector<uint8_t> bytesOf(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Callback for stb_image_write, with the output vector as context. It appends, so output handed
// over in several pieces would still come out whole.
void appendTo(void* context, void* data, int size)
{
    std::vector<uint8_t>* out = (std::vector<uint8_t>*)context;
    out->insert(out->end(), (uint8_t*)data, (uint8_t*)data + size);
}

// An 8-bit PNG of w x h pixels with n channels.
std::vector<uint8_t> png8(int w, int h, int n, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    // The stride w * n means rows without padding, so pixels must hold w * h * n bytes.
    EXPECT_TRUE(stbi_write_png_to_func(appendTo, &out, w, h, n, pixels.data(), w * n));
    return out;
}

// A 16-bit PNG of w x h levels.
std::vector<uint8_t> png16(int w, int h, const std::vector<uint16_t>& levels)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(greyPngEncode16(levels.data(), w, h, &out));
    return out;
}

// The PNG with an empty IDAT chunk before its first one.
std::vector<uint8_t> withEmptyDataChunk(std::vector<uint8_t> png)
{
    // A complete chunk: four bytes of length 0, the type, no data, then the CRC, which covers the
    // type.
    const uint8_t empty[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    // 25 is the whole IHDR chunk: 4 length, 4 type, 13 data and 4 CRC bytes.
    png.insert(png.begin() + 8 + 25, empty, empty + 12);  // after the signature and IHDR
    return png;
}

// The name given here, "matte", is the prefix that the refusal test expects on each message.
bool decode(const std::vector<uint8_t>& bytes, GreyPicture* picture, std::string* error)
{
    return greyPictureDecode(bytes.data(), bytes.size(), "matte", picture, error);
}

// The depth is the one expected after decoding, which can be lower than the file's own.
struct GoodCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t width, height, depth;
    std::vector<uint16_t> levels;
};

TEST(GreyPicture, ReadsEveryFormAndDepth)
{
    // The explicit length 6 is needed because the first level is a zero byte, which would
    // otherwise end the literal.
    const std::string p5_8 =
        std::string("P5\n# made by hand\n3 2\n255\n") + std::string("\x00\x10\x80\xff\x01\x02", 6);
    const std::string p5_16 = std::string("P5 2 1 65535\n") + std::string("\x12\x34\xff\xff", 4);
    // Levels are scaled to the full range of their depth: 1 of 15 becomes 1 * 255 / 15 = 17, and 1
    // of 1000 becomes 65.535, rounded to 66. A 16-bit picture whose levels are all multiples of
    // 257 comes back as 8-bit, so 0x0101 gives 1 and 257 * 3 gives 3.
    const GoodCase cases[] = {
        {"binary 8-bit", bytesOf(p5_8), 3, 2, 8, {0, 16, 128, 255, 1, 2}},
        {"binary 16-bit, big-endian", bytesOf(p5_16), 2, 1, 16, {0x1234, 0xffff}},
        {"16-bit holding 8-bit levels",
         bytesOf(std::string("P5 2 1 65535\n") + std::string("\x01\x01\xff\xff", 4)),
         2,
         1,
         8,
         {1, 255}},
        {"plain, with comments",
         bytesOf("P2 2 2 #c\n255\n0 9 #x\n 77 255\n"),
         2,
         2,
         8,
         {0, 9, 77, 255}},
        {"maximum 15 scaled to 255", bytesOf("P2 3 1 15 0 1 15"), 3, 1, 8, {0, 17, 255}},
        {"maximum 1000 scaled to 65535", bytesOf("P2 2 1 1000 0 1"), 2, 1, 16, {0, 66}},
        {"grey PNG", png8(2, 1, 1, {0, 200}), 2, 1, 8, {0, 200}},
        {"grey colour PNG, opaque alpha",
         png8(2, 1, 4, {5, 5, 5, 255, 9, 9, 9, 255}),
         2,
         1,
         8,
         {5, 9}},
        {"grey with alpha", png8(1, 1, 2, {42, 255}), 1, 1, 8, {42}},
        {"16-bit PNG",
         png16(3, 2, {0, 1, 65535, 300, 0x8000, 7}),
         3,
         2,
         16,
         {0, 1, 65535, 300, 0x8000, 7}},
        {"PNG with an empty first data chunk",
         withEmptyDataChunk(png8(2, 1, 1, {3, 4})),
         2,
         1,
         8,
         {3, 4}},
        {"16-bit PNG of 8-bit levels", png16(2, 1, {257 * 3, 257 * 255}), 2, 1, 8, {3, 255}},
    };
    for (const GoodCase& c : cases) {
        GreyPicture picture;
        std::string error;
        // ASSERT ends the whole test at the first refused picture, as there would be no levels to
        // compare.
        ASSERT_TRUE(decode(c.bytes, &picture, &error)) << c.what << ": " << error;
        EXPECT_EQ(picture.width, c.width) << c.what;
        EXPECT_EQ(picture.height, c.height) << c.what;
        EXPECT_EQ(picture.depth, c.depth) << c.what;
        EXPECT_EQ(picture.levels, c.levels) << c.what;
    }
}

// The message is a fragment that may stand anywhere in the error, not the full text.
struct BadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
};

TEST(GreyPicture, RefusesWithAMessage)
{
    std::vector<uint8_t> png = png8(4, 4, 1, std::vector<uint8_t>(16, 7));
    // A maximum above 255 takes two bytes a level, so "ab" after maximum 300 is 1 of 2 levels. The
    // pixel limit is separate from the side limit: 16384 x 16384 passes the latter but has
    // 268435456 pixels. Levels and pixels are counted from 0, with x first.
    const BadCase cases[] = {
        {"empty", {}, "matte: empty file"},
        {"another format", bytesOf("GIF89a"), "not a PGM or PNG picture"},
        {"colour PGM", bytesOf("P6 1 1 255 abc"), "not a PGM or PNG picture"},
        {"header cut", bytesOf("P5 3 2"), "header (width, height, maximum) is incomplete"},
        {"levels cut", bytesOf("P5 3 2 255\nabc"), "truncated: 3 of 6 levels"},
        {"16-bit levels cut", bytesOf("P5 2 1 300\nab"), "truncated: 1 of 2 levels"},
        {"plain levels cut", bytesOf("P2 2 1 255 7"), "truncated: 1 of 2 levels"},
        {"plain level above maximum", bytesOf("P2 2 1 10 7 11"),
         "level 1 is not a number from 0 to 10"},
        {"binary level above maximum", bytesOf("P5 1 1 10\n\x0b"),
         "level 0 is 11, above the PGM maximum 10"},
        {"maximum 0", bytesOf("P5 1 1 0\n\x00"), "PGM maximum 0 is not 1 to 65535"},
        {"zero width", bytesOf("P5 0 1 255\n"), "is 0 x 1"},
        {"too wide", bytesOf("P5 16385 1 255\n"), "is 16385 x 1"},
        {"too many pixels", bytesOf("P5 16384 16384 255\n"), "has at most 33554432 pixels"},
        {"huge number", bytesOf("P5 99999999999 1 255\n"), "header"},
        {"colour PNG", png8(1, 1, 3, {1, 2, 3}), "has colour (pixel 0, 0)"},
        {"transparent PNG", png8(2, 1, 2, {1, 255, 1, 0}), "has transparent pixels (pixel 1, 0)"},
        {"PNG cut", std::vector<uint8_t>(png.begin(), png.begin() + (long)png.size() / 2),
         "cannot be read as PNG"},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8),
         "not a readable PNG picture"},
    };
    for (const BadCase& c : cases) {
        GreyPicture picture;
        // A value other than 0, so that the width check below proves a failed decode resets the
        // picture.
        picture.width = 9;
        std::string error;
        EXPECT_FALSE(decode(c.bytes, &picture, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(error.rfind("matte: ", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(picture.width, 0) << c.what;
        EXPECT_TRUE(picture.levels.empty()) << c.what;
    }
}

TEST(GreyPicture, FileErrorsNameThePath)
{
    GreyPicture picture;
    std::string error;
    // The same error string serves all three calls, so the exact comparisons also show that old
    // text is replaced, not added to.
    EXPECT_FALSE(greyPictureRead("/nonexistent/matte.pgm", &picture, &error));
    EXPECT_EQ(error, "/nonexistent/matte.pgm: No such file or directory");
    // A directory fails differently from a missing file; only the start of the message is
    // compared.
    EXPECT_FALSE(greyPictureRead("/", &picture, &error));
    EXPECT_EQ(error.rfind("/: cannot be read", 0), 0u) << error;
    EXPECT_FALSE(greyPictureRead("/dev/null", &picture, &error));
    EXPECT_EQ(error, "/dev/null: empty file: not a picture");
}

// The built-in grids as installed, 16-bit PNGs, read back as their 8-bit grids.
TEST(GreyPicture, InstalledGridPicturesHoldTheGrids)
{
    for (const char* name : {"fly", "swap1", "swap2", "swirl2", "raster", "polar", "swirl1"}) {
        const std::string base = std::string(MATTE_PICTURE_DIR) + "/" + name;
        GreyPicture png, pgm;
        std::string error;
        ASSERT_TRUE(greyPictureRead((base + ".png").c_str(), &png, &error)) << error;
        ASSERT_TRUE(greyPictureRead((base + ".pgm").c_str(), &pgm, &error)) << error;
        EXPECT_EQ(png.width, 285) << name;
        EXPECT_EQ(png.height, 228) << name;
        // Depth 8 from a 16-bit file shows that the levels were reduced, which the comparison with
        // the PGM levels relies on.
        EXPECT_EQ(png.depth, 8) << name;
        EXPECT_EQ(png.levels, pgm.levels) << name;
    }
}

}  // namespace

/*
 * Checks the reader of matte pictures against PGM and PNG bytes built in memory, and then against
 * real files and streams. The helpers make each input: PGM as literal text, PNG through libpng or
 * the 16-bit encoder, and damaged ones by cutting or patching a good file. Tables of cases go
 * through the decoder, which must give either the exact size, depth and levels, or an error that
 * starts with the given name and an emptied picture. The path and stream readers are then held to
 * the same results. The tests share no state, so each can run alone.
 */
#include "matte/greyPicture.h"

#include "matte/greyPng.h"

#include <gtest/gtest.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Copies by the string's length, not up to a NUL, so binary levels of 0 survive. A char of 0xff
// becomes 255 whether char is signed or not.
std::vector<uint8_t> bytesOf(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// libpng hands over the file in pieces, in order. The I/O pointer is the vector that pngOf
// registered, so appending each piece builds the whole file.
void appendTo(png_structp png, png_bytep data, size_t size)
{
    std::vector<uint8_t>* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + size);
}

// A PNG written by libpng: w x h pixels of the colour type and depth, from rows
// of packed samples (16-bit ones big-endian), Adam7-interlaced if asked; a
// palette of RGB triples, and tRNS bytes, where given.
std::vector<uint8_t> pngOf(int w, int h, int depth, int colourType,
                           const std::vector<std::vector<uint8_t>>& rows, bool interlaced = false,
                           const std::vector<uint8_t>& palette = {},
                           const std::vector<uint8_t>& trns = {})
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point. The test is then marked as failed and
    // the caller gets an empty vector, not half a picture.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test picture";
        return {};
    }
    png_set_write_fn(png, &out, appendTo, nullptr);
    // The header comes before the palette and the transparency, because libpng interprets both by
    // the colour type set here.
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, (png_const_colorp)palette.data(), (int)palette.size() / 3);
    // For a grey picture libpng writes the key colour, not the byte array, so the first tRNS byte
    // is also given as the grey key: {9} makes level 9 transparent.
    if (!trns.empty()) {
        png_color_16 key = {};
        key.gray = trns[0];
        png_set_tRNS(png, info, trns.data(), (int)trns.size(), &key);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    // Only pointers are collected, so the rows must stay alive until the image is written. The
    // cast is there because libpng's row type is not const.
    for (const std::vector<uint8_t>& row : rows)
        pointers.push_back((png_bytep)row.data());
    // This call runs the Adam7 passes itself if the header asks for them, so the rows are given
    // whole either way.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit PNG of w x h pixels with n channels (grey, grey and alpha, RGB, RGBA).
std::vector<uint8_t> png8(int w, int h, int n, const std::vector<uint8_t>& pixels,
                          bool interlaced = false)
{
    // Indexed by the number of channels, 1 to 4. Entry 0 only fills the place of a count that does
    // not occur.
    static const int types[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                 PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    std::vector<std::vector<uint8_t>> rows;
    // Row y takes the bytes from y * w * n up to (y + 1) * w * n, so pixels must hold at least w *
    // h * n bytes. In an 8 x 8 RGB picture, row 6 starts at byte 144.
    for (int y = 0; y < h; ++y)
        rows.emplace_back(pixels.begin() + y * w * n, pixels.begin() + (y + 1) * w * n);
    return pngOf(w, h, 8, types[n], rows, interlaced);
}

// A PNG header alone (signature and IHDR) of that size: grey, 8 bits.
std::vector<uint8_t> pngHeader(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> png = png8(1, 1, 1, {0});
    const uint8_t size[8] = {(uint8_t)(w >> 24), (uint8_t)(w >> 16), (uint8_t)(w >> 8), (uint8_t)w,
                             (uint8_t)(h >> 24), (uint8_t)(h >> 16), (uint8_t)(h >> 8), (uint8_t)h};
    // Width and height are big-endian and start at byte 16, after the signature (8), the chunk
    // length (4) and its type (4). The chunk's checksum stays that of the 1 x 1 picture, and the
    // cases still expect the message about the size.
    std::copy(size, size + 8, png.begin() + 16);
    // 33 bytes are the signature (8) and the IHDR chunk (4 length, 4 type, 13 data, 4 checksum).
    png.resize(33);
    return png;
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
    // A chunk without data is 12 bytes: a length of 0, the type, and a checksum that covers the
    // type alone.
    const uint8_t empty[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    png.insert(png.begin() + 8 + 25, empty, empty + 12);  // after the signature and IHDR
    return png;
}

bool decode(const std::vector<uint8_t>& bytes, GreyPicture* picture, std::string* error)
{
    // The name given here is the prefix of the messages, which RefusesWithAMessage checks as
    // "matte: ".
    return greyPictureDecode(bytes.data(), bytes.size(), "matte", picture, error);
}

// An input and the picture it must give, levels row by row. The depth is the decoded one and can
// be lower than the file's: 16-bit levels that are all multiples of 257 come back as 8-bit.
struct GoodCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t width, height, depth;
    std::vector<uint16_t> levels;
};

TEST(GreyPicture, ReadsEveryFormAndDepth)
{
    // The first level is a NUL byte, which would end a plain literal, so the length of 6 is passed
    // explicitly.
    const std::string p5_8 =
        std::string("P5\n# made by hand\n3 2\n255\n") + std::string("\x00\x10\x80\xff\x01\x02", 6);
    const std::string p5_16 = std::string("P5 2 1 65535\n") + std::string("\x12\x34\xff\xff", 4);
    // Scaled levels are rounded: 1 of 15 gives 255 / 15 = 17, and 1 of 1000 gives 65.535, so 66.
    // Packed samples start at the high bits: 0x1f holds 1 and 15, which become 17 and 255, and
    // 0xa0 starts with the bits 1, 0, 1.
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
        {"4-bit grey, scaled to 8",
         pngOf(4, 1, 4, PNG_COLOR_TYPE_GRAY, {{0x1f, 0xa5}}),
         4,
         1,
         8,
         {17, 255, 170, 85}},
        {"1-bit grey", pngOf(3, 1, 1, PNG_COLOR_TYPE_GRAY, {{0xa0}}), 3, 1, 8, {255, 0, 255}},
        {"palette of greys",
         pngOf(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{1, 0}}, false, {0, 0, 0, 77, 77, 77}),
         2,
         1,
         8,
         {77, 0}},
        {"transparent key that no pixel has",
         pngOf(2, 1, 8, PNG_COLOR_TYPE_GRAY, {{3, 4}}, false, {}, {9}),
         2,
         1,
         8,
         {3, 4}},
        {"interlaced grey",
         png8(5, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, true),
         5,
         3,
         8,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const GoodCase& c : cases) {
        GreyPicture picture;
        std::string error;
        // A failed decode ends the test here, as the comparisons below mean nothing without a
        // picture.
        ASSERT_TRUE(decode(c.bytes, &picture, &error)) << c.what << ": " << error;
        EXPECT_EQ(picture.width, c.width) << c.what;
        EXPECT_EQ(picture.height, c.height) << c.what;
        EXPECT_EQ(picture.depth, c.depth) << c.what;
        EXPECT_EQ(picture.levels, c.levels) << c.what;
    }
}

// The message is only a part of the expected error, so a case names just the words or numbers that
// tell its cause.
struct BadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
};

TEST(GreyPicture, RefusesWithAMessage)
{
    std::vector<uint8_t> png = png8(4, 4, 1, std::vector<uint8_t>(16, 7));
    // 16-bit levels that do not compress: a cut through the data stops among the rows.
    std::vector<uint16_t> random(64 * 64);
    // A fixed seed and wrapping unsigned arithmetic give the same levels on every run. The first
    // is 1103527590 >> 16 = 16838.
    uint32_t seed = 1;
    for (uint16_t& level : random)
        level = (uint16_t)((seed = seed * 1103515245u + 12345u) >> 16);
    const std::vector<uint8_t> noisy = png16(64, 64, random);
    std::vector<uint8_t> damaged = png;
    // IEND is 12 bytes long, so one byte further back is the last checksum byte of the chunk
    // before it.
    damaged[damaged.size() - 12 - 1] ^= 1;  // the IDAT chunk's CRC, before IEND
    std::vector<uint8_t> pixels(8 * 8 * 3, 40);
    // Changes the blue of the pixel at x 5, y 6, byte (6 * 8 + 5) * 3 + 2 = 161, so that 40, 40,
    // 41 is no longer grey. Adam7 stores this pixel in its sixth pass, at column 2 of row 3 there,
    // yet the message must give its place in the full picture.
    pixels[(6 * 8 + 5) * 3 + 2] = 41;
    const std::vector<uint8_t> interlacedColour = png8(8, 8, 3, pixels, true);
    // The counts in the messages are levels, not bytes: a maximum of 300 needs two bytes a level,
    // so "ab" is 1 of 2. A side of 16384 is allowed, but 16384 x 16384 is 268435456 pixels, above
    // the limit of 33554432.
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
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8),
         "truncated: cut short before its first row"},
        {"PNG header only (33 bytes)", std::vector<uint8_t>(png.begin(), png.begin() + 33),
         "truncated: cut short before its first row"},
        {"PNG cut in the next chunk (40 bytes)",
         std::vector<uint8_t>(png.begin(), png.begin() + 40),
         "truncated: cut short before its first row"},
        {"PNG cut among its rows", std::vector<uint8_t>(noisy.begin(), noisy.begin() + 3000),
         "truncated: cut short after "},
        {"PNG with a damaged chunk", damaged, "not a readable PNG picture (IDAT: CRC error)"},
        {"PNG too wide", pngHeader(16385, 1), "is 16385 x 1: a matte picture is 1 to 16384"},
        {"PNG of no width", pngHeader(0, 1), "is 0 x 1: a matte picture is 1 to 16384"},
        {"PNG of too many pixels", pngHeader(16384, 16384), "has at most 33554432 pixels"},
        {"palette in colour", pngOf(1, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0}}, false, {255, 0, 0}),
         "has colour (pixel 0, 0)"},
        {"transparent key in use", pngOf(2, 1, 8, PNG_COLOR_TYPE_GRAY, {{3, 9}}, false, {}, {9}),
         "has transparent pixels (pixel 1, 0)"},
        {"interlaced, a colour pixel where it stands", interlacedColour, "has colour (pixel 5, 6)"},
    };
    for (const BadCase& c : cases) {
        GreyPicture picture;
        // A width other than 0 going in shows that a refusal resets the caller's picture and does
        // not just leave it alone.
        picture.width = 9;
        std::string error;
        EXPECT_FALSE(decode(c.bytes, &picture, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(error.rfind("matte: ", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(picture.width, 0) << c.what;
        EXPECT_TRUE(picture.levels.empty()) << c.what;
    }
}

// Only regular files are read, and none larger than a picture can be: anything
// else is refused at once, without waiting for a writer or reading a device.
TEST(GreyPicture, ReadsRegularFilesOnlyAndNamesThePath)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::string dir = testing::TempDir() + "grey_picture_" + std::to_string(getpid());
    ASSERT_EQ(0, system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()));
    const std::string fifo = dir + "/fifo.png", big = dir + "/big.pgm";
    // Nothing ever writes to this pipe, so a reader that opened it in the ordinary blocking way
    // would hang the test.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    FILE* f = fopen(big.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    // The header is within the limits, 16384 x 2048 being exactly 33554432 pixels, so it is the
    // file's length that must cause the refusal. At two bytes a level the picture needs 67108864
    // bytes, far below the 314572800 set here.
    fputs("P5 16384 2048 65535\n", f);
    fclose(f);
    ASSERT_EQ(0, truncate(big.c_str(), (off_t)300 << 20));  // sparse: nothing to read
    const struct {
        std::string path, error;
    } cases[] = {
        {"/nonexistent/matte.pgm", "/nonexistent/matte.pgm: No such file or directory"},
        {"/", "/: is a folder, not a picture file"},
        {fifo, fifo + ": is a named pipe, not a picture file"},
        {"/dev/zero", "/dev/zero: is a device, not a picture file"},
        {big, big + ": too large for a matte picture (314572800 bytes)"},
    };
    for (const auto& c : cases) {
        GreyPicture picture;
        std::string error;
        EXPECT_FALSE(greyPictureRead(c.path.c_str(), &picture, &error)) << c.path;
        // The whole message is compared, so the path must stand in front exactly as it was passed.
        EXPECT_EQ(c.error, error);
    }
    system(("rm -rf " + dir).c_str());
}

// From a stream, a PNG is decoded as it is read: the same picture or message as
// from memory.
TEST(GreyPicture, StreamsReadAsMemory)
{
    std::vector<uint16_t> levels(300 * 7);
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = (uint16_t)(i * 31);
    const std::vector<uint8_t> png = png16(300, 7, levels);
    // The whole file, a half, and 20 bytes, which end inside the header chunk just after the
    // width.
    for (size_t size : {png.size(), png.size() / 2, (size_t)20}) {
        GreyPicture fromMemory, fromStream;
        std::string memoryError, streamError;
        const bool ok = greyPictureDecode(png.data(), size, "matte", &fromMemory, &memoryError);
        FILE* f = fmemopen((void*)png.data(), size, "rb");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(ok, greyPictureReadStream(f, "matte", &fromStream, &streamError)) << size;
        // The test closes the stream itself, so greyPictureReadStream must leave it open.
        fclose(f);
        EXPECT_EQ(memoryError, streamError) << size;
        EXPECT_EQ(fromMemory.levels, fromStream.levels) << size;
        // Only the full length may succeed. Without this check, two readers that both failed on
        // every length would pass as equal.
        EXPECT_EQ(ok, size == png.size()) << memoryError;
    }
}

// The built-in grids as installed, 16-bit PNGs, read back as their 8-bit grids.
TEST(GreyPicture, InstalledGridPicturesHoldTheGrids)
{
    for (const char* name : {"fly", "swap1", "swap2", "swirl2", "raster", "polar", "swirl1"}) {
        // The folder must hold each grid twice, as .png and as .pgm, since one is checked against
        // the other.
        const std::string base = std::string(MATTE_PICTURE_DIR) + "/" + name;
        GreyPicture png, pgm;
        std::string error;
        ASSERT_TRUE(greyPictureRead((base + ".png").c_str(), &png, &error)) << error;
        ASSERT_TRUE(greyPictureRead((base + ".pgm").c_str(), &pgm, &error)) << error;
        EXPECT_EQ(png.width, 285) << name;
        EXPECT_EQ(png.height, 228) << name;
        // A depth of 8 shows that the 16-bit file holds nothing but widened 8-bit levels, which is
        // what lets the two lists of levels be compared directly.
        EXPECT_EQ(png.depth, 8) << name;
        EXPECT_EQ(png.levels, pgm.levels) << name;
    }
}

}  // namespace

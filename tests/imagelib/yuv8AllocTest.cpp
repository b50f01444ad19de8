#include <gtest/gtest.h>

#include "imagelib/yuv8Alloc.h"
#include "tests/support/TestPicture.h"

TEST(Yuv8ImageSize, LumaPlusChromaRoundedToGroups)
{
    struct Case {
        int32_t w, h, size;
    } cases[] = {
        {720, 288, 414720}, {3, 3, 25}, {0, 288, 0}, {10, 2, 52}, {24, 1, 56}, {1, 1, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(yuv8ImageSize(c.w, c.h), c.size) << c.w << "x" << c.h;
}

TEST(Yuv8AllocImage, GivesABlockOrNullForImpossibleSizes)
{
    uint8_t* p = yuv8AllocImage(720, 288);
    ASSERT_NE(p, nullptr);
    p[414719] = 1;  // the last byte belongs to the block
    free(p);
    EXPECT_EQ(yuv8AllocImage(-1, 10), nullptr);
    EXPECT_EQ(yuv8AllocImage(70000, 70000), nullptr);  // would wrap the 32-bit size
}

TEST(Yuv8RegionInit, FillsEdgesAndMargins)
{
    FieldImage f = {nullptr, 720, 288, 8, 4, 704, 280};
    ImageRegion r;
    yuv8RegionInit(&r, &f);
    const int32_t expected[12] = {8, 4, 704, 280, 712, 284, 8, 8, 4, 4, 16, 8};
    const int32_t got[12] = {r.x0,   r.y0,    r.w,   r.h,      r.x1,      r.y1,
                             r.left, r.right, r.top, r.bottom, r.hmargin, r.vmargin};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(got[i], expected[i]) << "value " << i;

    ImageView v;
    uint8_t pixel;
    f.pixels = &pixel;
    yuv8ViewInit(&v, &f);
    EXPECT_EQ(v.pixels, &pixel);
    EXPECT_EQ(v.width, 720);
    EXPECT_EQ(v.height, 288);
}

// Puts back a random work picture into a field of another content and checks every
// byte: luma inside the rectangle, chroma of every pair holding a rectangle column
// clipX + 2i, and nothing else.
static void checkPutBack(int32_t w, int32_t h, int16_t cx, int16_t cy, int16_t cw, int16_t ch)
{
    TestPicture work = makePicture(w, h, 1);
    TestPicture field = makePicture(w, h, 2);
    const TestPicture before = field;
    FieldImage f = makeField(&field, cx, cy, cw, ch);
    ImageView source = work.view();
    yuv8PutBack(&source, &f);

    std::vector<bool> expectWork(field.bytes.size(), false);
    for (int32_t y = cy; y < cy + ch; ++y) {
        for (int32_t x = cx; x < cx + cw; ++x)
            expectWork[y * w + x] = true;
        for (int32_t x = cx; x < cx + cw; x += 2) {
            size_t c = (size_t)(w * h + yuv8ChromaOffset(y * w + x));
            expectWork[c] = expectWork[c + 8] = true;
        }
    }
    for (size_t i = 0; i < field.bytes.size(); ++i)
        ASSERT_EQ(field.bytes[i], expectWork[i] ? work.bytes[i] : before.bytes[i])
            << w << "x" << h << " clip " << cx << "," << cy << " " << cw << "x" << ch << " byte "
            << i;
}

TEST(Yuv8PutBack, CopiesTheClipRectangleAndItsPairs)
{
    struct Case {
        int32_t w, h;
        int16_t cx, cy, cw, ch;
    } cases[] = {
        {720, 8, 8, 1, 704, 6},  // the usual inset rectangle
        {32, 4, 3, 1, 5, 2},     // odd clip x: pairs 2-3, 4-5, 6-7, the left one half outside
        {32, 4, 4, 0, 5, 4},     // odd width: the last pair's right pixel is outside
        {10, 3, 1, 0, 8, 3},     // width 10: groups run across lines
        {24, 2, 0, 0, 24, 2},    // whole field, width not a multiple of 16
        {32, 4, 4, 1, 0, 2},     // empty rectangle
        {32, 4, 4, 1, 6, 0},
    };
    for (const Case& c : cases)
        checkPutBack(c.w, c.h, c.cx, c.cy, c.cw, c.ch);
}

TEST(Yuv8PutBack, EmptyRectangleTouchesNothing)
{
    TestPicture work = makePicture(16, 2, 1);
    TestPicture field = makePicture(16, 2, 2);
    const std::vector<uint8_t> before = field.bytes;
    ImageView source = work.view();
    for (int16_t cw : {0, -4}) {
        FieldImage f = makeField(&field, 2, 0, cw, 2);
        yuv8PutBack(&source, &f);
    }
    EXPECT_EQ(field.bytes, before);
}

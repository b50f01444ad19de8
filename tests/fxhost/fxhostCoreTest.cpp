#include <gtest/gtest.h>
#include <stdio.h>

#include "fxhost/fields.h"
#include "fxhost/timeline.h"
#include "fxhost/y4m.h"
#include "imagelib/yuv8fastcopyline.h"

TEST(Y4mHeader, AcceptsInterlaced422)
{
    Y4mInfo info;
    std::string error;
    ASSERT_TRUE(
        y4mParseHeader("YUV4MPEG2 W720 H576 F25:1 Ib A16:15 C422 XYSCSS=422", &info, &error))
        << error;
    EXPECT_EQ(info.width, 720);
    EXPECT_EQ(info.height, 576);
    EXPECT_EQ(info.rateNum, 25);
    EXPECT_EQ(info.aspectNum, 16);
    EXPECT_EQ(info.order, FIELD_ORDER_BOTTOM_FIRST);
}

TEST(Y4mHeader, RefusesWhatItCannotRender)
{
    struct Case {
        const char* line;
        const char* says;
    } cases[] = {
        {"YUV4MPEG W8 H8 It C422", "signature"},
        {"YUV4MPEG2 W8 It C422", "width or height"},
        {"YUV4MPEG2 W8 H8 It", "420jpeg"},
        {"YUV4MPEG2 W8 H8 It C420mpeg2", "420mpeg2"},
        {"YUV4MPEG2 W8 H8 Ip C422", "progressive"},
        {"YUV4MPEG2 W8 H8 C422", "unknown"},
        {"YUV4MPEG2 W8 H7 It C422", "even height"},
        {"YUV4MPEG2 W9 H8 It C422", "even width"},
        {"YUV4MPEG2 W8 H8 F25:0 It C422", "frame rate"},
        {"YUV4MPEG2 Wx H8 It C422", "bad width"},
        {"YUV4MPEG2 W8 H8 It C422 Q1", "unknown header field"},
    };
    for (const Case& c : cases) {
        Y4mInfo info;
        std::string error;
        EXPECT_FALSE(y4mParseHeader(c.line, &info, &error)) << c.line;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " said: " << error;
    }
}

static std::string writeClip(const std::string& content)
{
    char name[] = "/tmp/fxhost-test-XXXXXX";
    int fd = mkstemp(name);
    FILE* f = fdopen(fd, "wb");
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    return name;
}

TEST(Y4mFile, RoundTripAndRefusals)
{
    Y4mInfo info;
    info.width = 4;
    info.height = 2;
    info.order = FIELD_ORDER_BOTTOM_FIRST;
    std::vector<uint8_t> frame(y4mFrameBytes(&info));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (uint8_t)(i * 7);
    char name[] = "/tmp/fxhost-test-XXXXXX";
    FILE* f = fdopen(mkstemp(name), "wb");
    ASSERT_TRUE(y4mWriteHeader(f, &info));
    ASSERT_TRUE(y4mWriteFrame(f, &info, frame.data()));
    ASSERT_TRUE(y4mWriteFrame(f, &info, frame.data()));
    fclose(f);

    Y4mReader r;
    std::string error;
    ASSERT_TRUE(y4mOpen(&r, name, &error)) << error;
    EXPECT_EQ(r.info.order, FIELD_ORDER_BOTTOM_FIRST);
    std::vector<uint8_t> got;
    EXPECT_EQ(y4mReadFrame(&r, &got, &error), 1);
    EXPECT_EQ(got, frame);
    EXPECT_EQ(y4mReadFrame(&r, &got, &error), 1);
    EXPECT_EQ(y4mReadFrame(&r, &got, &error), 0);
    y4mClose(&r);
    remove(name);

    const std::string header = "YUV4MPEG2 W4 H2 It C422\n";
    struct Case {
        std::string content;
        const char* says;
    } cases[] = {
        {header + "FRAME\n" + std::string(10, 'x'), "frame 0: cut short (10 of 16 bytes)"},
        {header + "FRAME\n" + std::string(16, 'x') + "FRAMX\n", "frame 1: expected a FRAME line"},
        {"", "empty file"},
        {"YUV4MPEG2 W4 H2 It C422", "cut"},
        {"YUV4MPEG2 W4 H2 It C420jpeg\n", "ffmpeg -i"},
        {"YUV4MPEG2 W4 H3 It C422\n", "ffmpeg -i"},
    };
    for (const Case& c : cases) {
        const std::string path = writeClip(c.content);
        Y4mReader rr;
        std::string e;
        if (y4mOpen(&rr, path, &e)) {
            while (y4mReadFrame(&rr, &got, &e) > 0) {
            }
            y4mClose(&rr);
        }
        EXPECT_NE(e.find(c.says), std::string::npos) << "said: " << e;
        remove(path.c_str());
    }
}

TEST(Fields, SplitAndWeaveBothOrders)
{
    EXPECT_EQ(fieldAtSlot(FIELD_ORDER_TOP_FIRST, 0), FIELD_TOP);
    EXPECT_EQ(fieldAtSlot(FIELD_ORDER_TOP_FIRST, 1), FIELD_BOTTOM);
    EXPECT_EQ(fieldAtSlot(FIELD_ORDER_BOTTOM_FIRST, 0), FIELD_BOTTOM);
    EXPECT_EQ(fieldAtSlot(FIELD_ORDER_BOTTOM_FIRST, 1), FIELD_TOP);

    Y4mInfo info;
    info.width = 24;  // not a multiple of 16: chroma groups span field lines
    info.height = 6;
    std::vector<uint8_t> frame(y4mFrameBytes(&info));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (uint8_t)(i * 13 + 5);
    const int32_t fh = 3;
    std::vector<uint8_t> top((size_t)yuv8ImageSize(24, fh)), bottom(top.size());
    frameToField(&info, frame.data(), FIELD_TOP, top.data());
    frameToField(&info, frame.data(), FIELD_BOTTOM, bottom.data());

    // Bottom field line 1 is frame line 3; pixel 5 there has chroma sample 2.
    ImageView v = {bottom.data(), 24, fh};
    Yuv8Pixel px;
    yuv8GetPixel(&v, 1 * 24 + 5, &px);
    const size_t w = 24, h = 6;
    EXPECT_EQ(px.y, frame[3 * w + 5]);
    EXPECT_EQ(px.cb, frame[w * h + 3 * (w / 2) + 2]);
    EXPECT_EQ(px.cr, frame[w * h + (w / 2) * h + 3 * (w / 2) + 2]);

    std::vector<uint8_t> woven(frame.size(), 0);
    fieldToFrame(&info, top.data(), FIELD_TOP, woven.data());
    fieldToFrame(&info, bottom.data(), FIELD_BOTTOM, woven.data());
    EXPECT_EQ(woven, frame);
}

TEST(Timeline, DurationAndOffsetInSecondsOrFrames)
{
    struct Case {
        const char* text;
        int32_t num, den;
        bool ok;
        int64_t frames;
    } cases[] = {
        {"1", 25, 1, true, 25},       {"1.5", 25, 1, true, 38}, {"12f", 25, 1, true, 12},
        {"1", 30000, 1001, true, 30}, {"0", 25, 1, true, 0},    {"-1", 25, 1, false, 0},
        {"x", 25, 1, false, 0},       {"f", 25, 1, false, 0},   {"3g", 25, 1, false, 0},
    };
    for (const Case& c : cases) {
        int64_t frames = -1;
        EXPECT_EQ(parseFrameCount(c.text, c.num, c.den, &frames), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(frames, c.frames) << c.text;
        }
    }
    Timeline plan;
    std::string error;
    ASSERT_TRUE(planTimeline("", "", 25, 1, &plan, &error));
    EXPECT_EQ(plan.duration, 25);
    EXPECT_EQ(plan.offset, -1);  // ends where the first clip ends
    ASSERT_TRUE(planTimeline("10f", "2", 25, 1, &plan, &error));
    EXPECT_EQ(plan.duration, 10);
    EXPECT_EQ(plan.offset, 50);
    EXPECT_FALSE(planTimeline("0f", "", 25, 1, &plan, &error));
    EXPECT_NE(error.find("at least one frame"), std::string::npos);
}

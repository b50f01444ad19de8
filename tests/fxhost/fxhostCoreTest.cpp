/*
 * Tests the parts of fxhost that need no plug-in loaded: reading and writing YUV4MPEG2 clips,
 * splitting frames into fields, planning and feeding transitions and effects, replacing output
 * files, and drawing stills. The tests share no state, only small helpers that write a clip to a
 * temporary file, turn option text into plans, or build pictures whose pixels can be recognised.
 * Many are tables of cases in which a null `says` means success and other text is a fragment the
 * error must contain, so a reworded message can fail a test. Temporary files are made under /tmp
 * and removed by the test that made them.
 */
#include <dirent.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "fxhost/job/job.h"
#include "fxhost/job/suggest.h"
#include "fxhost/job/timeline.h"
#include "fxhost/plugin/elfcheck.h"
#include "fxhost/render/fields.h"
#include "fxhost/render/framefeed.h"
#include "fxhost/render/outputframe.h"
#include "fxhost/render/progress.h"
#include "fxhost/render/renderplan.h"
#include "fxhost/stills/label.h"
#include "fxhost/stills/picture.h"
#include "fxhost/y4m/output.h"
#include "fxhost/y4m/shape.h"
#include "fxhost/y4m/y4m.h"
#include "imagelib/rgbyuvtab.h"
#include "imagelib/yuv8fastcopyline.h"

// The header's fields end up in separate members: F25:1 as a rate of 25 over 1, A16:15 as the
// pixel aspect, and the b of Ib as bottom field first.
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

// Each line has one thing wrong, and the message has to name that very thing, so a header refused
// for some other reason fails the test too.
TEST(Y4mHeader, RefusesWhatItCannotRender)
{
    // `says` is matched as a fragment. The byte in the control character case counts from 1:
    // "YUV4MPEG2 W8 H8 It C422" is 23 characters long, so the \r after it is byte 24. Such
    // characters must be told in escaped form, as the \x01 row shows.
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
        {"YUV4MPEG2 W8 H8 It C422\r", "control character (\\r at byte 24)"},
        {"YUV4MPEG2 W8 H8 It\x01 C422", "'YUV4MPEG2 W8 H8 It\\x01 C422'"},
        // A field given twice is not settled by the last one.
        {"YUV4MPEG2 W8 H8 It C420jpeg C422", "given twice: 'C420jpeg' and 'C422'"},
        {"YUV4MPEG2 W8 H8 Ip It C422", "given twice: 'Ip' and 'It'"},
        {"YUV4MPEG2 W8 H8 F25:1 It F50:1 C422", "given twice: 'F25:1' and 'F50:1'"},
        {"YUV4MPEG2 W8 H8 A1:1 It A2:1 C422", "given twice: 'A1:1' and 'A2:1'"},
        {"YUV4MPEG2 W8 W8 H8 It C422", "given twice: 'W8' and 'W8'"},
        {"YUV4MPEG2 W8 H8 It C422 XCOLORRANGE=FULL XCOLORRANGE=LIMITED", "given twice"},
        {"YUV4MPEG2 W8 H8 It C422 XCOLORRANGE=PC", "bad colour range"},
    };
    for (const Case& c : cases) {
        // A fresh info and error for each line, so that no message left by an earlier case can
        // satisfy the search.
        Y4mInfo info;
        std::string error;
        EXPECT_FALSE(y4mParseHeader(c.line, &info, &error)) << c.line;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " said: " << error;
    }
}

// Writes the content, byte for byte, to a new file under /tmp and returns its path. The caller
// removes the file. `mkstemp` fills in the X's of `name` in place, so the array must be writable
// and not a string constant.
static std::string writeClip(const std::string& content)
{
    char name[] = "/tmp/fxhost-test-XXXXXX";
    int fd = mkstemp(name);
    FILE* f = fdopen(fd, "wb");
    fwrite(content.data(), 1, content.size(), f);
    // Closes the descriptor from `mkstemp` as well, since `fdopen` handed it to the stream.
    fclose(f);
    return name;
}

// First a clip written by the writer and read back by the reader, then damaged clips, which must
// fail with the number of the frame at fault.
TEST(Y4mFile, RoundTripAndRefusals)
{
    Y4mInfo info;
    info.width = 4;
    info.height = 2;
    info.order = FIELD_ORDER_BOTTOM_FIRST;
    // A 4x2 frame in 4:2:2 takes 16 bytes: 8 of luma, then 2 by 2 of each chroma plane.
    std::vector<uint8_t> frame(y4mFrameBytes(&info));
    // The 16 values run from 0 to 105 in steps of 7 without repeating, so a byte out of place
    // shows.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (uint8_t)(i * 7);
    char name[] = "/tmp/fxhost-test-XXXXXX";
    FILE* f = fdopen(mkstemp(name), "wb");
    ASSERT_TRUE(y4mWriteHeader(f, &info));
    ASSERT_TRUE(y4mWriteFrame(f, &info, frame.data()));
    // The second copy shows that the first read stopped exactly at the end of its frame; otherwise
    // the next FRAME line would not be found.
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
    // 1 is a frame read, 0 the clean end of the clip; a failure is -1.
    EXPECT_EQ(y4mReadFrame(&r, &got, &error), 0);
    y4mClose(&r);
    remove(name);

    // The same 4x2 shape as above, so a whole frame is 16 bytes here too, which is where "10 of 16
    // bytes" comes from.
    const std::string header = "YUV4MPEG2 W4 H2 It C422\n";
    struct Case {
        std::string content;
        const char* says;
    } cases[] = {
        {header + "FRAME\n" + std::string(10, 'x'), "frame 0: cut short (10 of 16 bytes)"},
        {header + "FRAME\n" + std::string(16, 'x') + "FRAMX\n", "frame 1: expected a FRAME line"},
        // A frame interlaced otherwise than the clip is refused, not dropped.
        {header + "FRAME It\n" + std::string(16, 'x') + "FRAME Ip\n" + std::string(16, 'x'),
         "frame 1: its FRAME line says 'Ip', but the clip is top field first (It)"},
        {header + "FRAME Ib\n" + std::string(16, 'x'), "frame 0: its FRAME line says 'Ib'"},
        {header + "FRAME Xa Itpp\n" + std::string(16, 'x'), "frame 0: its FRAME line says 'Itpp'"},
        {"", "empty file"},
        {"YUV4MPEG2 W4 H2 It C422", "cut"},
        {"YUV4MPEG2 W4 H2 It C420jpeg\n", "ffmpeg -i"},
        {"YUV4MPEG2 W4 H3 It C422\n", "ffmpeg -i"},
    };
    // A case may fail in the opening or in a later read; both write to `e`, so one check serves
    // for both.
    for (const Case& c : cases) {
        const std::string path = writeClip(c.content);
        Y4mReader rr;
        std::string e;
        if (y4mOpen(&rr, path, &e)) {
            // Reads on through the good frames until the end or a failure. The "FRAMX" case, for
            // example, delivers frame 0 first and fails on frame 1.
            while (y4mReadFrame(&rr, &got, &e) > 0) {
            }
            y4mClose(&rr);
        }
        EXPECT_NE(e.find(c.says), std::string::npos) << "said: " << e;
        remove(path.c_str());
    }
}

// Splits a frame into its two fields, checks one pixel against the frame by hand, then weaves the
// fields and expects the original frame back.
TEST(Fields, SplitAndWeaveBothOrders)
{
    Y4mInfo info;
    info.width = 24;  // not a multiple of 16: chroma groups span field lines
    info.height = 6;
    std::vector<uint8_t> frame(y4mFrameBytes(&info));
    // 13 is odd, so 256 bytes in a row all differ before the pattern repeats; the frame has 288.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (uint8_t)(i * 13 + 5);
    const int32_t fh = 3;
    std::vector<uint8_t> top((size_t)yuv8ImageSize(24, fh)), bottom(top.size());
    frameToField(&info, frame.data(), FIELD_TOP, top.data());
    frameToField(&info, frame.data(), FIELD_BOTTOM, bottom.data());

    // Bottom field line 1 is frame line 3; pixel 5 there has chroma sample 2.
    ImageView v = {bottom.data(), 24, fh};
    Yuv8Pixel px;
    // The pixel is named by its index in the field, counted along the lines: 1 * 24 + 5 = 29.
    yuv8GetPixel(&v, 1 * 24 + 5, &px);
    const size_t w = 24, h = 6;
    // In the frame, luma lies at 3 * 24 + 5 = 77. The chroma planes are 12 wide and as high as the
    // picture, so Cb lies at 144 + 3 * 12 + 2 = 182 and Cr, one plane of 72 further, at 254.
    EXPECT_EQ(px.y, frame[3 * w + 5]);
    EXPECT_EQ(px.cb, frame[w * h + 3 * (w / 2) + 2]);
    EXPECT_EQ(px.cr, frame[w * h + (w / 2) * h + 3 * (w / 2) + 2]);

    // Starts blank, and each call fills the lines of one field. Only the two together can equal
    // the frame, so a field put on the other's lines fails.
    std::vector<uint8_t> woven(frame.size(), 0);
    fieldToFrame(&info, top.data(), FIELD_TOP, woven.data());
    fieldToFrame(&info, bottom.data(), FIELD_BOTTOM, woven.data());
    EXPECT_EQ(woven, frame);
}

// --duration and --offset as the command line gives them ("" not given), parsed
// once and planned at the clip's rate.
static TimeOption timeGiven(const std::string& text)
{
    // Left as constructed for an empty text, which is how the planners see an option that was not
    // given.
    TimeOption option;
    if (!text.empty()) {
        // Only the spelling is checked here. "0f" parses well, and it is the planner that later
        // refuses it as a duration.
        EXPECT_TRUE(timeOptionParse(text, &option)) << text;
    }
    return option;
}

// Parses both options and plans the transition at rateNum / rateDen frames a second. The clips'
// lengths play no part yet; `timelineFit` brings them in.
static bool planTimelineFrom(const std::string& duration, const std::string& offset,
                             int32_t rateNum, int32_t rateDen, Timeline* plan, std::string* error)
{
    const TimeOption d = timeGiven(duration), o = timeGiven(offset);
    return planTimeline(&d, &o, rateNum, rateDen, plan, error);
}

// The same for an effect, except that the clip's length, or -1 for a stream, goes in at once, so a
// span that does not fit is refused here.
static bool planEffectFrom(const std::string& duration, const std::string& offset, int32_t rateNum,
                           int32_t rateDen, int64_t clipFrames, const std::string& name,
                           EffectSpan* span, std::string* error)
{
    const TimeOption d = timeGiven(duration), o = timeGiven(offset);
    return planEffect(&d, &o, rateNum, rateDen, clipFrames, name, span, error);
}

// The texts a time may be given as, their conversion to frames, and then the defaults and limits
// that `planTimeline` puts on top.
TEST(Timeline, DurationAndOffsetInSecondsOrFrames)
{
    // Seconds are multiplied by the rate and rounded to the nearest frame, halves upwards: 1.5 s
    // at 25 is 37.5, so 38; 1 s at 30000/1001 is 29.97, so 30; 01:02:03.04 is 3723.04 s, so 93076.
    // The limit is 1073741823 frames, because at two fields a frame the next count would need
    // field number 2147483648. 42949673 s at 25 gives 1073741825 frames and is over it.
    struct Case {
        const char* text;
        int32_t num, den;
        bool ok;
        int64_t frames;
    } cases[] = {
        {"1", 25, 1, true, 25},
        {"1.5", 25, 1, true, 38},
        {"12f", 25, 1, true, 12},
        {"1", 30000, 1001, true, 30},
        {"0", 25, 1, true, 0},
        {"-1", 25, 1, false, 0},
        {"x", 25, 1, false, 0},
        {"f", 25, 1, false, 0},
        {"3g", 25, 1, false, 0},
        // Beyond what 32-bit field positions can number, or beyond 64 bits altogether.
        {"1073741823f", 25, 1, true, 1073741823},
        {"1073741824f", 25, 1, false, 0},
        {"9223372036854775807f", 25, 1, false, 0},
        {"99999999999999999999f", 25, 1, false, 0},
        {"42949673", 25, 1, false, 0},
        {"1e300", 25, 1, false, 0},
        {"inf", 25, 1, false, 0},
        {"nan", 25, 1, false, 0},
        // Clock times, [HH:]MM:SS[.frac], and the forms that are not times.
        {"0:01.5", 25, 1, true, 38},
        {"1:00", 25, 1, true, 1500},
        {"01:02:03.04", 25, 1, true, 93076},
        {"10:00:00", 25, 1, true, 900000},
        {".5", 25, 1, true, 13},
        {"2.", 25, 1, true, 50},
        {"1:60", 25, 1, false, 0},
        {"60:00:00:00", 25, 1, false, 0},
        {"1:100", 25, 1, false, 0},
        {"1:2:60", 25, 1, false, 0},
        {"1:.5", 25, 1, false, 0},
        {"1:", 25, 1, false, 0},
        {":30", 25, 1, false, 0},
        {".", 25, 1, false, 0},
        {"1.5f", 25, 1, false, 0},
        {" 1", 25, 1, false, 0},
        {"+1", 25, 1, false, 0},
        {"0x10", 25, 1, false, 0},
        {"1s", 25, 1, false, 0},
        {"", 25, 1, false, 0},
    };
    for (const Case& c : cases) {
        // Set to a value no row expects, so a conversion that reports success without storing a
        // result is noticed.
        int64_t frames = -1;
        TimeText time;
        // Either step may refuse. "x" is not a time at all, while "1073741824f" is refused for its
        // size; the table asks only for the joint outcome, and a text that does not parse is never
        // converted.
        EXPECT_EQ(parseTime(c.text, &time) && timeToFrames(&time, c.num, c.den, &frames), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(frames, c.frames) << c.text;
        }
    }
    Timeline plan;
    std::string error;
    // With neither option given the transition lasts one second, 25 frames at this rate.
    ASSERT_TRUE(planTimelineFrom("", "", 25, 1, &plan, &error));
    EXPECT_EQ(plan.duration, 25);
    EXPECT_EQ(plan.offset, -1);  // ends where the first clip ends
    ASSERT_TRUE(planTimelineFrom("10f", "2", 25, 1, &plan, &error));
    EXPECT_EQ(plan.duration, 10);
    EXPECT_EQ(plan.offset, 50);
    // Zero is a valid time, as the table shows, and can be an offset, but a transition needs a
    // frame to render.
    EXPECT_FALSE(planTimelineFrom("0f", "", 25, 1, &plan, &error));
    EXPECT_NE(error.find("at least one frame"), std::string::npos);
    // The default second is at least a frame, however slow the clip.
    for (int32_t den : {3, 1000000000}) {
        ASSERT_TRUE(planTimelineFrom("", "", 1, den, &plan, &error)) << error;
        EXPECT_EQ(plan.duration, 1);
    }
    // The opposite end: a second at this rate is 1000000000 frames, still below the limit of
    // 1073741823.
    ASSERT_TRUE(planTimelineFrom("", "", 1000000000, 1, &plan, &error)) << error;
    EXPECT_EQ(plan.duration, 1000000000);
}

// The second stage of planning: `planTimeline` has turned the options into frames, and
// `timelineFit` now checks them against both clips and settles an open offset. The duration is 10
// frames throughout.
TEST(Timeline, FitsTheTransitionToKnownLengthsBeforeRendering)
{
    struct Case {
        const char* offset;
        // -1 for a clip whose length is not known, such as a stream; it cannot be refused at this
        // point.
        int64_t framesA, framesB;
        int64_t offsetFitted;  // -1: not known until A ends
        const char* says;      // null: fits
    } cases[] = {
        {"", 30, 20, 20, nullptr},  // ends where A ends
        {"", 9, 20, -1, "a.y4m has 9 frames, too few for a transition of 10 frames"},
        {"", -1, 20, -1, nullptr},  // A is a stream: found at its end
        {"5f", 30, -1, 5, nullptr},
        {"25f", 30, -1, -1,
         "a.y4m has 30 frames, too few for a transition of 10 frames at frame 25"},
        {"", 30, 9, 20,
         "b.y4m has 9 frames, too few for a transition of 10 frames (see --duration)"},
        {"", 30, 1, 20, "b.y4m has 1 frame, too few"},
    };
    for (const Case& c : cases) {
        Timeline plan;
        std::string error;
        ASSERT_TRUE(planTimelineFrom("10f", c.offset, 25, 1, &plan, &error)) << error;
        // With no offset given, the transition ends with A: 30 - 10 = 20. With an offset of 25 it
        // would need 25 + 10 = 35 frames of A, and A has 30. B must cover the whole duration by
        // itself, so 9 frames are too few.
        const bool fits = timelineFit(&plan, c.framesA, c.framesB, "a.y4m", "b.y4m", &error);
        EXPECT_EQ(fits, c.says == nullptr) << c.offset << " " << c.framesA;
        if (c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        } else {
            // Compared only where the plan fits; the offsets listed in the refused rows are not
            // looked at.
            EXPECT_EQ(plan.offset, c.offsetFitted);
        }
    }
}

// X fields are kept as text, in their order, and go out again at the end of the header.
// XCOLORRANGE is kept in the same way although its value is understood as well.
TEST(Y4mHeader, KeepsTheTagsItDoesNotUseForItsOutput)
{
    Y4mInfo info;
    std::string error;
    ASSERT_TRUE(
        y4mParseHeader("YUV4MPEG2 W4 H2 It C422 XYSCSS=422 XCOLORRANGE=LIMITED", &info, &error));
    EXPECT_EQ(info.tags, "XYSCSS=422 XCOLORRANGE=LIMITED");
    EXPECT_EQ(info.range, Y4M_RANGE_LIMITED);
    char name[] = "/tmp/fxhost-test-XXXXXX";
    // Open for reading too, so that the header can be read back through the same stream after the
    // rewind.
    FILE* f = fdopen(mkstemp(name), "w+b");
    ASSERT_TRUE(y4mWriteHeader(f, &info));
    rewind(f);
    char line[128] = {};
    ASSERT_TRUE(fgets(line, sizeof line, f));
    // The clip gave neither rate nor aspect, yet the written header states both: 25:1 as the
    // default rate and 0:0 for an aspect that is unknown.
    EXPECT_STREQ(line, "YUV4MPEG2 W4 H2 F25:1 It A0:0 C422 XYSCSS=422 XCOLORRANGE=LIMITED\n");
    fclose(f);
    remove(name);
}

// The conversion a refused clip is told about keeps real field order and makes
// real interlaced video; setfield only relabels, so it is offered only where the
// label is missing or progressive frames stand for one instant.
TEST(Y4mHeader, ConversionHintsKeepTheFields)
{
    // `has` must occur in the suggested command and `hasNot` must be absent. Interlaced clips with
    // the wrong chroma are scaled field by field (interl=1). Progressive frames at 50 a second are
    // joined in pairs into interlaced ones, while at 30000:1001 a frame is kept whole and merely
    // labelled.
    struct Case {
        const char* line;
        const char* has;
        const char* hasNot;
    } cases[] = {
        {"YUV4MPEG2 W720 H576 F25:1 Ib C420jpeg", "interl=1,format=yuv422p'", "setfield"},
        {"YUV4MPEG2 W720 H576 F25:1 It C420mpeg2", "interl=1,format=yuv422p'", "setfield"},
        {"YUV4MPEG2 W1280 H720 F50:1 Ip C420jpeg", "interlace=scan=tff'", "setfield"},
        {"YUV4MPEG2 W720 H576 F30000:1001 Ip C422", "setfield=tff'", "interlace="},
        {"YUV4MPEG2 W720 H576 F25:1 C422", "setfield=tff' ", "interlace="},
        {"YUV4MPEG2 W721 H576 F25:1 Im C422", "setfield=bff if", "interlace="},
    };
    for (const Case& c : cases) {
        const std::string hint = y4mConvertHint(c.line, "in.y4m");
        // The size is cut to even numbers in every command: a width of 721 becomes trunc(721 / 2)
        // * 2 = 720.
        EXPECT_NE(hint.find("ffmpeg -i in.y4m -vf 'scale=trunc(iw/2)*2:trunc(ih/2)*2"),
                  std::string::npos)
            << hint;
        EXPECT_NE(hint.find(c.has), std::string::npos) << c.line << ": " << hint;
        // Here finding nothing is the success: equality with npos means the unwanted filter is not
        // in the command.
        EXPECT_EQ(hint.find(c.hasNot), std::string::npos) << c.line << ": " << hint;
    }
}

// `y4mCountFrames` has three outcomes: 1 with the count, 0 where the input cannot be counted
// ahead, and -1 for a damaged file, with the frame at fault in the message.
TEST(Y4mFile, CountsFramesOfRegularFilesOnly)
{
    const std::string header = "YUV4MPEG2 W4 H2 It C422\n", frame = std::string(16, 'x');
    struct Case {
        std::string content;
        int result;
        int64_t frames;
        const char* says;
    } cases[] = {
        {header, 1, 0, nullptr},
        {header + "FRAME\n" + frame + "FRAME\n" + frame + "FRAME\n" + frame, 1, 3, nullptr},
        // Frame lines with parameters: stepped over one by one.
        {header + "FRAME It Xnote\n" + frame + "FRAME\n" + frame, 1, 2, nullptr},
        {header + "FRAME\n" + frame + "FRAME\n" + frame.substr(3), -1, 0, "frame 1: cut short"},
        {header + "FRAME\n" + frame + "FRAMX\n" + frame, -1, 0, "frame 1: expected a FRAME"},
    };
    for (const Case& c : cases) {
        const std::string path = writeClip(c.content);
        // Only the reader inside it is used; it is opened and closed directly, without
        // `frameSourceOpen`.
        FrameSource source;
        std::string error;
        ASSERT_TRUE(y4mOpen(&source.reader, path, &error)) << error;
        int64_t frames = -1;
        EXPECT_EQ(y4mCountFrames(&source.reader, &frames, &error), c.result) << c.content;
        if (c.result > 0) {
            EXPECT_EQ(frames, c.frames);
            std::vector<uint8_t> got;  // the reader is still at the first frame
            for (int64_t i = 0; i < c.frames; ++i)
                EXPECT_EQ(y4mReadFrame(&source.reader, &got, &error), 1) << error;
            // After the counted frames comes the end, so the count is neither too low nor too
            // high.
            EXPECT_EQ(y4mReadFrame(&source.reader, &got, &error), 0);
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
        y4mClose(&source.reader);
        remove(path.c_str());
    }

    // A pipe has no length to measure. The result must be 0, which is not an error: callers go on
    // with an unknown length.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], header.data(), header.size()), (ssize_t)header.size());
    // With the writing end closed, a reader that did try to read would meet the end of the data
    // instead of waiting for ever.
    close(fds[1]);
    Y4mReader stream;
    // The reader is filled in by hand, without `y4mOpen`. It is given ownership of the descriptor,
    // and the test does not close fds[0] itself.
    stream.fd = fds[0];
    stream.ownsFd = true;
    stream.info.width = 4;
    stream.info.height = 2;
    int64_t frames = -1;
    std::string error;
    EXPECT_EQ(y4mCountFrames(&stream, &frames, &error), 0);
    y4mClose(&stream);
}

// The window gives the stream back delayed by its capacity, oldest first, and
// holds the last frames at the end, whether they sit in memory or in the file.
TEST(FrameWindow, DelaysAStreamInMemoryAndInItsFile)
{
    // Thirteen frames go through a window of five: the first five pushes give nothing back, the
    // next eight return frames 0 to 7, and the pops at the end bring out frames 8 to 12.
    const size_t frameBytes = 24;
    const int64_t capacity = 5, frames = 13;
    // The budgets give 0, 2, 5 and 5 frames in memory: all in the file, split between the two, an
    // exact fit, and far more than is needed. The odd 5 bytes in the second are too few for a
    // frame and must be ignored.
    for (size_t budget : {(size_t)0, 2 * frameBytes + 5, 5 * frameBytes, 100 * frameBytes}) {
        FrameWindow window;
        std::string error;
        ASSERT_TRUE(windowOpen(&window, frameBytes, capacity, budget, &error)) << error;
        // The budget is divided by the frame size, rounding down, and never buys more slots than
        // the window's capacity: 53 / 24 is 2, and 2400 / 24 is cut from 100 to 5.
        EXPECT_EQ(window.memorySlots, std::min<int64_t>(capacity, (int64_t)(budget / frameBytes)));
        std::vector<uint8_t> frame;
        int64_t out = 0;
        for (int64_t i = 0; i < frames; ++i) {
            // Set anew for every push, because the push may replace its contents with the oldest
            // frame. The fill value, 1 to 85, differs for each frame and is never 0, so a blank
            // slot cannot pass for a frame.
            frame.assign(frameBytes, (uint8_t)(i * 7 + 1));
            const int got = windowPush(&window, &frame, &error);
            ASSERT_GE(got, 0) << error;
            // 0 means the frame was stored and nothing is due yet. The sixth push, i = 5, is the
            // first to return a frame, and that is frame 0.
            EXPECT_EQ(got, i >= capacity ? 1 : 0);
            if (got == 1) {
                EXPECT_EQ(frame, std::vector<uint8_t>(frameBytes, (uint8_t)(out * 7 + 1)));
                ++out;
            }
        }
        // `out` carries on from the pushes, so the order must hold across the change from pushing
        // to popping.
        for (; out < frames; ++out) {
            ASSERT_EQ(windowPop(&window, &frame, &error), 1) << error;
            EXPECT_EQ(frame, std::vector<uint8_t>(frameBytes, (uint8_t)(out * 7 + 1)));
        }
        // An emptied window answers 0, which is not a failure.
        EXPECT_EQ(windowPop(&window, &frame, &error), 0);
        windowClose(&window);
    }
}

// A minimal i386 shared object: the ELF header, one program header, one segment.
static std::string elfImage(uint8_t elfClass, uint16_t type, uint16_t machine, uint32_t segmentEnd)
{
    // The 32-bit layout is used whatever `elfClass` says; the 64-bit case differs in that one byte
    // of the identification, and that alone must be enough to refuse it.
    Elf32_Ehdr h = {};
    memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = elfClass;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = type;
    h.e_machine = machine;
    h.e_version = EV_CURRENT;
    // The program header follows directly on the 52 bytes of the ELF header, so the two together
    // end at byte 84.
    h.e_phoff = sizeof h;
    h.e_ehsize = sizeof h;
    h.e_phentsize = sizeof(Elf32_Phdr);
    h.e_phnum = 1;
    Elf32_Phdr p = {};
    p.p_type = PT_LOAD;
    p.p_offset = 0;
    // The segment starts at offset 0, so its size is also the byte where it ends in the file.
    p.p_filesz = segmentEnd;
    p.p_memsz = segmentEnd;
    std::string image((const char*)&h, sizeof h);
    image.append((const char*)&p, sizeof p);
    // The image is 256 bytes long whatever `segmentEnd` says, so a larger value describes a file
    // that has been cut short.
    image.resize(256, '\0');
    return image;
}

TEST(PluginFile, OnlyCompleteI386SharedObjectsReachTheLoader)
{
    // The cuts each fall in a different part: 200 bytes keep both headers but lose the segment's
    // end, 60 bytes keep the ELF header but not the program header ending at 84, and 30 bytes are
    // less than the ELF header's 52. The last row's end, 0xFFFFFFF0, is 4294967280 and must be
    // reported without wrapping round.
    const std::string good = elfImage(ELFCLASS32, ET_DYN, EM_386, 256);
    struct Case {
        std::string content;
        const char* says;  // null: accepted
    } cases[] = {
        {good, nullptr},
        {good.substr(0, 200), "cut short at 200 bytes: segment 0 ends at byte 256"},
        {good.substr(0, 60), "program headers lie beyond the end"},
        {good.substr(0, 30), "cut short: 30 bytes, less than an ELF header"},
        {"", "cut short: 0 bytes"},
        {"#!/bin/sh\n", "no ELF header"},
        {elfImage(ELFCLASS64, ET_DYN, EM_386, 256), "not an i386 library"},
        {elfImage(ELFCLASS32, ET_DYN, EM_X86_64, 256), "not an i386 library"},
        {elfImage(ELFCLASS32, ET_EXEC, EM_386, 256), "not a shared library"},
        {elfImage(ELFCLASS32, ET_DYN, EM_386, 0xFFFFFFF0u), "segment 0 ends at byte 4294967280"},
    };
    for (const Case& c : cases) {
        const std::string path = writeClip(c.content);
        std::string error;
        // The check takes a path and reads the file; nothing here is handed to the dynamic loader,
        // so the broken images are never run.
        EXPECT_EQ(elfCheckPlugin(path, &error), c.says == nullptr) << error;
        if (c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
        remove(path.c_str());
    }
}

TEST(Progress, LinesAndSummaryShowFramesRateSpeedAndTimeLeft)
{
    // 120 frames in 2 s are 60 a second, which is 2.40 times the clip's 25. They are 48% of 250,
    // and the remaining 130 frames take 2.17 s more, shown as 0:02.
    Progress p;
    p.total = 250;
    p.frameRate = 25;
    EXPECT_EQ(progressLine(&p, 120, 2.0), "frame 120/250 (48%)  60 fps  2.40x  0:02 left");
    p.total = -1;  // a stream of unknown length: no share and no time left
    EXPECT_EQ(progressLine(&p, 120, 2.0), "frame 120  60 fps  2.40x");
    // 250 frames in 4 s are 62.5 a second, shown as 62, while the speed comes from the unrounded
    // rate: 62.5 / 25 = 2.50.
    EXPECT_EQ(progressSummary(&p, 250, 4.0), "250 frames in 4.00 s, 62 fps, 2.50x real time");
    EXPECT_EQ(progressSummary(&p, 1, 1.0), "1 frame in 1.00 s, 1 fps, 0.04x real time");
    // Before any time has passed the rate is shown as 0, so the line never holds the result of a
    // division by zero.
    EXPECT_EQ(progressLine(&p, 0, 0.0), "frame 0  0 fps  0.00x");

    // The first flag wins over the other two. With none set, the mode is quiet and not off.
    EXPECT_EQ(progressModeFor(true, true, true), PROGRESS_OFF);
    EXPECT_EQ(progressModeFor(false, false, true), PROGRESS_LIVE);
    EXPECT_EQ(progressModeFor(false, true, false), PROGRESS_LINES);
    EXPECT_EQ(progressModeFor(false, false, false), PROGRESS_QUIET);
}

// The result is ready to be added to a message, with its leading space and brackets, and is empty
// where no name comes near.
TEST(Suggest, NamesTheNearestPlugins)
{
    // swirl2 stands before swirl1 on purpose: names that are equally near are offered in the order
    // of this list, not sorted.
    const std::vector<std::string> names = {"fly",   "swap1",  "swap2",   "swirl2", "raster",
                                            "polar", "swirl1", "bouncer", "pcube",  "film"};
    // Case does not count, as FILM shows, and a missing letter at the front or the end is bridged.
    // An empty text gets no suggestion, although it is not far from a short name.
    const struct {
        const char* typed;
        const char* text;
    } cases[] = {
        {"cube", " (did you mean pcube?)"},
        {"swirl", " (did you mean swirl2 or swirl1?)"},
        {"FILM", " (did you mean film?)"},
        {"bounce", " (did you mean bouncer?)"},
        {"xyzzy", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(suggestText(c.typed, names), c.text) << c.typed;
}

// Every pixel of both fields against the frame, at widths whose chroma groups
// fit the lines and at widths whose groups span two lines.
TEST(Fields, EveryPixelAtWidthsWithAndWithoutWholeGroups)
{
    // 16, 48 and 720 are multiples of 16; 2, 6, 10 and 30 are not.
    for (int32_t w : {2, 6, 10, 16, 30, 48, 720}) {
        Y4mInfo info;
        info.width = w;
        info.height = 10;
        const int32_t fh = 5;
        std::vector<uint8_t> frame(y4mFrameBytes(&info)), woven(frame.size(), 0);
        // An odd factor keeps any 256 neighbouring bytes different, so a shift by a sample or a
        // line shows.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = (uint8_t)(i * 131 + 7);
        // The frame is planar: w * h bytes of luma, then Cb and Cr at half the width and the full
        // height.
        const uint8_t* cb = frame.data() + (size_t)w * info.height;
        const uint8_t* cr = cb + (size_t)(w / 2) * info.height;
        for (int which : {FIELD_TOP, FIELD_BOTTOM}) {
            // Filled with 0xee, so a byte that `frameToField` fails to write does not look like a
            // black or grey sample.
            std::vector<uint8_t> field((size_t)yuv8ImageSize(w, fh), 0xee);
            frameToField(&info, frame.data(), which, field.data());
            ImageView v = {field.data(), w, fh};
            for (int32_t y = 0; y < fh; ++y) {
                const size_t line = (size_t)(2 * y + which);
                for (int32_t x = 0; x < w; ++x) {
                    Yuv8Pixel px;
                    yuv8GetPixel(&v, y * w + x, &px);
                    ASSERT_EQ(px.y, frame[line * w + x])
                        << w << " " << which << " " << x << "," << y;
                    // Two neighbouring pixels share a chroma sample, hence x / 2; lines are not
                    // shared, so the line number is used as it is.
                    ASSERT_EQ(px.cb, cb[line * (w / 2) + x / 2]) << w << " " << x << "," << y;
                    ASSERT_EQ(px.cr, cr[line * (w / 2) + x / 2]) << w << " " << x << "," << y;
                }
            }
            fieldToFrame(&info, field.data(), which, woven.data());
        }
        EXPECT_EQ(woven, frame) << "width " << w;
    }
}

// A stream arriving in odd pieces reads frame by frame; a reader waiting on a
// stream gives up once its wake descriptor is readable.
TEST(Y4mFile, ReadsAStreamInPiecesAndGivesUpWhenWoken)
{
    // A frame of 8x4 is 64 bytes: 32 of luma and 16 for each chroma plane.
    const std::string header = "YUV4MPEG2 W8 H4 It C422\n";
    std::string clip = header;
    for (char c : {'a', 'b', 'c'})
        clip += "FRAME\n" + std::string(64, c);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The writer has its own thread, so reads can overtake the writes and come back short, in the
    // middle of the header as well as of a frame.
    std::thread writer([&] {
        // Pieces of 1 to 7 bytes in turn, so their borders fall at shifting places in the FRAME
        // lines and the pictures. `at` moves on by the piece just written before the next size is
        // chosen.
        for (size_t at = 0, piece = 1; at < clip.size(); at += piece, piece = piece % 7 + 1)
            if (write(fds[1], clip.data() + at, std::min(piece, clip.size() - at)) < 0)
                break;
        // The reader sees the end of the clip only once this writing end is closed.
        close(fds[1]);
    });
    Y4mReader r;
    std::string error;
    ASSERT_TRUE(y4mOpen(&r, "/dev/fd/" + std::to_string(fds[0]), &error)) << error;
    // Opening /dev/fd/N gave the reader a descriptor of its own, so the test's copy can go.
    close(fds[0]);
    std::vector<uint8_t> got;
    for (char c : {'a', 'b', 'c'}) {
        ASSERT_EQ(y4mReadFrame(&r, &got, &error), 1) << error;
        EXPECT_EQ(got, std::vector<uint8_t>(64, (uint8_t)c));
    }
    EXPECT_EQ(y4mReadFrame(&r, &got, &error), 0);
    y4mClose(&r);
    // The thread holds `fds` by reference, so it must have finished before `pipe` fills the array
    // again below.
    writer.join();

    int wake[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(wake), 0);
    // The writing end stays open after these bytes, so the reader cannot meet the end of the data;
    // without the wake descriptor it would wait for the other 44 bytes for ever.
    const std::string start = header + "FRAME\n" + std::string(20, 'x');  // and no more
    ASSERT_EQ(write(fds[1], start.data(), start.size()), (ssize_t)start.size());
    ASSERT_TRUE(y4mOpen(&r, "/dev/fd/" + std::to_string(fds[0]), &error)) << error;
    // Set after the header has been read, so the waking concerns the frame alone.
    r.wakeFd = wake[0];
    // Sends a single zero byte. What it holds does not matter: it is there to make the descriptor
    // readable, and that is already so when the read begins.
    ASSERT_EQ(write(wake[1], "", 1), 1);
    EXPECT_EQ(y4mReadFrame(&r, &got, &error), -1);
    // The 20 bytes that had come are still read and counted before the reader gives up.
    EXPECT_NE(error.find("frame 0: cut short (20 of 64 bytes)"), std::string::npos) << error;
    y4mClose(&r);
    for (int fd : {fds[0], fds[1], wake[0], wake[1]})
        close(fd);
}

// A clip from a socket whose writer goes away with the connection reset: the
// frames before it are read, and then the failure is told as such, never taken
// for the end of the clip, whether it strikes at a frame's start, inside a frame
// or in the header.
TEST(Y4mFile, AReadErrorIsNotTheEndOfTheClip)
{
    // Sent whole, a frame is 70 bytes: the 6 of its FRAME line and 64 of picture. The second case
    // stops after 30 of them, so 24 bytes into the picture.
    const std::string header = "YUV4MPEG2 W8 H4 It C422\n";
    const std::string frame = "FRAME\n" + std::string(64, 'f');
    struct Case {
        std::string sent;
        // -1 where the header itself cannot be read and the clip never opens.
        int frames;  // read before the failure
        const char* says;
    } cases[] = {
        {header + frame + frame, 2, "frame 2: read failed: Connection reset by peer"},
        {header + frame + frame.substr(0, 30), 1, "frame 1: read failed: Connection reset"},
        {header, 0, "frame 0: read failed: Connection reset"},
        {header.substr(0, 10), -1, "read failed: Connection reset by peer"},
    };
    for (const Case& c : cases) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        // Bytes the writer never reads make its close a reset for the reader.
        ASSERT_EQ(write(ends[0], "?", 1), 1);
        ASSERT_EQ(write(ends[1], c.sent.data(), c.sent.size()), (ssize_t)c.sent.size());
        close(ends[1]);
        // A socket is no file to open by name: it stands in for standard input.
        const int savedInput = dup(0);
        ASSERT_EQ(dup2(ends[0], 0), 0);
        // Descriptor 0 is now the one left for this end of the socket.
        close(ends[0]);
        Y4mReader r;
        std::string error;
        const bool opened = y4mOpen(&r, "-", &error);
        // `got` stays 0 if the clip does not open, as no frame is then asked for; the check on it
        // below allows for that.
        int frames = opened ? 0 : -1, got = 0;
        std::vector<uint8_t> picture;
        while (opened && (got = y4mReadFrame(&r, &picture, &error)) > 0)
            ++frames;
        EXPECT_EQ(frames, c.frames) << c.says;
        EXPECT_EQ(got, opened ? -1 : 0);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        y4mClose(&r);
        // Puts the saved input back on descriptor 0, whether or not closing the reader has closed
        // it.
        dup2(savedInput, 0);
        close(savedInput);
    }
}

// The whole message is compared: a folder given by mistake should be called a folder and not a
// damaged clip.
TEST(Y4mFile, AFolderIsNamedAsOne)
{
    char name[] = "/tmp/fxhost-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    Y4mReader r;
    std::string error;
    EXPECT_FALSE(y4mOpen(&r, name, &error));
    EXPECT_EQ(error, std::string(name) + ": is a folder, not a clip");
    rmdir(name);
}

// fxhost writes its own header for a clip it takes (A0:0 where the clip had no
// A): a header is taken only where that one can be read back, whole and the same.
TEST(Y4mHeader, WhatIsTakenIsWrittenSoThatItReadsBack)
{
    // The first header gives neither rate nor aspect, so the written one is longer than the one
    // read by " F25:1" and " A0:0", 11 characters. The other two give both and do not grow.
    for (const char* fields : {"YUV4MPEG2 W8 H8 It C422 X", "YUV4MPEG2 W8 H8 F25:1 It A1:1 C422 X",
                               "YUV4MPEG2 W32766 H32766 F1000000000:1 Ib A1000000000:1 C422 X"}) {
        int taken = 0;
        // Goes through the lengths just below the limit one by one, where a header that can still
        // be read may become too long when it is written.
        for (size_t length = kY4mMaxLine - 120; length <= kY4mMaxLine; ++length) {
            std::string line = fields;
            // The padding goes onto the trailing X field, so it is kept among the tags and must
            // come back unchanged.
            line += std::string(length - line.size(), 'x');
            Y4mInfo info, back;
            std::string error;
            if (!y4mParseHeader(line, &info, &error)) {
                // The lengths are all within the limit for reading, so the sole refusal accepted
                // is the one about passing the header on.
                EXPECT_NE(error.find("too long to pass on"), std::string::npos) << error;
                continue;
            }
            ++taken;
            const std::string written = y4mHeaderLine(&info);
            EXPECT_LE(written.size(), kY4mMaxLine);
            ASSERT_TRUE(y4mParseHeader(written, &back, &error)) << error;
            // Reading and writing again must change nothing; the tags are also compared with those
            // of the clip itself.
            EXPECT_EQ(y4mHeaderLine(&back), written);
            EXPECT_EQ(back.tags, info.tags);
        }
        // At least one length must be taken, otherwise the checks above would never have run for
        // this header.
        EXPECT_GT(taken, 0) << fields;
    }
    Y4mInfo info;
    std::string error, line = "YUV4MPEG2 W8 H8 F25:1 It C422 X";
    // The line has a rate but no aspect, so writing it adds the 5 characters of " A0:0": 4096 + 5
    // = 4101.
    line += std::string(4096 - line.size(), 'x');
    EXPECT_FALSE(y4mParseHeader(line, &info, &error));
    EXPECT_NE(error.find("would be 4101 characters"), std::string::npos) << error;
}

// B is refused where it differs from A in anything the output's header states
// once for both, with the FFmpeg command that converts it; a pixel aspect only
// where both clips name one, a colour range named nowhere is limited.
TEST(Shape, BMustMatchAWhereTheOutputSaysOneThing)
{
    // Makes a reader from a header line alone, without a file: the shape check is given the parsed
    // header and the clip's name, and no frames.
    auto reader = [](const char* header, const char* name) {
        Y4mReader r;
        std::string error;
        EXPECT_TRUE(y4mParseHeader(header, &r.info, &error)) << header << ": " << error;
        r.name = name;
        return r;
    };
    // Aspects are compared as ratios: 32:30 equals 16:15, and 0:0 matches anything. Otherwise B's
    // picture is fitted into A's frame. Pixels of 64:45 in a 16:15 frame give a height of 576 * 3
    // / 4 = 432 and (576 - 432) / 2 = 72 lines above.
    struct Case {
        const char *a, *b;
        // Borders are kept even: 288 - 270 leaves 9 lines a side, which becomes 8, and 352 - 330
        // leaves 11 columns, which becomes 10. In the row where everything differs, the width
        // works out as 675 and is made 676, which leaves (720 - 676) / 2 = 22.
        const char* says;  // null: matched
    } cases[] = {
        {"YUV4MPEG2 W720 H576 F25:1 It A16:15 C422", "YUV4MPEG2 W720 H576 F25:1 It A32:30 C422",
         nullptr},
        {"YUV4MPEG2 W720 H576 F25:1 It A16:15 C422", "YUV4MPEG2 W720 H576 F25:1 It A0:0 C422",
         nullptr},
        {"YUV4MPEG2 W720 H576 F25:1 It C422 XCOLORRANGE=LIMITED",
         "YUV4MPEG2 W720 H576 F25:1 It C422", nullptr},
        {"YUV4MPEG2 W720 H576 F25:1 It C422", "YUV4MPEG2 W720 H576 F25:1 It C422 XCOLORRANGE=FULL",
         "b.y4m does not match a.y4m: colour range full, not limited; convert it with: ffmpeg -i "
         "b.y4m -vf 'scale=in_range=full:out_range=limited,format=yuv422p' -f yuv4mpegpipe "
         "b.y4m.matched.y4m"},
        {"YUV4MPEG2 W720 H576 F25:1 It C422 XCOLORRANGE=FULL",
         "YUV4MPEG2 W720 H576 F25:1 It C422 XCOLORRANGE=LIMITED",
         "colour range limited, not full; convert it with: ffmpeg -i b.y4m -vf "
         "'scale=in_range=limited:out_range=full,format=yuv422p'"},
        // 16:9 pixels into a 4:3 frame: letterboxed, on whole lines of each field.
        {"YUV4MPEG2 W720 H576 F25:1 It A16:15 C422", "YUV4MPEG2 W720 H576 F25:1 It A64:45 C422",
         "pixel aspect 64:45, not 16:15; convert it with: ffmpeg -i b.y4m -vf "
         "'scale=720:432:interl=1,pad=720:576:0:72,setsar=16/15,format=yuv422p'"},
        // Narrower pixels: pillarboxed.
        {"YUV4MPEG2 W352 H288 F25:1 It A1:1 C422", "YUV4MPEG2 W352 H288 F25:1 It A16:15 C422",
         "'scale=352:270:interl=1,pad=352:288:0:8,setsar=1/1,format=yuv422p'"},
        {"YUV4MPEG2 W352 H288 F25:1 It A16:15 C422", "YUV4MPEG2 W352 H288 F25:1 It A1:1 C422",
         "'scale=330:288:interl=1,pad=352:288:10:0,setsar=16/15,format=yuv422p'"},
        {"YUV4MPEG2 W720 H576 F25:1 It A16:15 C422",
         "YUV4MPEG2 W360 H288 F50:1 Ib A1:1 C422 XCOLORRANGE=FULL",
         "size 360x288, not 720x576, pixel aspect 1:1, not 16:15, colour range full, not limited, "
         "bottom field first, not top field first, frame rate 50/1, not 25/1; convert it with: "
         "ffmpeg -i b.y4m -vf 'scale=676:576:interl=1,pad=720:576:22:0,setsar=16/15,scale=in_"
         "range=full:out_range=limited,fieldorder=tff,fps=25/1,format=yuv422p'"},
        {"YUV4MPEG2 W720 H576 F25:1 It A16:15 C422", "YUV4MPEG2 W352 H288 F25:1 It A16:15 C422",
         "size 352x288, not 720x576; convert it with: ffmpeg -i b.y4m -vf "
         "'scale=720:576:interl=1,format=yuv422p'"},
    };
    for (const Case& c : cases) {
        const Y4mReader a = reader(c.a, "a.y4m"), b = reader(c.b, "b.y4m");
        std::string error;
        // The long row shows that the differences are all told at once and mended by one command,
        // not reported one at a time.
        EXPECT_EQ(checkSameShape(&a, &b, "b.y4m", &error), c.says == nullptr)
            << c.b << ": " << error;
        if (c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

// A signal that comes while the run's last output takes its place is held until
// the output is there, and then ends nothing: the run's exit status says the
// output was made. One that comes before leaves the old file.
TEST(Output, TheExitStatusTellsWhetherTheOutputWasReplaced)
{
    // Each round starts with a file holding "old" and lets a child process try to replace it with
    // "new"; the parent then compares the exit status with what the file holds.
    for (bool beforeCommit : {false, true}) {
        char name[] = "/tmp/fxhost-test-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_EQ(write(fd, "old", 3), 3);
        close(fd);
        // The signal is expected to end the process, so it is raised in a child and the test
        // program itself lives on.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            outputCatchSignals();
            OutputRules rules;
            rules.overwrite = OVERWRITE_YES;
            // Marks the output as the run's last, the case in which a signal held during the
            // commit no longer changes the exit status.
            rules.last = true;
            OutputFile out;
            std::string error;
            if (!outputOpen(&out, name, &rules, &error) || fputs("new", out.file) < 0)
                _exit(1);
            sigset_t term, old;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            // In this round the child should end right here, so the commit below is not reached
            // and the old file stays.
            if (beforeCommit)
                raise(SIGTERM);
            // Blocked, the signal raised next stays pending instead of ending the child before the
            // commit has begun.
            sigprocmask(SIG_BLOCK, &term, &old);
            raise(SIGTERM);  // held: it arrives the moment the commit lets signals in
            const bool ok = outputCommit(&out, &error);
            sigprocmask(SIG_SETMASK, &old, nullptr);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Even when stopped by the signal, the child must leave by an ordinary exit and not be
        // killed by it; the status is then 128 + 15 = 143.
        ASSERT_TRUE(WIFEXITED(status));
        FILE* f = fopen(name, "rb");
        // Zeroed and read one byte short of its size, so the text is always terminated for the
        // comparison below.
        char content[8] = {};
        ASSERT_TRUE(f && fread(content, 1, sizeof content - 1, f) == 3);
        fclose(f);
        EXPECT_EQ(WEXITSTATUS(status), beforeCommit ? 128 + SIGTERM : 0);
        EXPECT_STREQ(content, beforeCommit ? "old" : "new");
        remove(name);
    }
}

// A new name that another run takes while this output is written: kept under
// -n and without -y (the output refused, nothing of it left), replaced under -y.
// The output has no name in the folder until it takes its own.
TEST(Output, ANameTakenMeanwhileIsReplacedOnlyUnderYes)
{
    struct Case {
        Overwrite rule;
        const char* says;  // null: replaced
    };
    // The first two rules refuse in the same way but with different advice: under -n the user has
    // already decided, while without an option the message points to -y.
    const Case cases[] = {
        {OVERWRITE_NO, "already exists; not overwritten (-n)"},
        {OVERWRITE_ASK, "already exists; give -y to overwrite it"},
        {OVERWRITE_YES, nullptr},
    };
    // Lists the folder's entries apart from "." and "..", so that a temporary name left beside the
    // output would be seen as well.
    auto names = [](const char* dir) {
        std::vector<std::string> found;
        DIR* d = opendir(dir);
        while (const dirent* e = d ? readdir(d) : nullptr)
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                found.push_back(e->d_name);
        if (d)
            closedir(d);
        return found;
    };
    for (const Case& c : cases) {
        char dir[] = "/tmp/fxhost-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        const std::string name = std::string(dir) + "/out.y4m";
        OutputRules rules;
        rules.overwrite = c.rule;
        OutputFile out;
        std::string error;
        ASSERT_TRUE(outputOpen(&out, name, &rules, &error)) << error;
        ASSERT_GE(fputs("mine", out.file), 0);
        EXPECT_TRUE(names(dir).empty()) << "a name in the folder while the output is written";
        // Plays the other run: the name was free when the output was opened and is taken by the
        // time it is committed.
        FILE* other = fopen(name.c_str(), "wb");
        ASSERT_TRUE(other && fputs("other", other) >= 0 && fclose(other) == 0);
        EXPECT_EQ(outputCommit(&out, &error), c.says == nullptr) << error;
        if (c.says) {
            // The message must carry the full path directly before the reason, so the user can
            // tell which file it is about.
            EXPECT_NE(error.find(name + " " + c.says), std::string::npos) << error;
        }
        FILE* f = fopen(name.c_str(), "rb");
        char content[8] = {};
        ASSERT_TRUE(f && fread(content, 1, sizeof content - 1, f) > 0);
        fclose(f);
        EXPECT_STREQ(content, c.says ? "other" : "mine");
        // Whether the output was refused or replaced the file, one entry remains and nothing lies
        // beside it.
        EXPECT_EQ(names(dir), std::vector<std::string>{"out.y4m"});
        remove(name.c_str());
        rmdir(dir);
    }
}

// The clips each command takes: render all of the plug-in's inputs, frame and
// sheet up to as many; standard input once.
TEST(Job, TheClipsACommandTakes)
{
    // A transition takes two clips and an effect one. `allNeeded` is what separates render, which
    // wants exactly that many, from frame and sheet, which may be given fewer but not more.
    struct Case {
        std::vector<std::string> clips;
        bool transition, allNeeded;
        const char* says;  // null: taken
    } cases[] = {
        {{"a.y4m", "b.y4m"}, true, true, nullptr},
        {{"a.y4m"}, true, true, "fly is a transition: give two input clips"},
        {{"a.y4m"}, true, false, nullptr},
        {{}, true, false, nullptr},
        {{"a.y4m", "b.y4m"}, false, true, "fly is an effect: give one input clip"},
        {{"a.y4m", "b.y4m"}, false, false, "fly is an effect: give at most one clip"},
        {{}, false, true, "fly is an effect: give one input clip"},
        {{"-", "-"}, true, true, "only one input can be standard input"},
        {{"-", "b.y4m"}, true, false, nullptr},
    };
    for (const Case& c : cases) {
        Job job;
        job.clips = c.clips;
        std::string error;
        EXPECT_EQ(jobCheckClips(&job, "fly", c.transition, c.allNeeded, &error), c.says == nullptr)
            << error;
        if (c.says) {
            // The whole text is compared here, including the plug-in's name that was passed in.
            EXPECT_EQ(error, c.says);
        }
    }
}

// One plan for render and frame: the --clip rectangle in field lines, the
// timeline or span fitted to the clips, and test pictures as long as it needs.
TEST(RenderPlan, PlacesTheTransitionOrEffectAndTheClipRectangle)
{
    // Rate and field order are left as constructed; the rows without a duration come out at 25
    // frames, one second at the default rate.
    Y4mInfo info;
    info.width = 720;
    info.height = 576;
    // -1 is a stream of unknown length, and kLengthAsNeeded asks for test pictures as long as the
    // plan requires. A transition of 25 frames at frame 2 needs 2 + 25 = 27 frames of A and 25 of
    // B; an effect at frame 3 with nothing to limit it lasts a second and needs 28.
    struct Case {
        const char *duration, *offset;
        bool transition;
        int64_t framesA, framesB;
        int64_t plannedA, plannedB, offsetFrames, spanFrames;
        const char* says;
    } cases[] = {
        {"10f", "", true, 30, 20, 30, 20, 20, 0, nullptr},
        {"", "", true, -1, 40, -1, 40, -1, 0, nullptr},  // a stream: placed at its end
        {"", "2f", true, kLengthAsNeeded, kLengthAsNeeded, 27, 25, 2, 0, nullptr},
        {"", "3f", false, kLengthAsNeeded, -1, 28, -1, 3, 25, nullptr},
        {"5f", "", false, 20, -1, 20, -1, 0, 5, nullptr},
        {"", "", false, 20, -1, 20, -1, 0, 20, nullptr},
        {"10f", "", true, 30, 9, 0, 0, 0, 0, "b.y4m has 9 frames, too few"},
        {"", "", false, 0, -1, 0, 0, 0, 0, "a.y4m has no frames: nothing to render"},
    };
    for (const Case& c : cases) {
        Job job;
        job.duration = timeGiven(c.duration);
        job.offset = timeGiven(c.offset);
        // Left, top, width and height in frame lines. An odd top and an even height, so that
        // neither edge falls on a pair of lines.
        job.clip = {10, 3, 100, 50};
        RenderPlan plan;
        std::string error;
        const bool ok = planRender(&job, &info, c.transition, c.framesA, c.framesB, "a.y4m",
                                   "b.y4m", &plan, &error);
        ASSERT_EQ(ok, c.says == nullptr) << c.duration << " " << c.offset << ": " << error;
        if (!ok) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            // A refused plan is not looked at further, so the zeros in those rows are filler.
            continue;
        }
        EXPECT_EQ(plan.framesA, c.plannedA);
        EXPECT_EQ(plan.framesB, c.plannedB);
        const int16_t clip[4] = {10, 1, 100, 26};  // frame lines 3 to 52: field lines 1 to 26
        EXPECT_EQ(memcmp(plan.clip, clip, sizeof clip), 0);
        if (c.transition) {
            EXPECT_EQ(plan.timeline.offset, c.offsetFrames);
        } else {
            EXPECT_EQ(plan.span.offset, c.offsetFrames);
            EXPECT_EQ(plan.span.frames, c.spanFrames);
        }
    }
    Job job;
    // 700 + 40 = 740 goes past the width of 720. Such a rectangle is refused, not cut to fit.
    job.clip = {700, 0, 40, 10};
    RenderPlan plan;
    std::string error;
    EXPECT_FALSE(planRender(&job, &info, true, 30, 30, "a.y4m", "b.y4m", &plan, &error));
    EXPECT_NE(error.find("does not lie inside the 720x576 picture"), std::string::npos) << error;
}

TEST(EffectSpan, PlannedFromTheOptionsAndFittedToTheClip)
{
    // Without a duration the span runs to the clip's end, so an offset of 4 in 20 frames leaves
    // 16. With both given their sum may reach the length but not pass it: 15 + 5 = 20 fits, 16 + 5
    // = 21 does not. The row in seconds is 0.2 * 25 = 5 frames at 0.4 * 25 = 10.
    struct Case {
        const char *duration, *offset;
        int64_t clipFrames;
        bool ok;
        int64_t offsetFrames, frames;
        const char* says;
    } cases[] = {
        {"", "", 20, true, 0, 20, nullptr},  // the whole clip
        {"", "", -1, true, 0, -1, nullptr},  // the whole stream, its length unknown
        {"", "", 0, false, 0, 0, "a.y4m has no frames: nothing to render"},
        {"5f", "", 20, true, 0, 5, nullptr},
        {"", "4f", 20, true, 4, 16, nullptr},
        {"5f", "15f", 20, true, 15, 5, nullptr},
        {"0.2", "0.4", 20, true, 10, 5, nullptr},
        {"", "19f", 20, true, 19, 1, nullptr},
        {"", "30f", -1, true, 30, -1, nullptr},  // a stream tells at its end
        {"5f", "16f", 20, false, 0, 0,
         "a.y4m has 20 frames, too few for the effect of 5 frames at frame 16 (see --duration "
         "and --offset)"},
        {"21f", "", 20, false, 0, 0, "too few for the effect of 21 frames at frame 0"},
        {"", "20f", 20, false, 0, 0,
         "a.y4m has 20 frames, too few for the effect from frame 20 (see --offset)"},
        {"0f", "", 20, false, 0, 0, "bad duration '0f'"},
    };
    for (const Case& c : cases) {
        EffectSpan span;
        std::string error;
        const bool ok =
            planEffectFrom(c.duration, c.offset, 25, 1, c.clipFrames, "a.y4m", &span, &error);
        // The same at a frame every three seconds, where no default second is parsed.
        EffectSpan slow;
        std::string slowError;
        // Rows given in seconds are left out: at one frame in three seconds, 0.2 s rounds to no
        // frame at all. Rows given in frames must come out the same at any rate.
        if (!strchr(c.duration, '.') && !strchr(c.offset, '.')) {
            EXPECT_EQ(planEffectFrom(c.duration, c.offset, 1, 3, c.clipFrames, "a.y4m", &slow,
                                     &slowError),
                      c.ok)
                << slowError;
        }
        const std::string what = std::string(c.duration) + " " + c.offset + " in " +
                                 std::to_string(c.clipFrames) + ": " + error;
        ASSERT_EQ(ok, c.ok) << what;
        if (ok) {
            EXPECT_EQ(span.offset, c.offsetFrames) << what;
            EXPECT_EQ(span.frames, c.frames) << what;
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << what;
        }
    }
}

// The feed of an effect: frames outside the span pass as they are, the span's
// fields are numbered from its start; a stream too short for the span fails at
// its end, after the frames it had.
TEST(EffectSpan, TheFeedRendersTheSpanOnly)
{
    // Every frame is 16 bytes of its own digit, so the first byte tells which frame of the clip it
    // is.
    std::string clip = "YUV4MPEG2 W4 H2 It C422\n";
    for (int i = 0; i < 6; ++i)
        clip += "FRAME\n" + std::string(16, (char)('0' + i));
    // The length told to the plug-in is in fields: a span of 3 frames gives 6. An open span in the
    // file becomes 6 frames, so 12, while in a stream its end is unknown and INT32_MAX stands in.
    // A span too long for the stream still renders the frames that exist and fails after them.
    struct Case {
        bool stream;
        EffectSpan span;
        const char* jobs;  // per frame: '.' passed, or the position / 2 when rendered
        int32_t length;
        const char* says;  // at the end, or null
    } cases[] = {
        {false, {2, 3}, "..012.", 6, nullptr},
        {false, {0, -1}, "012345", 12, nullptr},
        {true, {4, -1}, "....01", INT32_MAX, nullptr},
        {true, {0, 6}, "012345", 12, nullptr},
        {true, {5, 3}, ".....0", 6, "has 6 frames, too few for the effect of 3 frames at frame 5"},
        {true, {6, -1}, "......", INT32_MAX, "has 6 frames, too few for the effect from frame 6"},
    };
    for (const Case& c : cases) {
        std::string path;
        int fds[2] = {-1, -1};
        if (c.stream) {
            ASSERT_EQ(pipe(fds), 0);
            ASSERT_EQ(write(fds[1], clip.data(), clip.size()), (ssize_t)clip.size());
            // The whole clip already waits in the pipe; closing this end is what lets the feed
            // find the stream's end.
            close(fds[1]);
            path = "/dev/fd/" + std::to_string(fds[0]);
        } else {
            path = writeClip(clip);
        }
        FrameSource source;
        std::string error;
        ASSERT_TRUE(frameSourceOpen(&source, path, &error)) << error;
        EffectSpan span = c.span;
        if (!c.stream && span.frames < 0) {  // a file's open span ends where the clip does
            // The offset goes in as text with an f, so it is taken as frames and not as seconds.
            ASSERT_TRUE(planEffectFrom("", std::to_string(span.offset) + "f", 25, 1, source.frames,
                                       path, &span, &error));
        }
        FrameFeed feed;
        feedStartEffect(&feed, &source, &span);
        std::string jobs;
        FrameJob job;
        int got;
        while ((got = feedNext(&feed, &job, &error)) > 0) {
            // `jobs` has one character for each frame already delivered, so its size is the index
            // this frame must have. That checks the order and that no frame is skipped.
            EXPECT_EQ((*job.frame)[0], '0' + jobs.size());
            // An effect has a single input, so there is never a second picture, whether the frame
            // is rendered or passed.
            EXPECT_EQ(job.second, nullptr);
            if (job.render) {
                EXPECT_EQ(job.placement.length, c.length) << path;
            }
            // Positions count fields, two for each frame: 0, 2 and 4 become the digits 0, 1 and 2.
            jobs += job.render ? (char)('0' + job.placement.position[0] / 2) : '.';
        }
        EXPECT_EQ(jobs, c.jobs) << path;
        if (c.says) {
            // The error comes only after the frames have been delivered, and the string compared
            // above shows that none was held back.
            EXPECT_EQ(got, -1);
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        } else {
            EXPECT_EQ(got, 0) << error;
        }
        // The feed was started on the source, so it is ended before the source is closed.
        feedEnd(&feed);
        frameSourceClose(&source);
        if (c.stream)
            close(fds[0]);
        else
            remove(path.c_str());
    }
}

// A picture of one grey, to see which pixels a drawing changed.
static RgbPicture greyPicture(int32_t width, int32_t height)
{
    // 100 in all three channels. The label's dark, below 40, and its white, 255, both differ from
    // it, so a drawn pixel can be told from an untouched one.
    RgbPicture p;
    p.width = width;
    p.height = height;
    p.pixels.assign((size_t)width * height * 3, 100);
    return p;
}

static bool changed(const RgbPicture* p, int32_t x, int32_t y)
{
    const uint8_t* px = &p->pixels[((size_t)y * p->width + x) * 3];
    return px[0] != 100 || px[1] != 100 || px[2] != 100;
}

static bool inside(const PictureBox* box, int32_t x, int32_t y)
{
    // The right and bottom edges lie outside: a box at 20 with a width of 300 covers columns 20 to
    // 319.
    return x >= box->left && x < box->left + box->width && y >= box->top &&
           y < box->top + box->height;
}

TEST(Label, TextOnItsStripAtTheTilesCorner)
{
    const char* text = "frame 12/50 top";
    for (int32_t scale : {1, 2}) {
        PictureBox strip;
        // Gives the strip's size for this text and scale; the call knows nothing of the tile, so
        // the position is filled in further down.
        labelStrip(text, scale, &strip);
        RgbPicture p = greyPicture(400, 200);
        PictureBox tile;
        tile.left = 20;
        tile.top = 10;
        tile.width = 300;
        tile.height = 150;
        ASSERT_TRUE(labelDraw(&p, &tile, text, scale));
        strip.left = tile.left;
        strip.top = tile.top;
        // The strip covers its box with dark and white alone; the white keeps off
        // the strip's edges; nothing else changed.
        int32_t white = 0, edgeWhite = 0;
        for (int32_t y = 0; y < p.height; ++y) {
            for (int32_t x = 0; x < p.width; ++x) {
                const uint8_t* px = &p.pixels[((size_t)y * p.width + x) * 3];
                if (!inside(&strip, x, y)) {
                    EXPECT_FALSE(changed(&p, x, y)) << x << "," << y;
                    continue;
                }
                // Pure white or nearly black and nothing between: the letters are not blended with
                // the strip, and none of the grey shows through.
                ASSERT_TRUE(px[0] == 255 || px[0] < 40) << x << "," << y;
                if (px[0] == 255) {
                    ++white;
                    // Adds 1 for a white pixel within `scale` pixels of an edge of the strip, and
                    // 0 for others. The margin grows with the letters.
                    edgeWhite += x < strip.left + scale || y < strip.top + scale ||
                                 x >= strip.left + strip.width - scale ||
                                 y >= strip.top + strip.height - scale;
                }
            }
        }
        // One dot of a letter covers scale * scale pixels, so this asks for more than 20 dots at
        // either scale and fails on an empty strip.
        EXPECT_GT(white, 20 * scale * scale);
        EXPECT_EQ(edgeWhite, 0);
    }
    PictureBox one, two;
    labelStrip(text, 1, &one);
    labelStrip(text, 2, &two);
    // Doubling the scale doubles the strip exactly, margins included.
    EXPECT_EQ(two.width, 2 * one.width);
    EXPECT_EQ(two.height, 2 * one.height);
    // The limit belongs to the larger size: a tile of exactly that width already gets letters at
    // scale 2.
    EXPECT_EQ(labelScale(kLabelLargeTileWidth - 1), 1);
    EXPECT_EQ(labelScale(kLabelLargeTileWidth), 2);
}

// A label is drawn whole or not at all, and never beyond its tile or the picture.
TEST(Label, TilesTooSmallGetNoneAndTilesOffThePictureAreCut)
{
    const char* text = "7/50 bottom";
    PictureBox strip;
    labelStrip(text, 1, &strip);
    // The smallest tile with a label is as wide as the strip and three times as high; one pixel
    // less either way and there is none. The sizes come from `labelStrip`, so the rows hold for
    // other letter shapes too.
    struct Case {
        int32_t left, top, width, height;
        bool drawn;
    } cases[] = {
        {0, 0, strip.width, 3 * strip.height, true},
        {0, 0, strip.width - 1, 3 * strip.height, false},
        {0, 0, strip.width, 3 * strip.height - 1, false},
        {3, 2, 1, 1, false},
        // Tiles reaching past the picture's sides.
        {-25, -7, strip.width + 10, 3 * strip.height, true},
        {20, 25, strip.width + 10, 3 * strip.height, true},
    };
    for (const Case& c : cases) {
        // Two strips high while the first tile is three, so even that tile reaches past the
        // bottom. Whether a label is drawn depends on the tile's own size, not on how much of it
        // is visible.
        RgbPicture p = greyPicture(strip.width, 2 * strip.height);
        PictureBox tile;
        tile.left = c.left;
        tile.top = c.top;
        tile.width = c.width;
        tile.height = c.height;
        EXPECT_EQ(labelDraw(&p, &tile, text, 1), c.drawn) << c.left << "," << c.width;
        int32_t drawn = 0;
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x)
                if (changed(&p, x, y)) {
                    ++drawn;
                    // No drawn pixel may lie outside the tile, also where the tile starts left of
                    // or above the picture.
                    EXPECT_TRUE(inside(&tile, x, y)) << x << "," << y;
                }
        // The answer must agree with the picture: where `labelDraw` says no, not one pixel has
        // changed.
        EXPECT_EQ(drawn > 0, c.drawn) << c.left << "," << c.width;
    }
}

// A yuv8 field of grey pixels whose luma tells where they came from.
static std::vector<uint8_t> numberedField(int32_t width, int32_t height, uint8_t first)
{
    // 128 is neutral chroma, so the pixels stay grey and one colour channel is enough to recognise
    // them.
    std::vector<uint8_t> field((size_t)yuv8ImageSize(width, height), 128);
    // Luma rises by 4 from pixel to pixel: 8 pixels from 20 give 20 to 48, and from 120 they give
    // 120 to 148. The two fields therefore never share a value.
    for (int32_t i = 0; i < width * height; ++i)
        field[(size_t)i] = (uint8_t)(first + 4 * i);
    return field;
}

static uint8_t redAt(const RgbPicture* p, int32_t x, int32_t y)
{
    return p->pixels[((size_t)y * p->width + x) * 3];
}

static uint8_t redOf(uint8_t luma)
{
    // Takes the expected value from the library's own conversion, so the tests say where a pixel
    // came from and do not fix the colour formula.
    Yuv8Pixel yuv = {luma, 128, 128};
    Rgb8Pixel rgb;
    yuv8ToRgb(&yuv, &rgb);
    return rgb.r;
}

TEST(Picture, FieldsOnTheirLinesOfAFrameAndScaledIntoTiles)
{
    const std::vector<uint8_t> top = numberedField(4, 2, 20), bottom = numberedField(4, 2, 120);
    RgbPicture frame = greyPicture(4, 4);
    PictureBox lines;
    // The height counts field lines and not frame lines: two lines of a field, drawn two frame
    // lines apart, span the whole frame of four.
    lines.width = 4;
    lines.height = 2;
    pictureDrawField(&frame, &lines, 2, top.data(), 4, 2);
    // One line lower puts the second field on the odd lines and leaves the even ones as the first
    // call drew them.
    lines.top = 1;
    pictureDrawField(&frame, &lines, 2, bottom.data(), 4, 2);
    // Even lines come from the top field and odd ones from the bottom: at x = 1, y = 3 the luma is
    // 120 + 4 * (1 * 4 + 1) = 140.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(redAt(&frame, x, y),
                      redOf((uint8_t)((y & 1 ? 120 : 20) + 4 * ((y / 2) * 4 + x))))
                << x << "," << y;

    // A tile of half the width and twice the height: nearest samples.
    RgbPicture sheet = greyPicture(5, 5);
    PictureBox tile;
    tile.left = 1;
    tile.top = 1;
    tile.width = 2;
    tile.height = 4;
    pictureDrawField(&sheet, &tile, 1, top.data(), 4, 2);
    const int32_t fromY[4] = {0, 0, 1, 1}, fromX[2] = {0, 2};
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            if (inside(&tile, x, y))
                EXPECT_EQ(redAt(&sheet, x, y),
                          redOf((uint8_t)(20 + 4 * (fromY[y - 1] * 4 + fromX[x - 1]))));
            else
                EXPECT_FALSE(changed(&sheet, x, y)) << x << "," << y;
        }
}

TEST(Picture, FormatFromTheExtensionAndAPngOfThePicturesSize)
{
    // Without an extension the format is PNG. A dot in a folder's name is no extension, and "-"
    // has none either. Case is ignored.
    struct Case {
        const char* path;
        bool ok;
        PictureFormat format;
    } cases[] = {
        {"a.png", true, PICTURE_PNG},  {"dir.d/sheet", true, PICTURE_PNG},
        {".png", true, PICTURE_PNG},   {"-", true, PICTURE_PNG},
        {"A.JPG", true, PICTURE_JPEG}, {"a.jpeg", true, PICTURE_JPEG},
        {"a.bmp", true, PICTURE_BMP},  {"a.tga", true, PICTURE_TGA},
        {"a.gif", false, PICTURE_PNG}, {"a.y4m", false, PICTURE_PNG},
    };
    for (const Case& c : cases) {
        // Starts as BMP, so the rows expecting PNG pass only if the call really stores its answer.
        PictureFormat format = PICTURE_BMP;
        std::string error;
        EXPECT_EQ(pictureFormat(c.path, "stills", &format, &error), c.ok) << c.path;
        if (c.ok)
            EXPECT_EQ(format, c.format) << c.path;
        else
            EXPECT_NE(error.find(": fxhost writes stills as .png, .jpg, .bmp or .tga, not ."),
                      std::string::npos)
                << error;
    }

    char name[] = "/tmp/fxhost-test-XXXXXX";
    close(mkstemp(name));
    // 300 needs two bytes, 1 * 256 + 44, so a header with its bytes in the wrong order would be
    // noticed.
    RgbPicture p = greyPicture(300, 2);
    OutputFile out;
    OutputRules rules;
    // `mkstemp` has already made the file, so the output has a file to replace.
    rules.overwrite = OVERWRITE_YES;
    std::string error;
    ASSERT_TRUE(outputOpen(&out, name, &rules, &error)) << error;
    // The file is read by its name straight afterwards without a call to `outputCommit` here, so
    // the write has to put the output in place itself.
    ASSERT_TRUE(pictureWrite(&out, PICTURE_PNG, &p, &error)) << error;
    FILE* f = fopen(name, "rb");
    // A PNG starts with an 8 byte signature, then the header chunk's length and type, 4 bytes
    // each. Width and height follow at bytes 16 and 20, highest byte first.
    uint8_t header[24] = {};
    ASSERT_EQ(fread(header, 1, sizeof header, f), sizeof header);
    fclose(f);
    remove(name);
    EXPECT_EQ(memcmp(header, "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19], 300);
    EXPECT_EQ(header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23], 2);
}

// Which clip frames make output frame i, and the positions the plug-in is told:
// the render's timeline, frame by frame.
TEST(OutputFrame, TransitionAndEffectFramesAndTheirPositions)
{
    // Four frames from frame 10: output frames 10 to 13 are rendered, earlier ones come from A and
    // later ones from B, whose frames count from the transition's start.
    Timeline plan;
    plan.duration = 4;
    plan.offset = 10;
    struct Case {
        // -1 for a clip that has no part in the frame. Length and position count fields: 2 * 4 = 8
        // for the length, and frame 13 starts at 2 * (13 - 10) = 6. B is at frame 30 - 10 = 20
        // when the output is at 30.
        int64_t index;
        int64_t frameA, frameB;
        bool render;
        int32_t length, position;
    } transitions[] = {
        {0, 0, -1, false, 0, 0},  {9, 9, -1, false, 0, 0},    // A as it is
        {10, 10, 0, true, 8, 0},  {13, 13, 3, true, 8, 6},    // the transition
        {14, -1, 4, false, 0, 0}, {30, -1, 20, false, 0, 0},  // B as it is
    };
    for (const Case& c : transitions) {
        OutputFrame f;
        transitionOutputFrame(&plan, FIELD_ORDER_BOTTOM_FIRST, c.index, &f);
        EXPECT_EQ(f.frameA, c.frameA) << c.index;
        EXPECT_EQ(f.frameB, c.frameB) << c.index;
        EXPECT_EQ(f.render, c.render) << c.index;
        // Frames passed as they are have no placement to compare.
        if (c.render) {
            EXPECT_EQ(f.placement.length, c.length) << c.index;
            EXPECT_EQ(f.placement.position[0], c.position) << c.index;
            EXPECT_EQ(f.placement.position[1], c.position + 1) << c.index;
            // With the bottom field first in time, the first of the two positions belongs to it.
            EXPECT_EQ(f.placement.parity[0], FIELD_BOTTOM) << c.index;
        }
    }
    // The output lasts until B ends: 10 + 20 = 30 frames. If B's length or the transition's place
    // is unknown, so is the total, and -1 says so.
    EXPECT_EQ(transitionOutputFrames(&plan, 20), 30);
    EXPECT_EQ(transitionOutputFrames(&plan, -1), -1);
    plan.offset = -1;
    EXPECT_EQ(transitionOutputFrames(&plan, 20), -1);

    struct EffectCase {
        // A count of -1 leaves the span open: the length is then INT32_MAX, and positions go on
        // counting from the offset, 2 * (1000 - 5) = 1990. In the last row 2 * 1073741823 =
        // 2147483646, so the second field is at the largest 32-bit number and a frame more would
        // overflow.
        int64_t offset, frames, index;
        bool render;
        int32_t length, position;
    } effects[] = {
        {5, 5, 4, false, 0, 0},
        {5, 5, 5, true, 10, 0},
        {5, 5, 9, true, 10, 8},
        {5, 5, 10, false, 0, 0},
        {5, -1, 5, true, INT32_MAX, 0},
        {5, -1, 1000, true, INT32_MAX, 1990},
        // The last frame a time can name: its second field is at the last position.
        {0, -1, kMaxTimelineFrames, true, INT32_MAX, INT32_MAX - 1},
    };
    for (const EffectCase& c : effects) {
        EffectSpan span;
        span.offset = c.offset;
        span.frames = c.frames;
        OutputFrame f;
        effectOutputFrame(&span, FIELD_ORDER_TOP_FIRST, c.index, &f);
        // An effect neither adds nor drops frames, so output frame i is always made from clip
        // frame i, inside the span or out of it.
        EXPECT_EQ(f.frameA, c.index);
        EXPECT_EQ(f.frameB, -1);
        EXPECT_EQ(f.render, c.render) << c.index;
        if (c.render) {
            EXPECT_EQ(f.placement.length, c.length) << c.index;
            EXPECT_EQ(f.placement.position[0], c.position) << c.index;
            EXPECT_EQ(f.placement.position[1], c.position + 1) << c.index;
            EXPECT_EQ(f.placement.parity[0], FIELD_TOP) << c.index;
        }
    }
}

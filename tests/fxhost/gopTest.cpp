// The GOP structure of MPEG-2 and H.264 clips that ffmpeg makes at test time,
// the segments a span needs re-encoded, and the encoder settings read back from
// a few frames encoded with them.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string.h>

#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "fxhost/media/gop.h"

namespace {

// A folder of clips for the whole run, removed at its end.
struct ClipFolder {
    std::string path;
    ClipFolder()
    {
        char name[] = "/tmp/gopTest.XXXXXX";
        if (mkdtemp(name))
            path = name;
    }
    ~ClipFolder()
    {
        if (!path.empty())
            (void)!system(("rm -rf '" + path + "'").c_str());
    }
};

ClipFolder* folder()
{
    static ClipFolder one;
    return &one;
}

// A clip of `frames` frames of a moving test picture, made with ffmpeg and
// `args`; empty where ffmpeg fails.
std::string makeClip(const std::string& name, const std::string& size, int frames,
                     const std::string& args)
{
    const std::string out = folder()->path + "/" + name;
    if (access(out.c_str(), F_OK) == 0)
        return out;
    const std::string command =
        std::string(FFMPEG_PROGRAM) + " -nostdin -v error -y -f lavfi -i testsrc2=s=" + size +
        ":r=25 -frames:v " + std::to_string(frames) + " " + args + " " + out;
    if (system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return "";
    }
    return out;
}

// A clip's video structure from its packets as the demuxer gives them.
bool readClip(const std::string& path, GopStructure* s, std::string* error)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in, nullptr) < 0) {
        *error = path + ": cannot open";
        avformat_close_input(&in);
        return false;
    }
    const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    bool ok = video >= 0 && gopInit(s, in->streams[video]->codecpar, name, error);
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == video)
            ok = gopReadPacket(s, packet->data, packet->size, packet->pts, error);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&in);
    return ok && gopFinish(s, error);
}

std::string describe(const GopStructure* s)
{
    std::string out;
    for (const GopPicture& p : s->pictures) {
        if (p.opensGop)
            out += std::string("|") + (p.closedGop ? "c" : "o");
        out += p.type + std::to_string(p.display) + (p.reference ? "r" : "") +
               (p.leading ? "L" : "") + " ";
    }
    return out;
}

// Every copied packet's references are copied packets on its own side of the
// encoded run, the segments show every frame once in order, the span is inside
// the encoded run, and the encoded frames' packets decode from decodeFirst on.
void checkPlan(const GopStructure* s, int first, int last, const GopPlanOptions* options,
               const std::vector<GopSegment>& plan)
{
    const std::vector<GopPicture>& p = s->pictures;
    const int n = (int)p.size();
    std::vector<int> side(n, -1);  // 0 copied before, 1 encoded, 2 copied after
    int encoded = 0, a = 0, b = -1;
    for (const GopSegment& seg : plan) {
        if (!seg.encode) {
            for (int i = seg.first; i <= seg.last; ++i) {
                EXPECT_EQ(side[i], -1) << "packet " << i;
                side[i] = encoded ? 2 : 0;
            }
            continue;
        }
        ++encoded;
        a = seg.first;
        b = seg.last;
        EXPECT_LE(a, first);
        EXPECT_GE(b, last);
        EXPECT_TRUE(p[seg.decodeFirst].opensGop || seg.decodeFirst == 0);
        GopPlanOptions decoding;
        decoding.resumeAtRecoveryPoint = true;
        for (int i = 0; i < n; ++i) {
            if (p[i].display < a || p[i].display > b)
                continue;
            EXPECT_EQ(side[i], -1) << "packet " << i;
            side[i] = 1;
            EXPECT_GE(i, seg.decodeFirst);
            EXPECT_LE(i, seg.decodeLast);
            for (int r : gopReferences(s, i, &decoding))
                EXPECT_GE(r, seg.decodeFirst) << "frame " << p[i].display;
        }
    }
    EXPECT_EQ(encoded, 1);
    for (int i = 0; i < n; ++i) {
        EXPECT_NE(side[i], -1) << "packet " << i << " is in no segment";
        if (side[i] == 0) {
            EXPECT_LT(p[i].display, a) << "packet " << i;
        }
        if (side[i] == 2) {
            EXPECT_GT(p[i].display, b) << "packet " << i;
        }
        if (side[i] == 0 || side[i] == 2) {
            for (int r : gopReferences(s, i, options))
                EXPECT_EQ(side[r], side[i]) << "packet " << i << " references packet " << r;
        }
    }
}

std::string segmentsText(const std::vector<GopSegment>& plan)
{
    std::string out;
    for (const GopSegment& seg : plan)
        out += (out.empty() ? "" : " ") + std::string(seg.encode ? "encode " : "copy ") +
               std::to_string(seg.first) + "-" + std::to_string(seg.last) +
               (seg.encode ? " from " + std::to_string(seg.decodeFirst) + "-" +
                                 std::to_string(seg.decodeLast)
                           : "");
    return out;
}

struct PlanClip {
    const char* file;
    const char* args;
};

const PlanClip kOpenMpeg2{"open.ts", "-c:v mpeg2video -g 12 -bf 2 -sc_threshold 1000000000 "
                                     "-mpv_flags +strict_gop"};
const PlanClip kClosedMpeg2{"closed.mov", "-c:v mpeg2video -g 15 -bf 2 -flags +cgop "
                                          "-sc_threshold 1000000000 -mpv_flags +strict_gop"};
const PlanClip kIdrH264{"idr.mp4", "-c:v libx264 -preset veryfast "
                                   "-x264-params keyint=12:min-keyint=12:scenecut=0:bframes=3"};
const PlanClip kOpenH264{"opengop.ts", "-c:v libx264 -preset veryfast -x264-params "
                                       "keyint=12:min-keyint=12:scenecut=0:bframes=3:open-gop=1"};

GopStructure* planClip(const PlanClip* clip)
{
    static std::map<std::string, GopStructure> read;
    auto found = read.find(clip->file);
    if (found != read.end())
        return &found->second;
    GopStructure* s = &read[clip->file];
    std::string error;
    EXPECT_TRUE(readClip(makeClip(clip->file, "352x288", 40, clip->args), s, &error)) << error;
    return s;
}

// The structure as text: each packet's type and frame, "r" a reference, "L" a
// leading picture, "|c" and "|o" a closed and an open GOP's start.
TEST(GopStructure, PicturesOfEachClip)
{
    const struct {
        const PlanClip* clip;
        const char* expected;
    } cases[] = {
        // ffmpeg's open GOPs: the I of each GOP after the first comes before two
        // B-frames it shows after.
        {&kOpenMpeg2, "|cI0r P3r B1 B2 P6r B4 B5 P9r B7 B8 P11r B10 "
                      "|oI14r B12L B13L P17r B15 B16 P20r B18 B19 P23r B21 B22 "
                      "|oI26r B24L B25L P29r B27 B28 P32r B30 B31 P35r B33 B34 "
                      "|oI38r B36L B37L P39r "},
        {&kClosedMpeg2, "|cI0r P3r B1 B2 P6r B4 B5 P9r B7 B8 P12r B10 B11 P14r B13 "
                        "|cI15r P18r B16 B17 P21r B19 B20 P24r B22 B23 P27r B25 B26 P29r B28 "
                        "|cI30r P33r B31 B32 P36r B34 B35 P39r B37 B38 "},
        // x264's B-pyramid: the middle B of three is a reference.
        {&kIdrH264, "|cI0r P4r B2r B1 B3 P8r B6r B5 B7 P11r B9r B10 "
                    "|cI12r P16r B14r B13 B15 P19r B17r B18 P23r B21r B20 B22 "
                    "|cI24r P28r B26r B25 B27 P32r B30r B29 B31 P35r B33r B34 "
                    "|cI36r P39r B37r B38 "},
        // x264's open GOPs: a non-IDR I with a recovery point, and leading
        // pictures, one of them a reference.
        {&kOpenH264, "|cI0r P4r B2r B1 B3 P8r B6r B5 B7 "
                     "|oI12r B10rL B9L B11L P16r B14r B13 B15 P19r B17r B18 P23r B21r B20 B22 "
                     "|oI24r P28r B26r B25 B27 P32r B30r B29 B31 "
                     "|oI36r B34rL B33L B35L P39r B37r B38 "},
    };
    for (const auto& c : cases) {
        const GopStructure* s = planClip(c.clip);
        EXPECT_EQ(describe(s), c.expected) << c.clip->file;
        for (const GopPicture& p : s->pictures) {
            if (p.opensGop && !p.idr && s->codec == GOP_CODEC_H264) {
                EXPECT_EQ(p.recoveryFrames, 0) << c.clip->file;
            }
        }
    }
    EXPECT_EQ(planClip(&kIdrH264)->lengthSize, 4);
    EXPECT_EQ(planClip(&kOpenH264)->lengthSize, 0);
}

// Spans mid-GOP, on a GOP's bounds, at the clip's start and end, in open and
// closed GOPs, against segments worked out by hand from the structures above.
TEST(GopPlan, SegmentsOfSpans)
{
    const struct {
        const PlanClip* clip;
        int first, last;
        bool resume;
        const char* segments;
        std::vector<const char*> reasons;  // each a reason's start, in order
    } cases[] = {
        // Mid-GOP: B15 shows before the span but is decoded after P17 in it; the
        // GOP's rest predicts from the span, and the next GOP's leading B24 and
        // B25 from its last P.
        {&kOpenMpeg2,
         16,
         18,
         false,
         "copy 0-14 encode 15-25 from 12-26 copy 24-24 copy 27-39",
         {"the span starts mid-GOP", "the span ends mid-GOP", "open GOP at frame 26",
          "re-encoded to frame 25"}},
        // A whole open GOP: only the next GOP's leading B-frames (its own leading
        // B12 and B13 decode from the GOP before).
        {&kOpenMpeg2,
         12,
         23,
         false,
         "copy 0-11 encode 12-25 from 0-26 copy 24-24 copy 27-39",
         {"open GOP at frame 26", "re-encoded to frame 25"}},
        // The clip's start, and its end (B36 is decoded after I38).
        {&kOpenMpeg2,
         0,
         2,
         false,
         "encode 0-13 from 0-14 copy 12-12 copy 15-39",
         {"the span ends mid-GOP", "open GOP at frame 14", "re-encoded to frame 13"}},
        {&kOpenMpeg2,
         37,
         39,
         false,
         "copy 0-35 encode 36-39 from 24-39",
         {"the span starts mid-GOP"}},
        {&kOpenMpeg2, 0, 39, false, "encode 0-39 from 0-39", {}},
        // Closed GOPs: a GOP alone, and a span across a GOP boundary.
        {&kClosedMpeg2, 15, 29, false, "copy 0-14 encode 15-29 from 15-29 copy 30-39", {}},
        {&kClosedMpeg2,
         13,
         16,
         false,
         "copy 0-12 encode 13-29 from 0-29 copy 30-39",
         {"the span ends mid-GOP", "re-encoded to frame 29"}},
        // H.264 with an IDR each GOP, length-prefixed: B13 predicts from B14.
        {&kIdrH264,
         14,
         14,
         false,
         "copy 0-12 encode 13-23 from 12-23 copy 24-39",
         {"the span starts mid-GOP", "the span ends mid-GOP", "re-encoded to frame 23"}},
        {&kIdrH264, 24, 35, false, "copy 0-23 encode 24-35 from 24-35 copy 36-39", {}},
        // x264's open GOPs: without leave to restart at a recovery point, the
        // rest of the clip; with it, the leading pictures, and the rest of their
        // GOP, where one of them is a reference.
        {&kOpenH264,
         4,
         6,
         false,
         "copy 0-0 encode 1-39 from 0-39",
         {"the span starts mid-GOP", "the span ends mid-GOP", "open GOP at frame 12",
          "the GOP at frame 12 opens with a recovery point",
          "the GOP at frame 24 opens with a recovery point", "open GOP at frame 36",
          "the GOP at frame 36 opens with a recovery point", "re-encoded to frame 39"}},
        {&kOpenH264,
         4,
         6,
         true,
         "copy 0-0 encode 1-23 from 0-23 copy 24-39",
         {"the span starts mid-GOP", "the span ends mid-GOP", "open GOP at frame 12",
          "the GOP at frame 12: its leading reference", "re-encoded to frame 23"}},
        {&kOpenH264,
         24,
         32,
         true,
         "copy 0-23 encode 24-39 from 24-39",
         {"open GOP at frame 36", "the GOP at frame 36: its leading reference",
          "re-encoded to frame 39"}},
    };
    for (const auto& c : cases) {
        const GopStructure* s = planClip(c.clip);
        GopPlanOptions options;
        options.resumeAtRecoveryPoint = c.resume;
        std::vector<GopSegment> plan;
        std::string error;
        const std::string what = std::string(c.clip->file) + " frames " + std::to_string(c.first) +
                                 "-" + std::to_string(c.last);
        ASSERT_TRUE(gopPlan(s, c.first, c.last, &options, &plan, &error)) << error;
        EXPECT_EQ(segmentsText(plan), c.segments) << what;
        std::vector<std::string> reasons;
        for (const GopSegment& seg : plan)
            reasons.insert(reasons.end(), seg.reasons.begin(), seg.reasons.end());
        std::string all;
        for (const std::string& r : reasons)
            all += "\n  " + r;
        EXPECT_EQ(reasons.size(), c.reasons.size()) << what << all;
        for (size_t k = 0; k < reasons.size() && k < c.reasons.size(); ++k)
            EXPECT_EQ(reasons[k].compare(0, strlen(c.reasons[k]), c.reasons[k]), 0) << what << all;
        checkPlan(s, c.first, c.last, &options, plan);
    }
}

// Every span of one to four frames of each clip gives a plan that decodes.
TEST(GopPlan, EverySpanDecodes)
{
    for (const PlanClip* clip : {&kOpenMpeg2, &kClosedMpeg2, &kIdrH264, &kOpenH264})
        for (bool resume : {false, true}) {
            const GopStructure* s = planClip(clip);
            GopPlanOptions options;
            options.resumeAtRecoveryPoint = resume;
            const int n = (int)s->pictures.size();
            for (int first = 0; first < n; ++first)
                for (int last = first; last < std::min(n, first + 4); ++last) {
                    std::vector<GopSegment> plan;
                    std::string error;
                    ASSERT_TRUE(gopPlan(s, first, last, &options, &plan, &error)) << error;
                    SCOPED_TRACE(std::string(clip->file) + " " + std::to_string(first) + "-" +
                                 std::to_string(last));
                    checkPlan(s, first, last, &options, plan);
                }
            std::vector<GopSegment> plan;
            std::string error;
            EXPECT_FALSE(gopPlan(s, 3, n, &options, &plan, &error));
            EXPECT_EQ(error, std::string(clip->file) + ": frames 3 to " + std::to_string(n) +
                                 " are not inside its " + std::to_string(n));
        }
}

}  // namespace

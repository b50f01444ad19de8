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
#include <libavutil/crc.h>
#include <libavutil/log.h>
}

#include "fxhost/media/gop.h"
#include "tests/fxhost/clipFolder.h"

namespace {

ClipFolder* folder()
{
    static ClipFolder one("/tmp/gopTest.XXXXXX");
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

// A clip's video packets as the demuxer gives them, and its parameters.
struct ClipPackets {
    std::string name;
    AVCodecParameters* par = nullptr;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int64_t> pts;
    ~ClipPackets() { avcodec_parameters_free(&par); }
};

bool readPackets(const std::string& path, ClipPackets* clip)
{
    clip->name = path.substr(path.rfind('/') + 1);
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in, nullptr) < 0) {
        avformat_close_input(&in);
        return false;
    }
    const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        clip->par = avcodec_parameters_alloc();
        avcodec_parameters_copy(clip->par, in->streams[video]->codecpar);
    }
    AVPacket* packet = av_packet_alloc();
    while (video >= 0 && av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == video) {
            clip->packets.emplace_back(packet->data, packet->data + packet->size);
            clip->pts.push_back(packet->pts);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&in);
    return video >= 0;
}

// A clip's video structure from its packets.
bool readClip(const std::string& path, GopStructure* s, std::string* error)
{
    ClipPackets clip;
    if (!readPackets(path, &clip)) {
        *error = path + ": cannot open";
        return false;
    }
    if (!gopInit(s, clip.par, clip.name, error))
        return false;
    for (size_t i = 0; i < clip.packets.size(); ++i)
        if (!gopReadPacket(s, clip.packets[i].data(), (int)clip.packets[i].size(), clip.pts[i],
                           error))
            return false;
    return gopFinish(s, error);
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
    std::vector<int> picture(s->packets);  // by packet
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < p[i].packets; ++k)
            picture[p[i].packet + k] = i;
    std::vector<int> side(n, -1);  // 0 copied before, 1 encoded, 2 copied after
    int encoded = 0, a = 0, b = -1;
    for (const GopSegment& seg : plan) {
        if (!seg.encode) {
            EXPECT_EQ(p[picture[seg.first]].packet, seg.first);
            EXPECT_EQ(p[picture[seg.last]].packet + p[picture[seg.last]].packets - 1, seg.last);
            for (int i = picture[seg.first]; i <= picture[seg.last]; ++i) {
                EXPECT_EQ(side[i], -1) << "picture " << i;
                side[i] = encoded ? 2 : 0;
            }
            continue;
        }
        ++encoded;
        a = seg.first;
        b = seg.last;
        EXPECT_LE(a, first);
        EXPECT_GE(b, last);
        const int decodeFirst = picture[seg.decodeFirst], decodeLast = picture[seg.decodeLast];
        EXPECT_TRUE(p[decodeFirst].opensGop || decodeFirst == 0);
        GopPlanOptions decoding;
        decoding.resumeAtRecoveryPoint = true;
        for (int i = 0; i < n; ++i) {
            if (p[i].display < a || p[i].display > b)
                continue;
            EXPECT_EQ(side[i], -1) << "picture " << i;
            side[i] = 1;
            EXPECT_GE(i, decodeFirst);
            EXPECT_LE(i, decodeLast);
            for (int r : gopReferences(s, i, &decoding))
                EXPECT_GE(r, decodeFirst) << "frame " << p[i].display;
        }
    }
    EXPECT_EQ(encoded, 1);
    for (int i = 0; i < n; ++i) {
        EXPECT_NE(side[i], -1) << "picture " << i << " is in no segment";
        if (side[i] == 0) {
            EXPECT_LT(p[i].display, a) << "picture " << i;
        }
        if (side[i] == 2) {
            EXPECT_GT(p[i].display, b) << "picture " << i;
        }
        if (side[i] == 0 || side[i] == 2) {
            for (int r : gopReferences(s, i, options))
                EXPECT_EQ(side[r], side[i]) << "picture " << i << " references picture " << r;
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

// The plan of frames [first, last]: its segments, and its reasons, each by
// its start, in order; and that it decodes.
void expectPlan(const GopStructure* s, const std::string& what, int first, int last, bool resume,
                const char* segments, const std::vector<const char*>& reasons)
{
    GopPlanOptions options;
    options.resumeAtRecoveryPoint = resume;
    std::vector<GopSegment> plan;
    std::string error;
    ASSERT_TRUE(gopPlan(s, first, last, &options, &plan, &error)) << error;
    const std::string where =
        what + " frames " + std::to_string(first) + "-" + std::to_string(last);
    EXPECT_EQ(segmentsText(plan), segments) << where;
    std::vector<std::string> said;
    std::string all;
    for (const GopSegment& seg : plan)
        for (const std::string& r : seg.reasons) {
            said.push_back(r);
            all += "\n  " + r;
        }
    EXPECT_EQ(said.size(), reasons.size()) << where << all;
    for (size_t k = 0; k < said.size() && k < reasons.size(); ++k)
        EXPECT_EQ(said[k].compare(0, strlen(reasons[k]), reasons[k]), 0) << where << all;
    checkPlan(s, first, last, &options, plan);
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

// The clip's file, made on first use (each test may run alone).
std::string planClipPath(const PlanClip* clip)
{
    return makeClip(clip->file, "352x288", 40, clip->args);
}

GopStructure* planClip(const PlanClip* clip)
{
    static std::map<std::string, GopStructure> read;
    auto found = read.find(clip->file);
    if (found != read.end())
        return &found->second;
    GopStructure* s = &read[clip->file];
    std::string error;
    EXPECT_TRUE(readClip(planClipPath(clip), s, &error)) << error;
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
    // Each GOP carries the stream's headers, but in MP4 (they are in avcC).
    for (const PlanClip* clip : {&kOpenMpeg2, &kClosedMpeg2, &kIdrH264, &kOpenH264}) {
        for (const GopPicture& p : planClip(clip)->pictures) {
            EXPECT_EQ(p.headers, p.opensGop && clip != &kIdrH264) << clip->file << " " << p.display;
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
    for (const auto& c : cases)
        expectPlan(planClip(c.clip), c.clip->file, c.first, c.last, c.resume, c.segments,
                   c.reasons);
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

// A source clip's frames encoded anew with the settings read from it: the
// settings read back from those packets.
bool reencode(const std::string& path, const GopSettings* settings, const char* encoder,
              GopSettings* back, std::string* error)
{
    av_log_set_level(AV_LOG_ERROR);  // not the encoders' statistics
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in, nullptr) < 0) {
        *error = path + ": cannot open";
        return false;
    }
    const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodecParameters* par = in->streams[video]->codecpar;
    AVCodecContext* d = avcodec_alloc_context3(avcodec_find_decoder(par->codec_id));
    avcodec_parameters_to_context(d, par);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    AVCodecContext* e = avcodec_alloc_context3(codec);
    AVDictionary* options = nullptr;
    if (strcmp(encoder, "libx264") == 0)
        av_dict_set(&options, "preset", "veryfast", 0);  // speed only: the structure is set
    gopEncoderSetup(settings, e, &options);
    bool ok = avcodec_open2(d, nullptr, nullptr) >= 0 && avcodec_open2(e, codec, &options) >= 0;
    if (!ok)
        *error = path + ": the encoder does not open with the settings";
    EXPECT_EQ(av_dict_count(options), 0);
    av_dict_free(&options);
    GopStructure s;
    AVCodecParameters* out = avcodec_parameters_alloc();
    avcodec_parameters_from_context(out, e);
    ok = ok && gopInit(&s, out, "re-encoded", error);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t pts = 0;
    auto drain = [&]() {
        while (ok && avcodec_receive_packet(e, packet) >= 0) {
            ok = gopReadPacket(&s, packet->data, packet->size, packet->pts, error);
            av_packet_unref(packet);
        }
    };
    auto feed = [&](bool last) {
        avcodec_send_packet(d, last ? nullptr : packet);
        while (ok && avcodec_receive_frame(d, frame) >= 0) {
            frame->pts = pts++;
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            frame->interlaced_frame = settings->interlaced;
            frame->top_field_first = settings->topFieldFirst;
            ok = avcodec_send_frame(e, frame) >= 0;
            av_frame_unref(frame);
            drain();
        }
    };
    while (ok && av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == video) {
            AVPacket* held = av_packet_clone(packet);
            av_packet_unref(packet);
            std::swap(packet, held);
            feed(false);
            av_packet_free(&packet);
            packet = held;
        }
        av_packet_unref(packet);
    }
    feed(true);
    avcodec_send_frame(e, nullptr);
    drain();
    ok = ok && gopFinish(&s, error) && gopSettings(&s, back, error);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_parameters_free(&out);
    avcodec_free_context(&e);
    avcodec_free_context(&d);
    avformat_close_input(&in);
    return ok;
}

// The settings that differ from a record's defaults, "name value, ...".
std::string settingsText(const GopSettings* settings)
{
    const GopSettings none;
    const std::string diff = gopSettingsDiff(settings, &none);
    std::string out;
    for (size_t at = 0; at < diff.size();) {
        size_t end = diff.find(", ", at);
        end = end == std::string::npos ? diff.size() : end;
        const std::string one = diff.substr(at, end - at);
        out += (out.empty() ? "" : ", ") + one.substr(0, one.find(" / "));
        at = end + 2;
    }
    return out;
}

// A matrix of 64 values, in natural order, as ffmpeg's -intra_matrix takes it:
// no two alike across the diagonal, so that an order mixed up shows.
std::string matrixText(int base)
{
    std::string out;
    for (int i = 0; i < 64; ++i)
        out += (i ? "," : "") + std::to_string(base + (i / 8) * 3 + (i % 8) * 2);
    return out;
}

// Clips as cameras and broadcast make them; the settings read from each, and
// read again from a few of its frames encoded with them.
TEST(GopSettings, RoundTripOfTheEncoderSettings)
{
    const std::string intra = matrixText(8), inter = matrixText(16);
    const struct {
        const char* file;
        const char* size;
        int frames;
        std::string args;
        const char* encoder;
        const char* expected;  // the source's settings in gopSettingsDiff's words
    } cases[] = {
        // HDV 1080i: 1440x1080 4:2:0 anamorphic, CBR 25 Mb/s, open GOPs of 12, M=3.
        {"hdv.ts", "1440x1080", 27,
         "-c:v mpeg2video -pix_fmt yuv420p -flags +ildct+ilme -top 1 -g 12 -bf 2 -b:v 25M "
         "-minrate 25M -maxrate 25M -bufsize 9781248 -profile:v 4 -level:v 6 -aspect 16:9 "
         "-sc_threshold 1000000000 -mpv_flags +strict_gop -color_primaries bt709 "
         "-color_trc bt709 -colorspace bt709 -gop_timecode 10:00:00:00",
         "mpeg2video",
         "codec 1, width 1440, height 1080, format 0, rate 25/1, aspect 4/3, primaries 1, transfer "
         "1, matrix 1, "
         "interlaced 1, topFieldFirst 1, profile 4, level 6, gopLength 12, anchorDistance 3, "
         "closedGops 0, bitRate 25000000, bufferSize 9781248, constantRate 1, "
         "timecode 10:00:00:00"},
        // Closed GOPs of 15, bottom field first, VBR, custom matrices, the MPEG-2
        // tables and scan, 9-bit DC, in MOV.
        {"closed15.mov", "720x576", 32,
         "-c:v mpeg2video -pix_fmt yuv420p -flags +ildct+ilme+cgop -top 0 -g 15 -bf 2 "
         "-b:v 6M -maxrate 8M -bufsize 1835008 -qmax 28 -intra_matrix " +
             intra + " -inter_matrix " + inter +
             " -dc 9 -intra_vlc 1 -non_linear_quant 1 -alternate_scan 1 -aspect 4:3 "
             "-sc_threshold 1000000000 -mpv_flags +strict_gop",
         "mpeg2video",
         "codec 1, width 720, height 576, format 0, rate 25/1, aspect 16/15, interlaced 1, "
         "profile 4, level 8, gopLength 15, anchorDistance 3, bitRate 8000000, "
         "bufferSize 1835008, alternateScan 1, intraVlc 1, intraDcPrecision 9, qScaleType 1, "
         "customIntra 1, customInter 1, intraMatrix differs, interMatrix differs, "
         "timecode 00:00:00:00"},
        // XDCAM HD422 1080i: 4:2:2 profile at high level, CBR 50 Mb/s, in MXF.
        {"xdcam.mxf", "1920x1080", 25,
         "-c:v mpeg2video -pix_fmt yuv422p -flags +ildct+ilme -top 1 -g 12 -bf 2 -b:v 50M "
         "-minrate 50M -maxrate 50M -bufsize 17825792 -rc_init_occupancy 17825792 "
         "-profile:v 0 -level:v 2 -dc 10 -intra_vlc 1 -non_linear_quant 1 -qmin 1 -qmax 28 "
         "-aspect 16:9 -sc_threshold 1000000000 -mpv_flags +strict_gop",
         "mpeg2video",
         "codec 1, width 1920, height 1080, format 4, rate 25/1, aspect 1/1, interlaced 1, "
         "topFieldFirst 1, level 2, gopLength 12, anchorDistance 3, closedGops 0, "
         "bitRate 50000000, bufferSize 17825792, "
         "constantRate 1, intraVlc 1, intraDcPrecision 10, qScaleType 1, "
         "timecode 00:00:00:00"},
        // Broadcast 720p: main profile, CAVLC, progressive, B-frames but no
        // pyramid, CBR HRD.
        {"broadcast.ts", "1280x720", 52,
         "-c:v libx264 -preset veryfast -pix_fmt yuv420p -profile:v main -level:v 3.1 "
         "-x264-params keyint=25:min-keyint=25:scenecut=0:bframes=2:b-adapt=0:b-pyramid=none:"
         "ref=2:cabac=0:weightp=0:nal-hrd=cbr:bitrate=6000:vbv-maxrate=6000:vbv-bufsize=3000",
         "libx264",
         "codec 2, width 1280, height 720, format 0, rate 25/1, aspect 1/1, profile 77, "
         "level 31, gopLength 25, anchorDistance 3, bitRate 6000000, bufferSize 3000000, "
         "constantRate 1, refFrames 2, bFrames 2, nalHrd 1"},
        // AVCHD 1080i: libx264 high profile, MBAFF top field first, B-pyramid,
        // VBR HRD, in M2TS.
        {"avchd.m2ts", "1920x1080", 25,
         "-c:v libx264 -preset veryfast -pix_fmt yuv420p -flags +ildct+ilme -aspect 16:9 "
         "-profile:v high -level:v 4.0 -color_primaries bt709 -color_trc bt709 "
         "-colorspace bt709 -x264-params interlaced=1:tff=1:keyint=12:min-keyint=12:"
         "scenecut=0:bframes=3:b-adapt=0:b-pyramid=normal:ref=4:weightp=0:nal-hrd=vbr:"
         "vbv-maxrate=15000:vbv-bufsize=15000",
         "libx264",
         "codec 2, width 1920, height 1080, format 0, rate 25/1, aspect 1/1, primaries 1, "
         "transfer 1, matrix 1, interlaced 1, topFieldFirst 1, profile 100, level 40, "
         "gopLength 12, anchorDistance 4, bitRate 15000000, bufferSize 15000000, cabac 1, "
         "mbaff 1, transform8x8 1, refFrames 4, bFrames 3, bPyramid 1, nalHrd 1"},
    };
    for (const auto& c : cases) {
        GopStructure s;
        GopSettings source, back;
        std::string error;
        ASSERT_TRUE(readClip(makeClip(c.file, c.size, c.frames, c.args), &s, &error)) << error;
        ASSERT_TRUE(gopSettings(&s, &source, &error)) << error;
        EXPECT_EQ(settingsText(&source), c.expected) << c.file;
        if (!source.timecode.empty()) {
            EXPECT_EQ(gopTimecodeAt(&source, 0), source.timecode);
        }
        if (source.customIntra) {
            // As ffmpeg took them: in natural order.
            for (int i = 0; i < 64; ++i) {
                EXPECT_EQ(source.intraMatrix[i], 8 + (i / 8) * 3 + (i % 8) * 2) << i;
                EXPECT_EQ(source.interMatrix[i], 16 + (i / 8) * 3 + (i % 8) * 2) << i;
            }
        }
        ASSERT_TRUE(reencode(folder()->path + "/" + c.file, &source, c.encoder, &back, &error))
            << error;
        EXPECT_EQ(gopSettingsDiff(&source, &back), "") << c.file;
    }
}

// Headers cut short or damaged anywhere are refused with the packet's number,
// or read as something; never read outside the packet (the sanitizers watch).
TEST(GopStructure, DamagedHeaders)
{
    for (const PlanClip* clip : {&kOpenMpeg2, &kIdrH264, &kOpenH264}) {
        ClipPackets packets;
        ASSERT_TRUE(readPackets(planClipPath(clip), &packets));
        GopStructure fresh;
        std::string error;
        ASSERT_TRUE(gopInit(&fresh, packets.par, packets.name, &error)) << error;
        uint32_t seed = 1;
        for (int k : {0, 1, 2, 12}) {
            const std::vector<uint8_t>& whole = packets.packets[k];
            GopStructure* s = new GopStructure;
            // The packets before it, read as they are (the parameter sets of TS).
            *s = fresh;
            for (int i = 0; i < k; ++i)
                ASSERT_TRUE(gopReadPacket(s, packets.packets[i].data(),
                                          (int)packets.packets[i].size(), i, &error));
            const GopStructure before = *s;
            const std::string prefix = packets.name + ": packet " + std::to_string(k) + ": ";
            for (int round = 0; round < 600; ++round) {
                // Cut short at every length of its headers, then damaged bytes.
                const int size =
                    round < 300 ? std::min<int>(round, (int)whole.size()) : (int)whole.size();
                std::vector<uint8_t> bytes(whole.begin(), whole.begin() + size);
                if (round >= 300)
                    for (int flips = 0; flips < 4; ++flips) {
                        seed = seed * 1103515245 + 12345;
                        const int at = (int)(seed >> 8) % std::min(size, 400);
                        bytes[at] ^= (uint8_t)(1 << (seed >> 28 & 7));
                    }
                std::vector<uint8_t> exact(bytes);  // no slack past its end
                *s = before;
                std::string why;
                if (!gopReadPacket(s, exact.empty() ? nullptr : exact.data(), (int)exact.size(), k,
                                   &why)) {
                    EXPECT_EQ(why.compare(0, prefix.size(), prefix), 0) << why;
                }
            }
            delete s;
        }
    }
}

// What each kind of broken header is called.
TEST(GopStructure, BrokenHeadersWorded)
{
    const struct {
        const PlanClip* clip;
        std::vector<uint8_t> bytes;
        const char* expected;
    } cases[] = {
        {&kOpenMpeg2, {0, 0, 1, 0xB2, 0x10}, "no picture header in it"},
        {&kOpenMpeg2, {0, 0, 1, 0xB5, 0x10}, "its sequence extension is cut short"},
        {&kOpenMpeg2, {0, 0, 1, 0xB3, 0x16, 0x01}, "its sequence header is cut short"},
        {&kOpenMpeg2, {0, 0, 1, 0xB8, 0}, "its GOP header is cut short"},
        {&kOpenMpeg2,
         {0, 0, 1, 0x00, 0x00, 0x00, 0xFF, 0xFF},
         "its picture header is of coding type 0"},
        {&kOpenH264, {0, 0, 1, 0x09, 0xF0}, "no slice in it"},
        {&kOpenH264, {0, 0, 1, 0xB5}, "a NAL unit's forbidden bit is set"},
        {&kOpenH264, {1, 2, 3}, "no start code in it"},
        {&kOpenH264,
         {0, 0, 1, 0x41, 0x9A, 0xFF},
         "a slice header does not parse (or names no known PPS)"},
        {&kIdrH264, {0, 0, 1, 0xB5}, "a NAL unit's length runs past its end"},
        {&kIdrH264, {0, 0, 0, 2, 0x67, 0x64}, "its SPS does not parse"},
    };
    for (const auto& c : cases) {
        ClipPackets packets;
        ASSERT_TRUE(readPackets(planClipPath(c.clip), &packets));
        GopStructure s;
        std::string error;
        ASSERT_TRUE(gopInit(&s, packets.par, packets.name, &error)) << error;
        EXPECT_FALSE(gopReadPacket(&s, c.bytes.data(), (int)c.bytes.size(), 0, &error));
        EXPECT_EQ(error, packets.name + ": packet 0: " + c.expected);
    }
}

// A structure written as describe() writes it ("|c" a closed GOP or an IDR,
// "|o" an open GOP or a recovery point of `recovery` frames).
GopStructure fixture(GopCodec codec, const char* text, int recovery)
{
    GopStructure s;
    s.codec = codec;
    s.name = "fixture";
    for (const char* at = text; *at;) {
        GopPicture p;
        if (*at == '|') {
            p.opensGop = true;
            p.closedGop = p.idr = at[1] == 'c';
            p.idr &= codec == GOP_CODEC_H264;
            p.recoveryFrames = p.idr ? 0 : recovery;
            at += 2;
        }
        p.type = *at++;
        char* end;
        p.pts = strtol(at, &end, 10);
        at = end;
        p.reference = *at == 'r';
        while (*at && *at != ' ')
            ++at;
        while (*at == ' ')
            ++at;
        p.packet = s.packets++;
        s.pictures.push_back(p);
    }
    std::string error;
    EXPECT_TRUE(gopFinish(&s, &error)) << error;
    return s;
}

// What no clip of ffmpeg's has: an MPEG-2 closed GOP with leading B-frames
// (predicted from its I alone), and an H.264 recovery point some frames after
// its I.
TEST(GopPlan, SegmentsOfHandMadeStructures)
{
    const char* mpeg2 = "|cI0r P3r B1 B2 P6r B4 B5 |%I9r B7 B8 P12r B10 B11";
    const char* h264 = "|cI0r P1r P2r P3r |oI4r P5r P6r P7r";
    const struct {
        GopCodec codec;
        const char* text;
        char gop;      // the second GOP's kind, in place of the % above
        int recovery;  // H.264: its frames to the recovery point
        int first, last;
        const char* segments;
        std::vector<const char*> reasons;
    } cases[] = {
        {GOP_CODEC_MPEG2,
         mpeg2,
         'c',
         0,
         0,
         5,
         "encode 0-6 from 0-6 copy 7-12",
         {"the span ends mid-GOP", "re-encoded to frame 6"}},
        {GOP_CODEC_MPEG2,
         mpeg2,
         'o',
         0,
         0,
         5,
         "encode 0-8 from 0-9 copy 7-7 copy 10-12",
         {"the span ends mid-GOP", "open GOP at frame 9", "re-encoded to frame 8"}},
        // B7 of a closed GOP is decoded from its GOP alone, and B8 is copied.
        {GOP_CODEC_MPEG2,
         mpeg2,
         'c',
         0,
         7,
         7,
         "copy 0-6 encode 7-7 from 7-8 copy 7-7 copy 9-12",
         {}},
        // B8 would follow the encoded frames but predicts from P6 before them.
        {GOP_CODEC_MPEG2,
         mpeg2,
         'o',
         0,
         7,
         7,
         "copy 0-6 encode 7-8 from 0-9 copy 7-7 copy 10-12",
         {"open GOP at frame 9", "re-encoded to frame 8"}},
        {GOP_CODEC_H264, h264, 'o', 0, 0, 3, "encode 0-3 from 0-3 copy 4-7", {}},
        {GOP_CODEC_H264,
         h264,
         'o',
         2,
         0,
         3,
         "encode 0-7 from 0-7",
         {"the GOP at frame 4 recovers only 2 frames after its I", "the span ends mid-GOP",
          "re-encoded to frame 7"}},
        {GOP_CODEC_H264,
         h264,
         'o',
         2,
         4,
         4,
         "copy 0-3 encode 4-7 from 0-7",
         {"the GOP at frame 4 recovers only 2 frames after its I", "the span ends mid-GOP",
          "re-encoded to frame 7"}},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        if (text.find('%') != std::string::npos)
            text[text.find('%')] = c.gop;
        const GopStructure s = fixture(c.codec, text.c_str(), c.recovery);
        expectPlan(&s, text, c.first, c.last, true, c.segments, c.reasons);
    }
}

// Headers written bit by bit, for what FFmpeg's encoders do not make: field
// pictures.
struct BitWriter {
    std::vector<uint8_t> bytes;
    int bits = 0;
    void put(int n, uint32_t v)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= ((v >> i) & 1) << (7 - bits % 8);
            ++bits;
        }
    }
    void ue(uint32_t v)
    {
        int n = 0;
        while ((v + 1) >> (n + 1))
            ++n;
        put(n, 0);
        put(n + 1, v + 1);
    }
    void startCode(int code)
    {
        while (bits % 8)
            put(1, 0);
        put(24, 1);
        put(8, code);
    }
};

// An H.264 NAL unit of the writer's bits (with its stop bit), in Annex B form.
void nalAppend(std::vector<uint8_t>* packet, int header, BitWriter w)
{
    w.put(1, 1);
    const uint8_t start[] = {0, 0, 0, 1};
    packet->insert(packet->end(), start, start + 4);
    packet->push_back((uint8_t)header);
    int zeros = 0;
    for (uint8_t byte : w.bytes) {
        if (zeros >= 2 && byte <= 3) {
            packet->push_back(3);
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        packet->push_back(byte);
    }
}

// An H.264 field: a slice header of an IDR, a reference or a non-reference
// field, the SPS and PPS before the first.
std::vector<uint8_t> h264Field(char type, bool idr, bool reference, int frameNum, bool bottom,
                               bool parameterSets)
{
    std::vector<uint8_t> packet;
    if (parameterSets) {
        BitWriter sps;
        sps.put(8, 77);  // main profile
        sps.put(8, 0);
        sps.put(8, 30);
        sps.ue(0);
        sps.ue(0);  // log2_max_frame_num 4
        sps.ue(0);  // POC type 0
        sps.ue(0);  // log2_max_poc_lsb 4
        sps.ue(2);
        sps.put(1, 0);
        sps.ue(44);     // 720 wide
        sps.ue(17);     // 576 lines in 18 map units of 32
        sps.put(1, 0);  // frame_mbs_only: none
        sps.put(1, 0);  // no MBAFF: field pictures
        sps.put(1, 1);
        sps.put(1, 0);
        sps.put(1, 0);  // no VUI
        nalAppend(&packet, 0x67, sps);
        BitWriter pps;
        pps.ue(0);
        pps.ue(0);
        pps.put(2, 0);
        pps.ue(0);
        pps.ue(0);
        pps.ue(0);
        pps.put(3, 0);
        pps.ue(0);
        pps.ue(0);
        pps.ue(0);
        pps.put(3, 0);
        nalAppend(&packet, 0x68, pps);
    }
    BitWriter slice;
    slice.ue(0);
    slice.ue(type == 'I' ? 7 : type == 'P' ? 5 : 6);
    slice.ue(0);
    slice.put(4, frameNum);
    slice.put(1, 1);  // a field
    slice.put(1, bottom);
    if (idr)
        slice.ue(0);
    slice.put(4, 0);
    slice.put(8, 0x5A);  // of the slice's data
    nalAppend(&packet, (idr ? 5 : 1) | (reference ? 0x60 : 0), slice);
    return packet;
}

// An MPEG-2 field picture (or two, a pair in one packet), the sequence and GOP
// headers before the first; bottomFirst: the first (or only) field is the bottom.
std::vector<uint8_t> mpeg2Fields(const char* types, int temporal, bool bottomFirst, bool headers)
{
    BitWriter w;
    if (headers) {
        w.startCode(0xB3);
        w.put(12, 720);
        w.put(12, 576);
        w.put(4, 2);
        w.put(4, 3);
        w.put(18, 20000);
        w.put(1, 1);
        w.put(10, 112);
        w.put(3, 0);
        w.startCode(0xB5);
        w.put(4, 1);
        w.put(8, 0x48);  // main profile, main level
        w.put(1, 0);     // interlaced
        w.put(2, 1);
        w.put(4, 0);
        w.put(12, 0);
        w.put(1, 1);
        w.put(8, 0);
        w.put(1, 0);
        w.put(7, 0);
        w.startCode(0xB8);
        w.put(25, 1 << 12);
        w.put(1, 1);  // closed
        w.put(1, 0);
    }
    for (int field = 0; types[field]; ++field) {
        w.startCode(0x00);
        w.put(10, temporal);
        w.put(3, types[field] == 'I' ? 1 : types[field] == 'P' ? 2 : 3);
        w.put(16, 0xFFFF);
        w.put(types[field] == 'I' ? 1 : types[field] == 'P' ? 5 : 9, 0x07);
        w.startCode(0xB5);
        w.put(4, 8);
        w.put(16, 0xFFFF);
        w.put(2, 0);
        w.put(2, (field == 0) == bottomFirst ? 2 : 1);
        w.put(1, 0);
        w.put(9, 0);
        w.startCode(0x01);
        w.put(8, 0x5A);
    }
    return w.bytes;
}

// Field pictures, a pair in one packet or each in its own (its second without a
// timestamp, as a parser splits them): one picture each pair, its packets
// counted, and the plan in packets.
TEST(GopStructure, FieldPairs)
{
    const struct {
        GopCodec codec;
        std::vector<std::vector<uint8_t>> packets;
        std::vector<int64_t> pts;
        const char* expected;
        const char* segments;  // frames 1 to 1
    } cases[] = {
        {GOP_CODEC_H264,
         {h264Field('I', true, true, 0, false, true), h264Field('P', false, true, 0, true, false),
          h264Field('P', false, true, 1, false, false), h264Field('P', false, true, 1, true, false),
          h264Field('B', false, false, 2, false, false),
          h264Field('B', false, false, 2, true, false),
          h264Field('B', false, false, 2, false, false),
          h264Field('B', false, false, 2, true, false), h264Field('I', true, true, 0, true, true),
          h264Field('I', false, true, 0, false, false)},
         {0, AV_NOPTS_VALUE, 3, AV_NOPTS_VALUE, 1, AV_NOPTS_VALUE, 2, AV_NOPTS_VALUE, 4,
          AV_NOPTS_VALUE},
         "|cI0r P3r B1 B2 |cI4r ",
         "copy 0-1 encode 1-3 from 0-7 copy 8-9"},
        {GOP_CODEC_MPEG2,
         {mpeg2Fields("IP", 0, false, true), mpeg2Fields("P", 3, false, false),
          mpeg2Fields("P", 3, true, false), mpeg2Fields("BB", 1, false, false),
          mpeg2Fields("BB", 2, false, false), mpeg2Fields("I", 0, true, true),
          mpeg2Fields("I", 0, false, false)},
         {0, 3, AV_NOPTS_VALUE, 1, 2, 4, AV_NOPTS_VALUE},
         "|cI0r P3r B1 B2 |cI4r ",
         "copy 0-0 encode 1-3 from 0-4 copy 5-6"},
    };
    for (const auto& c : cases) {
        GopStructure s;
        s.codec = c.codec;
        s.name = "fields";
        std::string error;
        for (size_t i = 0; i < c.packets.size(); ++i)
            ASSERT_TRUE(
                gopReadPacket(&s, c.packets[i].data(), (int)c.packets[i].size(), c.pts[i], &error))
                << error;
        ASSERT_TRUE(gopFinish(&s, &error)) << error;
        EXPECT_EQ(describe(&s), c.expected);
        for (const GopPicture& p : s.pictures) {
            EXPECT_EQ(p.fields, 2) << p.display;
            EXPECT_EQ(p.topFieldFirst, p.display != 4) << p.display;
        }
        EXPECT_EQ(s.pictures[1].packets, 2);
        EXPECT_EQ(s.pictures[4].packet, (int)c.packets.size() - 2);
        GopPlanOptions options;
        std::vector<GopSegment> plan;
        ASSERT_TRUE(gopPlan(&s, 1, 1, &options, &plan, &error)) << error;
        EXPECT_EQ(segmentsText(plan), c.segments);
        checkPlan(&s, 1, 1, &options, plan);
        GopSettings settings;
        ASSERT_TRUE(gopSettings(&s, &settings, &error)) << error;
        EXPECT_EQ(settings.width, 720);
        EXPECT_EQ(settings.height, 576);
        EXPECT_TRUE(settings.interlaced);
        EXPECT_EQ(settings.paff, c.codec == GOP_CODEC_H264);
    }
}

// The timecode of the encoded run's first frame, on from the first GOP's.
TEST(GopSettings, TimecodeOfAFrame)
{
    GopSettings settings;
    EXPECT_EQ(gopTimecodeAt(&settings, 10), "");
    settings.rate = AVRational{25, 1};
    settings.timecode = "10:00:00:00";
    EXPECT_EQ(gopTimecodeAt(&settings, 1501), "10:01:00:01");
    settings.rate = AVRational{30000, 1001};
    settings.timecode = "01:00:59;29";
    EXPECT_EQ(gopTimecodeAt(&settings, 1), "01:01:00;02");  // frames 0 and 1 are dropped
}

// A checksum of each picture a decoder gives for `packets`, in its output order.
std::vector<uint32_t> decodedSums(const AVCodecParameters* par,
                                  const std::vector<std::vector<uint8_t>>& packets)
{
    std::vector<uint32_t> sums;
    AVCodecContext* d = avcodec_alloc_context3(avcodec_find_decoder(par->codec_id));
    avcodec_parameters_to_context(d, par);
    d->thread_count = 1;
    EXPECT_GE(avcodec_open2(d, nullptr, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const AVCRC* crc = av_crc_get_table(AV_CRC_32_IEEE);
    auto drain = [&]() {
        while (avcodec_receive_frame(d, frame) >= 0) {
            uint32_t sum = 0;
            for (int plane = 0; plane < 3; ++plane) {
                const int shift = plane ? 1 : 0;  // 4:2:0
                for (int y = 0; y < frame->height >> shift; ++y)
                    sum = av_crc(crc, sum, frame->data[plane] + (size_t)y * frame->linesize[plane],
                                 frame->width >> shift);
            }
            sums.push_back(sum);
            av_frame_unref(frame);
        }
    };
    for (const std::vector<uint8_t>& bytes : packets) {
        av_new_packet(packet, (int)bytes.size());
        memcpy(packet->data, bytes.data(), bytes.size());
        EXPECT_GE(avcodec_send_packet(d, packet), 0);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(d, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&d);
    return sums;
}

// The encoded run of a plan: its source packets decoded, its frames encoded
// with the stream's settings.
std::vector<std::vector<uint8_t>> encodedRun(const ClipPackets* clip, const GopStructure* s,
                                             const GopSegment* run, const char* encoder)
{
    GopSettings settings;
    std::string error;
    EXPECT_TRUE(gopSettings(s, &settings, &error)) << error;
    std::map<int64_t, int> frameOf;  // by PTS
    for (const GopPicture& p : s->pictures)
        frameOf[p.pts] = p.display;
    AVCodecContext* d = avcodec_alloc_context3(avcodec_find_decoder(clip->par->codec_id));
    avcodec_parameters_to_context(d, clip->par);
    EXPECT_GE(avcodec_open2(d, nullptr, nullptr), 0);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    AVCodecContext* e = avcodec_alloc_context3(codec);
    AVDictionary* options = nullptr;
    gopEncoderSetup(&settings, e, &options);
    EXPECT_GE(avcodec_open2(e, codec, &options), 0);
    av_dict_free(&options);
    std::vector<std::vector<uint8_t>> out;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto encode = [&](const AVFrame* f) {
        avcodec_send_frame(e, f);
        while (avcodec_receive_packet(e, packet) >= 0) {
            out.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    auto decode = [&](const AVPacket* in) {
        avcodec_send_packet(d, in);
        while (avcodec_receive_frame(d, frame) >= 0) {
            const int f = frameOf[frame->best_effort_timestamp];
            if (f >= run->first && f <= run->last) {
                frame->pts = f;
                frame->pict_type = AV_PICTURE_TYPE_NONE;
                encode(frame);
            }
            av_frame_unref(frame);
        }
    };
    for (int i = run->decodeFirst; i <= run->decodeLast; ++i) {
        av_new_packet(packet, (int)clip->packets[i].size());
        memcpy(packet->data, clip->packets[i].data(), clip->packets[i].size());
        packet->pts = clip->pts[i];
        decode(packet);
        av_packet_unref(packet);
    }
    decode(nullptr);
    encode(nullptr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&e);
    avcodec_free_context(&d);
    return out;
}

// The output a plan makes, the copied packets and the encoded run, decodes to
// every frame, each copied one as it was.
TEST(GopPlan, SplicedStreamDecodes)
{
    const PlanClip kIdrH264Ts{"idr.ts", kIdrH264.args};
    const struct {
        const PlanClip* clip;
        int first, last;
        bool resume;
        const char* encoder;
    } cases[] = {
        {&kOpenMpeg2, 16, 18, false, "mpeg2video"},  // leading B-frames re-encoded
        {&kOpenMpeg2, 12, 23, false, "mpeg2video"},   {&kOpenMpeg2, 37, 39, false, "mpeg2video"},
        {&kClosedMpeg2, 13, 16, false, "mpeg2video"}, {&kIdrH264Ts, 14, 14, false, "libx264"},
        {&kOpenH264, 4, 6, true, "libx264"},  // a copy restarting at a recovery point
    };
    av_log_set_level(AV_LOG_ERROR);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clip->file) + " frames " + std::to_string(c.first) + "-" +
                     std::to_string(c.last));
        ClipPackets clip;
        ASSERT_TRUE(readPackets(planClipPath(c.clip), &clip));
        GopStructure s;
        std::string error;
        ASSERT_TRUE(readClip(planClipPath(c.clip), &s, &error)) << error;
        GopPlanOptions options;
        options.resumeAtRecoveryPoint = c.resume;
        std::vector<GopSegment> plan;
        ASSERT_TRUE(gopPlan(&s, c.first, c.last, &options, &plan, &error)) << error;
        std::vector<std::vector<uint8_t>> spliced;
        int a = 0, b = 0;
        for (const GopSegment& seg : plan) {
            if (seg.encode) {
                const std::vector<std::vector<uint8_t>> run =
                    encodedRun(&clip, &s, &seg, c.encoder);
                spliced.insert(spliced.end(), run.begin(), run.end());
                a = seg.first;
                b = seg.last;
            } else {
                spliced.insert(spliced.end(), clip.packets.begin() + seg.first,
                               clip.packets.begin() + seg.last + 1);
            }
        }
        const std::vector<uint32_t> source = decodedSums(clip.par, clip.packets);
        const std::vector<uint32_t> output = decodedSums(clip.par, spliced);
        ASSERT_EQ(source.size(), s.pictures.size());
        ASSERT_EQ(output.size(), source.size());
        for (int f = 0; f < (int)source.size(); ++f)
            if (f < a || f > b) {
                EXPECT_EQ(output[f], source[f]) << "frame " << f;
            }
    }
}

}  // namespace

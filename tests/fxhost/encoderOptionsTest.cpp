// The -c:v encoder's options: checked before anything is read, once on an
// encoder of the codec, and applied by the encoder's one opening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

#include "fxhost/media/encoder.h"

namespace {

// Checks encoder options at two stages: as a table given to encoderOptionsCheck, and on real
// encoders through encoderOptionsRead followed by encoderOpenLike. Each option travels as its
// name, its value and the word the user typed, which the messages quote. The read fills the
// options held in Like, and the opening finds them through like.options, so the read has to come
// first.
struct CheckCase {
    const char* codec;
    std::vector<ParamSetting> given;
    const char* error;  // a part of the message; empty: taken
};

TEST(EncoderOptions, CheckedBeforeAnythingIsRead)
{
    // Rows with an empty error must be accepted. The refused ones cover an unknown name, a value
    // the encoder does not take, options without a codec, and a codec name that is unknown or not
    // video.
    const CheckCase cases[] = {
        {"ffv1", {}, ""},
        {"libx264",
         {{"g", "25", "-g"}, {"crf", "18", "-crf:v"}, {"x264-params", "keyint=5", "-x264-params"}},
         ""},
        {"prores_ks",
         {{"profile", "hq", "-profile:v"}, {"pix_fmt", "yuv422p10le", "-pix_fmt"}},
         ""},
        {"mpeg2video",
         {{"b", "8M", "-b:v"}, {"q", "3", "-q:v"}, {"flags", "+ildct", "-flags:v"}},
         ""},
        {"ffv1",
         {{"nosuch", "3", "-nosuch:v"}},
         "ffv1 has no option 'nosuch' (-nosuch:v; ffmpeg -h encoder=ffv1 lists its options)"},
        // An option of the codec's decoder only.
        {"mpeg2video",
         {{"skip_frame", "all", "-skip_frame:v"}},
         "mpeg2video has no option 'skip_frame'"},
        {"prores_ks",
         {{"profile", "bogus", "-profile:v"}},
         "-profile:v: prores_ks does not take 'bogus'"},
        {"libx264", {{"g", "many", "-g"}}, "-g: libx264 does not take 'many'"},
        {"mjpeg", {{"q", "fine", "-q:v"}}, "-q:v takes a quality scale (a number), not 'fine'"},
        {"dvvideo",
         {{"pix_fmt", "yuv444p", "-pix_fmt"}},
         "dvvideo does not take -pix_fmt yuv444p; it takes"},
        {"",
         {{"b", "5M", "-b:v"}},
         "-b:v is an option of the encoder that -c:v CODEC chooses; without -c:v the output takes "
         "A's codec and its parameters"},
        {"", {}, ""},
        {"nosuchcodec", {}, "unknown video codec 'nosuchcodec'"},
        {"aac", {}, "unknown video codec 'aac'"},
    };
    for (const CheckCase& c : cases) {
        std::string error;
        const bool ok = encoderOptionsCheck(c.codec, &c.given, &error);
        const std::string expected = c.error;
        EXPECT_EQ(ok, expected.empty()) << c.codec << ": " << error;
        // An empty text is found in any string, so for accepted rows only the result above
        // decides.
        EXPECT_NE(error.find(expected), std::string::npos) << c.codec << ": " << error;
    }
}

// A clip's video as the encoder is set up like it.
struct Like {
    // Owned here and lent to like.par, so it must outlive each opening that uses it.
    AVCodecParameters* par = avcodec_parameters_alloc();
    EncoderLike like;
    EncoderOptions options;
    Like()
    {
        // A DV clip in 4:2:0, so a test that opens another encoder shows which settings come from
        // the user and which from the clip.
        par->codec_id = AV_CODEC_ID_DVVIDEO;
        par->width = 720;
        par->height = 576;
        par->format = AV_PIX_FMT_YUV420P;
        like.name = "a.avi";
        like.par = par;
        like.sameCodec = false;
        // Points at this object's own member: a copy would refer to the original's options and
        // free par a second time, so a Like must not be copied.
        like.options = &options;
    }
    ~Like()
    {
        encoderOptionsFree(&options);
        avcodec_parameters_free(&par);
    }
};

TEST(EncoderOptions, AppliedByTheOpening)
{
    Like a;
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg2video");
    // The pixel format differs from the clip's 4:2:0, so the result shows that the user's choice
    // wins.
    const std::vector<ParamSetting> given = {{"g", "7", "-g"},
                                             {"b", "3M", "-b:v"},
                                             {"pix_fmt", "yuv422p", "-pix_fmt"},
                                             {"intra_vlc", "1", "-intra_vlc:v"},
                                             {"q", "2", "-q:v"}};
    std::string error;
    ASSERT_TRUE(encoderOptionsRead(codec, &given, &a.options, &error)) << error;
    AVCodecContext* e = encoderOpenLike(codec, &a.like, &error);
    ASSERT_TRUE(e) << error;
    EXPECT_EQ(e->gop_size, 7);
    // The suffix M is decimal: 3M is 3000000 bits a second.
    EXPECT_EQ(e->bit_rate, 3000000);
    EXPECT_EQ(e->pix_fmt, AV_PIX_FMT_YUV422P);
    EXPECT_TRUE(e->flags & AV_CODEC_FLAG_QSCALE);
    // A quality scale needs both the flag above and this value in lambda units: 2 times 118 gives
    // 236.
    EXPECT_EQ(e->global_quality, 2 * FF_QP2LAMBDA);
    EXPECT_TRUE(e->flags & AV_CODEC_FLAG_INTERLACED_DCT);  // mpeg2video codes fields
    int64_t vlc = 0;
    // The option is private to the encoder, so it is read from priv_data and not from the context.
    EXPECT_GE(av_opt_get_int(e->priv_data, "intra_vlc", 0, &vlc), 0);
    EXPECT_EQ(vlc, 1);
    avcodec_free_context(&e);
}

TEST(EncoderOptions, AnEntryTheOpeningLeavesIsNamed)
{
    Like a;
    const AVCodec* codec = avcodec_find_encoder_by_name("ffv1");
    const std::vector<ParamSetting> given = {{"slices", "4", "-slices:v"},
                                             {"nosuch", "1", "-nosuch:v"}};
    std::string error;
    // The read succeeds although one name is unknown; the name is found out only at the opening,
    // unlike in encoderOptionsCheck.
    ASSERT_TRUE(encoderOptionsRead(codec, &given, &a.options, &error)) << error;
    // A refused opening returns null, so there is no context to free. The known slices option does
    // not save it.
    EXPECT_EQ(encoderOpenLike(codec, &a.like, &error), nullptr);
    EXPECT_EQ(error,
              "ffv1 has no option 'nosuch' (-nosuch:v; ffmpeg -h encoder=ffv1 lists its options)");
}

// MJPEG codes no fields: the trial without the user's options finds that, and
// the encoder then opens once with them, progressive.
TEST(EncoderOptions, InterlacedOnlyWhereTheEncoderHasIt)
{
    Like a;
    // Replaces the clip's 4:2:0 by a full-range format that the MJPEG encoder takes.
    a.par->format = AV_PIX_FMT_YUVJ422P;
    const AVCodec* codec = avcodec_find_encoder_by_name("mjpeg");
    const std::vector<ParamSetting> given = {{"q", "4", "-q:v"},
                                             {"huffman", "default", "-huffman:v"}};
    std::string error;
    ASSERT_TRUE(encoderOptionsRead(codec, &given, &a.options, &error)) << error;
    AVCodecContext* e = encoderOpenLike(codec, &a.like, &error);
    ASSERT_TRUE(e) << error;
    EXPECT_FALSE(e->flags & AV_CODEC_FLAG_INTERLACED_DCT);
    // Shows that the user's quality reached the final encoder: 4 times 118 is 472.
    EXPECT_EQ(e->global_quality, 4 * FF_QP2LAMBDA);
    avcodec_free_context(&e);
}

}  // namespace

// The plan of a media render, made from clips that ffmpeg makes at test time and
// checked without writing a file: the output's container, codec and copy policy,
// its audio, and the segments with their reasons.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "fxhost/media/clip.h"
#include "fxhost/media/plan.h"
#include "fxhost/media/smart.h"
#include "tests/fxhost/clipFolder.h"

namespace {

// The folder is a local static, so one path serves the whole run: a clip made for one test is
// found again by the next, and a.avi, b.avi and mjpeg.mov are each encoded once.
ClipFolder* folder()
{
    static ClipFolder one("/tmp/outputPlanTest.XXXXXX");
    return &one;
}

// Two seconds of a test picture (`source`) with a tone, interlaced bottom first.
std::string makeClip(const std::string& name, const char* source, const std::string& size,
                     const std::string& args)
{
    const std::string out = folder()->path + "/" + name;
    // The name alone decides reuse; source, size and args aren't compared. A clip with other
    // contents therefore needs a name of its own, or it silently gets the earlier file.
    if (access(out.c_str(), F_OK) == 0)
        return out;
    // Both lavfi sources are endless, so -t 2 sets the length: 2 s at 25 frames/s is 50 frames,
    // the number all the segment positions below rest on. The size is appended to the source as an
    // option, giving for instance testsrc2=s=720x576:r=25. The sine source is mono, and -ac 2
    // makes it the stereo that the audio checks expect.
    const std::string command = std::string(FFMPEG_PROGRAM) + " -nostdin -v error -y -f lavfi -i " +
                                source + "=s=" + size +
                                ":r=25 -f lavfi -i sine=sample_rate=48000 -t 2 -ac 2 "
                                "-vf setfield=bff " +
                                args + " " + out;
    if (system(command.c_str()) != 0) {
        // ADD_FAILURE records the failure without returning, which ASSERT_* could not do in a
        // function with a result; the empty path then makes the caller fail too.
        ADD_FAILURE() << command;
        return "";
    }
    return out;
}

// The DV encoder takes only fixed profiles, so size, rate and pixel format have to match one:
// 720x576 at 25 frames/s in yuv420p is the PAL one.
std::string dvClip(const char* name, const char* source)
{
    return makeClip(name, source, "720x576", "-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le");
}

// The plan of fly from a to b over 10 frames into out.
bool planFly(const std::string& a, const std::string& b, const std::string& out, MediaPlan* plan,
             std::string* error, const char* videoCodec = "")
{
    av_log_set_level(AV_LOG_ERROR);
    Job job;
    job.plugin = "fly";
    job.clips = {a, b};
    job.output = folder()->path + "/" + out;
    timeOptionParse("10f", &job.duration);
    job.videoCodec = videoCodec;
    const bool ok = mediaPlan(&job, true, plan, error);
    // Checked for refused plans as well as accepted ones, and with EXPECT so that the plan's own
    // result still reaches the caller.
    EXPECT_NE(access(job.output.c_str(), F_OK), 0) << "the plan wrote " << job.output;
    return ok;
}

// Checks the usual three parts for two 50-frame clips overlapping by 10: A alone for 50 - 10 = 40
// frames, the rendered span of 10 starting at output frame 40, then B from its frame 10 for the
// remaining 40. `outside` is the kind expected of both outer parts. A failed ASSERT here leaves
// only this helper, not the test that called it.
void expectSegments(const MediaPlan* plan, SegmentKind outside)
{
    ASSERT_EQ(plan->segments.size(), 3u);
    EXPECT_EQ(plan->segments[0].kind, outside);
    EXPECT_EQ(plan->segments[1].kind, SEGMENT_RENDERED);
    EXPECT_EQ(plan->segments[2].kind, outside);
    EXPECT_EQ(planFrames(plan, SEGMENT_RENDERED), 10);
    EXPECT_EQ(plan->segments[1].at, 40);
    EXPECT_EQ(plan->segments[2].from, 10);  // B's frames after the span
    EXPECT_EQ(plan->segments[2].frames, 40);
}

// With no codec asked for, the output takes the clips' own codec, which is what lets the frames
// outside the span be copied: 40 of A and 40 of B make the 80 counted at the end.
TEST(OutputPlan, DvAviPairCopiesBothClips)
{
    MediaPlan plan;
    std::string error;
    ASSERT_TRUE(planFly(dvClip("a.avi", "testsrc2"), dvClip("b.avi", "smptebars"), "out.avi", &plan,
                        &error))
        << error;
    const OutputPlan* out = &plan.output;
    EXPECT_EQ(out->container, "avi");
    EXPECT_EQ(out->videoCodec, "dvvideo");
    EXPECT_TRUE(out->copyA && out->copyB);
    ASSERT_EQ(out->audio.size(), 1u);
    EXPECT_EQ(out->audio[0].codec, "pcm_s16le");
    EXPECT_EQ(out->audio[0].rate, 48000);
    EXPECT_EQ(out->audio[0].layout, "stereo");
    expectSegments(&plan, SEGMENT_COPIED);
    EXPECT_EQ(planFrames(&plan, SEGMENT_COPIED), 80);
}

TEST(OutputPlan, ProResMovCopiesBothClips)
{
    const std::string args = "-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le -c:a pcm_s24le";
    MediaPlan plan;
    std::string error;
    ASSERT_TRUE(planFly(makeClip("a.mov", "testsrc2", "1280x720", args),
                        makeClip("b.mov", "smptebars", "1280x720", args), "out.mov", &plan, &error))
        << error;
    EXPECT_EQ(plan.output.container, "mov");
    // The plan names an encoder, not a codec: FFmpeg calls the codec in these clips prores, and
    // prores_ks is one of its encoders.
    EXPECT_EQ(plan.output.videoCodec, "prores_ks");
    EXPECT_TRUE(plan.output.copyA && plan.output.copyB);
    ASSERT_EQ(plan.output.audio.size(), 1u);
    EXPECT_EQ(plan.output.audio[0].codec, "pcm_s24le");
    expectSegments(&plan, SEGMENT_COPIED);
}

// Asking for a codec neither clip has rules out copying on both sides. The segments keep their
// places and lengths; only the kind of the outer two changes, and the reason quotes the option.
TEST(OutputPlan, AnotherVideoCodecReencodesEverything)
{
    MediaPlan plan;
    std::string error;
    ASSERT_TRUE(planFly(dvClip("a.avi", "testsrc2"), dvClip("b.avi", "smptebars"), "out.mkv", &plan,
                        &error, "ffv1"))
        << error;
    EXPECT_EQ(plan.output.container, "matroska");
    EXPECT_EQ(plan.output.videoCodec, "ffv1");
    EXPECT_FALSE(plan.output.copyA || plan.output.copyB);
    expectSegments(&plan, SEGMENT_ENCODED);
    EXPECT_EQ(plan.segments[0].why, "-c:v ffv1: the whole video is re-encoded");
}

// The copy decision is made for each clip separately: A matches the output and stays copied, while
// B, in another codec, is encoded into it.
TEST(OutputPlan, BOfAnotherCodecIsReencoded)
{
    MediaPlan plan;
    std::string error;
    ASSERT_TRUE(planFly(dvClip("a.avi", "testsrc2"),
                        makeClip("mjpeg.mov", "smptebars", "720x576",
                                 "-c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le"),
                        "out.avi", &plan, &error))
        << error;
    EXPECT_TRUE(plan.output.copyA);
    EXPECT_FALSE(plan.output.copyB);
    ASSERT_EQ(plan.segments.size(), 3u);
    EXPECT_EQ(plan.segments[0].kind, SEGMENT_COPIED);
    EXPECT_EQ(plan.segments[2].kind, SEGMENT_ENCODED);
    // Only the first 15 characters, the length of "re-encoded, as ", are compared; the rest of the
    // reason may change freely and is printed on a failure.
    EXPECT_EQ(plan.segments[2].why.compare(0, 15, "re-encoded, as "), 0) << plan.segments[2].why;
}

// The refusal has to come from planning itself, before an output file exists; planFly checks the
// latter.
TEST(OutputPlan, ContainerThatCannotHoldTheVideoIsRefused)
{
    MediaPlan plan;
    std::string error;
    EXPECT_FALSE(planFly(dvClip("a.avi", "testsrc2"), dvClip("b.avi", "smptebars"), "out.mp4",
                         &plan, &error));
    EXPECT_NE(error.find("mp4 cannot hold dvvideo video"), std::string::npos) << error;
}

// The output's container, video and copy policy decided from the clips and the
// job alone: no muxer, no encoder, no file.
TEST(OutputPlan, DecidedFromTheClipsAlone)
{
    av_log_set_level(AV_LOG_ERROR);
    const std::string mjpeg = makeClip("mjpeg.mov", "smptebars", "720x576",
                                       "-c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le");
    // Each row gives B, the output name and the requested codec, then what the plan must say. An
    // empty `b` stands for no second clip, and then copyB must be false.
    struct Case {
        std::string b, out, videoCodec;
        std::string container, codec;
        bool copyA, copyB;
        // One note is expected only where B has to be re-encoded without the job asking for it; a
        // requested codec gives none.
        size_t notes;
    } cases[] = {
        {dvClip("b.avi", "smptebars"), "out.avi", "", "avi", "dvvideo", true, true, 0},
        {mjpeg, "out.avi", "", "avi", "dvvideo", true, false, 1},
        {dvClip("b.avi", "smptebars"), "out.mkv", "ffv1", "matroska", "ffv1", false, false, 0},
        {"", "out.mov", "", "mov", "dvvideo", true, false, 0},  // an effect
    };
    MediaClip a;
    std::string error;
    ASSERT_TRUE(mediaClipOpen(&a, dvClip("a.avi", "testsrc2"), FIELD_ORDER_PROGRESSIVE, &error))
        << error;
    for (const Case& c : cases) {
        MediaClip b;
        // The empty test comes first so that an effect's missing B is never opened.
        ASSERT_TRUE(c.b.empty() || mediaClipOpen(&b, c.b, FIELD_ORDER_PROGRESSIVE, &error))
            << error;
        Job job;
        job.output = folder()->path + "/" + c.out;
        job.videoCodec = c.videoCodec;
        OutputPlan plan;
        ASSERT_TRUE(outputPlanDecide(&job, &a, c.b.empty() ? nullptr : &b, &plan, &error))
            << c.out << ": " << error;
        EXPECT_EQ(plan.container, c.container) << c.out;
        EXPECT_EQ(plan.videoCodec, c.codec) << c.out;
        EXPECT_EQ(plan.copyA, c.copyA) << c.out;
        EXPECT_EQ(plan.copyB, c.copyB) << c.out;
        EXPECT_EQ(plan.notes.size(), c.notes) << c.out;
        EXPECT_EQ(plan.width, 720);
        EXPECT_EQ(plan.height, 576);
        EXPECT_TRUE(plan.audio.empty());  // the audio is the setup's
        EXPECT_NE(access(job.output.c_str(), F_OK), 0) << "the plan wrote " << job.output;
        // Also reached for the effect, whose b was never opened, so mediaClipClose has to accept a
        // default-constructed clip.
        mediaClipClose(&b);
    }
    // The same refusal as through mediaPlan, here from the decision alone and with a single clip.
    // `a` is still in use, so it is closed last.
    Job job;
    job.output = folder()->path + "/out.mp4";
    OutputPlan plan;
    EXPECT_FALSE(outputPlanDecide(&job, &a, nullptr, &plan, &error));
    EXPECT_NE(error.find("mp4 cannot hold dvvideo video"), std::string::npos) << error;
    mediaClipClose(&a);
}

}  // namespace

// The plug-ins in the real hosts: melt plays a fieldfx transition between two
// clips that FFmpeg makes, and FFmpeg's frei0r filter runs Film. The hosts find
// the plug-ins through FREI0R_PATH, as the README tells users to.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int kWidth = 352, kHeight = 288;
const size_t kRgbFrame = (size_t)kWidth * kHeight * 3;

const std::string kWork = FREI0R_HOST_WORK;

void run(const std::string& command)
{
    const std::string line = command + " </dev/null >>" + kWork + "/log.txt 2>&1";
    ASSERT_EQ(0, system(line.c_str())) << command << "\n(see " << kWork << "/log.txt)";
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Frei0rHosts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("FREI0R_PATH", FREI0R_HOST_PLUGINS, 1);
        system(("rm -rf " + kWork + " && mkdir -p " + kWork).c_str());
        // Square pixels at the clips' size, so that melt neither scales nor pads.
        std::ofstream(kWork + "/profile") << "description=fieldfx test\n"
                                             "frame_rate_num=25\nframe_rate_den=1\n"
                                             "width=352\nheight=288\nprogressive=1\n"
                                             "sample_aspect_num=1\nsample_aspect_den=1\n"
                                             "display_aspect_num=11\ndisplay_aspect_den=9\n"
                                             "colorspace=601\n";
        const char* sources[2] = {"testsrc2", "smptebars"};
        for (int c = 0; c < 2; ++c) {
            const std::string clip = kWork + "/" + (c ? "b" : "a");
            run(std::string(FFMPEG) + " -v error -y -f lavfi -i " + sources[c] +
                "=size=352x288:rate=25 -frames:v 20 -pix_fmt yuv422p -c:v ffv1 " + clip + ".mkv");
            run(std::string(FFMPEG) + " -v error -y -i " + clip +
                ".mkv -f rawvideo -pix_fmt rgb24 " + clip + ".rgb");
        }
        clipA = readFile(kWork + "/a.rgb");
        clipB = readFile(kWork + "/b.rgb");
    }

    // melt: A's 20 frames and B's 20 frames mixed over 10 frames by a fieldfx
    // transition, into raw RGB.
    static std::vector<uint8_t> meltTransition(const std::string& plugin,
                                               const std::string& fieldOrder)
    {
        const std::string out = kWork + "/" + plugin + ".rgb";
        // melt now and then exits at once with status 0 and no frame written, with
        // any mixer (its own luma too): such a run is tried again, a few times.
        std::vector<uint8_t> frames;
        for (int attempt = 0; attempt < 8 && frames.empty(); ++attempt) {
            run(std::string(MELT) + " -silent -profile " + kWork + "/profile " + kWork + "/a.mkv " +
                kWork + "/b.mkv -mix 10 -mixer frei0r.fieldfx_" + plugin +
                " progress=\"0=0;10=1\" frames=10 \"field order=" + fieldOrder +
                "\" -consumer avformat:" + out +
                " f=rawvideo vcodec=rawvideo pix_fmt=rgb24 an=1 real_time=0");
            frames = readFile(out);
        }
        return frames;
    }

    static std::vector<uint8_t> clipA, clipB;
};

std::vector<uint8_t> Frei0rHosts::clipA, Frei0rHosts::clipB;

const uint8_t* frameAt(const std::vector<uint8_t>& clip, size_t i) { return &clip[i * kRgbFrame]; }

int maxDifference(const uint8_t* x, const uint8_t* y)
{
    int worst = 0;
    for (size_t i = 0; i < kRgbFrame; ++i)
        worst = std::max(worst, abs(x[i] - y[i]));
    return worst;
}

int distance(const uint8_t* x, const uint8_t* y)
{
    return abs(x[0] - y[0]) + abs(x[1] - y[1]) + abs(x[2] - y[2]);
}

// Of the pixels where A and B clearly differ, in lines first, first + step, ...:
// the shares that show A and that show B.
struct Mix {
    double a, b;
};

Mix mixOf(const uint8_t* frame, const uint8_t* a, const uint8_t* b, int first, int step)
{
    size_t distinct = 0, nearA = 0, nearB = 0;
    for (int y = first; y < kHeight; y += step)
        for (int x = 0; x < kWidth; ++x) {
            const size_t p = ((size_t)y * kWidth + x) * 3;
            if (distance(a + p, b + p) < 90)
                continue;
            ++distinct;
            nearA += distance(frame + p, a + p) < 20;
            nearB += distance(frame + p, b + p) < 20;
        }
    return {(double)nearA / distinct, (double)nearB / distinct};
}

TEST_F(Frei0rHosts, MeltPlaysAWipeFromClipAToClipB)
{
    const std::vector<uint8_t> out = meltTransition("fly", "progressive");
    ASSERT_EQ(30 * kRgbFrame, out.size());
    // Before the transition: A; after it: B (melt's own RGB conversion rounds).
    for (size_t f = 0; f < 10; ++f)
        EXPECT_LE(maxDifference(frameAt(out, f), frameAt(clipA, f)), 4) << "frame " << f;
    for (size_t f = 20; f < 30; ++f)
        EXPECT_LE(maxDifference(frameAt(out, f), frameAt(clipB, f - 10)), 4) << "frame " << f;
    // In the transition: both, with more of B every frame.
    double before = -1.0;
    for (size_t f = 10; f < 20; ++f) {
        const Mix m = mixOf(frameAt(out, f), frameAt(clipA, f), frameAt(clipB, f - 10), 0, 1);
        EXPECT_GT(m.b, before) << "frame " << f;
        if (f >= 12 && f < 18) {
            EXPECT_GT(m.a, 0.05) << "frame " << f;
            EXPECT_GT(m.b, 0.05) << "frame " << f;
        }
        before = m.b;
    }
}

// Interlaced: the field shown second stands half a frame further on, so it
// shows more of B than the other field of the same frame.
TEST_F(Frei0rHosts, MeltRendersTheTwoFieldsOfAFrameAtTheirOwnPositions)
{
    const struct {
        const char* order;
        int laterField;  // 0: the even lines, 1: the odd ones
    } cases[] = {{"top first", 1}, {"bottom first", 0}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> out = meltTransition("raster", c.order);
        ASSERT_EQ(30 * kRgbFrame, out.size()) << c.order;
        for (size_t f = 11; f < 19; ++f) {
            const uint8_t* a = frameAt(clipA, f);
            const uint8_t* b = frameAt(clipB, f - 10);
            const Mix earlier = mixOf(frameAt(out, f), a, b, 1 - c.laterField, 2);
            const Mix later = mixOf(frameAt(out, f), a, b, c.laterField, 2);
            EXPECT_GT(later.b, earlier.b + 0.01) << c.order << ", frame " << f;
        }
    }
}

struct ChromaStats {
    double meanCb, meanCr, spreadCb, spreadCr;
};

ChromaStats chromaOf(const std::vector<uint8_t>& yuv444)
{
    const size_t n = (size_t)kWidth * kHeight;
    ChromaStats s = {0, 0, 0, 0};
    double* means[2] = {&s.meanCb, &s.meanCr};
    double* spreads[2] = {&s.spreadCb, &s.spreadCr};
    for (int c = 0; c < 2; ++c) {
        const uint8_t* plane = &yuv444[(1 + c) * n];
        double sum = 0, squares = 0;
        for (size_t i = 0; i < n; ++i) {
            sum += plane[i];
            squares += (double)plane[i] * plane[i];
        }
        *means[c] = sum / n;
        *spreads[c] = sqrt(squares / n - *means[c] * *means[c]);
    }
    return s;
}

TEST_F(Frei0rHosts, FfmpegRunsFilmAndItsSepiaToneShowsInTheChroma)
{
    const size_t frameBytes = (size_t)kWidth * kHeight * 3;
    ChromaStats stats[2];
    const char* tones[2] = {"colour", "sepia"};
    for (int t = 0; t < 2; ++t) {
        const std::string out = kWork + "/film_" + tones[t] + ".yuv";
        run(std::string(FFMPEG) + " -v error -y -i " + kWork +
            "/a.mkv -frames:v 4 -vf \"frei0r=fieldfx_film:top first|" + tones[t] +
            "|0.3|0|0.2,format=yuv444p\" -f rawvideo " + out);
        const std::vector<uint8_t> yuv = readFile(out);
        ASSERT_EQ(4 * frameBytes, yuv.size()) << tones[t];
        stats[t] = chromaOf(std::vector<uint8_t>(yuv.end() - frameBytes, yuv.end()));
    }
    // The colour bars keep their colours; sepia makes every pixel brown: blue
    // below the middle, red above it, nearly the same all over.
    EXPECT_GT(stats[0].spreadCb, 30.0);
    EXPECT_LT(stats[1].meanCb, 120.0);
    EXPECT_GT(stats[1].meanCr, 136.0);
    EXPECT_LT(stats[1].spreadCb, 15.0);
    EXPECT_LT(stats[1].spreadCr, 15.0);
}

}  // namespace

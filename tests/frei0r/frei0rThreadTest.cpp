// Several instances of one plug-in in one process, called from two threads at
// once, as a frei0r host may: built and run under ThreadSanitizer, which reports
// any data race; and each instance renders what it renders alone.
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "frei0rTestHost.h"
#include "tests/matte/MattePictureFiles.h"

namespace {

// One instance's work: its size, settings and a run of frames.
struct Job {
    int32_t width, height;
    const char* fieldOrder;
    const char* choice;  // the operator's choice parameter, if any
    double firstProgress;
};

const int kFrames = 6;

std::vector<Frame> runJob(const Frei0rModule* m, const Job* job)
{
    f0r_instance_t instance = m->construct((unsigned)job->width, (unsigned)job->height);
    frei0rSetString(m, instance, "field order", job->fieldOrder);
    frei0rSetDouble(m, instance, "frames", 10.0);
    frei0rSetString(m, instance, "direction", job->choice);
    frei0rSetString(m, instance, "turn", job->choice);
    frei0rSetString(m, instance, "tone", job->choice);
    frei0rSetDouble(m, instance, "wear", 1.0);
    frei0rSetDouble(m, instance, "weave", 0.5);
    const bool transition = m->info.plugin_type == F0R_PLUGIN_TYPE_MIXER2;
    std::vector<Frame> out;
    for (int f = 0; f < kFrames; ++f) {
        frei0rSetDouble(m, instance, "progress", job->firstProgress + f / 10.0);
        const Frame a = randomFrame(job->width, job->height, 10 + f);
        const Frame b = transition ? randomFrame(job->width, job->height, 20 + f) : Frame();
        out.push_back(frei0rRender(m, instance, a, b, a.size()));
    }
    m->destruct(instance);
    return out;
}

class Frei0rThreads : public ::testing::TestWithParam<const char*> { };

TEST_P(Frei0rThreads, InstancesInTwoThreadsRenderAsTheyDoAlone)
{
    Frei0rModule m;
    std::string error;
    ASSERT_TRUE(frei0rLoad(&m, FREI0R_TEST_PLUGINS, GetParam(), &error)) << error;
    // Different sizes, so that a cache kept for one size would not fit the other.
    const Job jobs[2] = {{64, 48, "top first", "1", 0.1}, {80, 36, "bottom first", "3", 0.3}};
    std::vector<Frame> alone[2], together[2];
    for (int j = 0; j < 2; ++j)
        alone[j] = runJob(&m, &jobs[j]);
    std::thread second([&] { together[1] = runJob(&m, &jobs[1]); });
    together[0] = runJob(&m, &jobs[0]);
    second.join();
    for (int j = 0; j < 2; ++j)
        for (int f = 0; f < kFrames; ++f)
            EXPECT_EQ(alone[j][f], together[j][f]) << "instance " << j << ", frame " << f;
    frei0rUnload(&m);
}

INSTANTIATE_TEST_SUITE_P(Plugins, Frei0rThreads,
                         ::testing::Values("fly", "raster", "film", "pcube"));

// The matte, four instances on four threads, each given another picture every
// frame (PNG of 8 and 16 bits, PGM), so that the pictures are read at the same
// time: each renders what it renders alone.
TEST(Frei0rMatteThreads, InstancesChangingPicturesEveryFrameOnFourThreads)
{
    const std::string work = FREI0R_TEST_WORK "/" + std::to_string(getpid());
    ASSERT_EQ(0, system(("rm -rf " + work + " && mkdir -p " + work).c_str()));
    std::vector<std::string> pictures;
    for (int p = 0; p < 6; ++p) {
        const int32_t w = 40 + 7 * p, h = 30 + 3 * p, depth = p % 3 == 0 ? 8 : 16;
        std::vector<uint16_t> levels((size_t)w * h);
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = (uint16_t)((i * (97 + p) + p * 4001) % (depth == 8 ? 256 : 65536));
        const std::string path = work + "/" + std::to_string(p) + (p % 2 ? ".png" : ".pgm");
        ASSERT_TRUE(p % 2 ? writeTestPng(path, w, h, depth, levels)
                          : writeTestPgm(path, w, h, depth, levels));
        pictures.push_back(path);
    }
    // And two that cannot be read (reported each time they are given): one cut
    // short, one with a critical chunk no reader knows. Readers that keep a
    // message in a static buffer race here.
    std::vector<uint8_t> png;
    {
        FILE* f = fopen(pictures[1].c_str(), "rb");
        ASSERT_NE(nullptr, f);
        uint8_t chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
            png.insert(png.end(), chunk, chunk + got);
        fclose(f);
    }
    const uint8_t unknown[12] = {0, 0, 0, 0, 'Q', 'X', 'Y', 'Z', 0xD0, 0x9D, 0x96, 0x24};
    for (const bool cut : {true, false}) {
        std::vector<uint8_t> bytes = png;
        if (cut)
            bytes.resize(40);
        else
            bytes.insert(bytes.begin() + 33, unknown, unknown + 12);  // after IHDR
        const std::string path = work + (cut ? "/cut.png" : "/unknown.png");
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        pictures.push_back(path);
    }
    Frei0rModule m;
    std::string error;
    ASSERT_TRUE(frei0rLoad(&m, FREI0R_TEST_PLUGINS, "matte", &error)) << error;
    const int32_t width = 64, height = 40, frames = 8;
    auto run = [&](int job) {
        f0r_instance_t instance = m.construct(width, height);
        frei0rSetString(&m, instance, "field order", job % 2 ? "top first" : "bottom first");
        frei0rSetDouble(&m, instance, "frames", frames);
        std::vector<Frame> out;
        for (int f = 0; f < frames; ++f) {
            frei0rSetString(&m, instance, "picture", pictures[(job + f) % pictures.size()].c_str());
            frei0rSetDouble(&m, instance, "progress", (double)f / frames);
            const Frame a = randomFrame(width, height, 10 + f),
                        b = randomFrame(width, height, 20 + f);
            out.push_back(frei0rRender(&m, instance, a, b, a.size()));
        }
        m.destruct(instance);
        return out;
    };
    std::vector<Frame> alone[4], together[4];
    for (int j = 0; j < 4; ++j)
        alone[j] = run(j);
    std::vector<std::thread> threads;
    for (int j = 1; j < 4; ++j)
        threads.emplace_back([&, j] { together[j] = run(j); });
    together[0] = run(0);
    for (std::thread& t : threads)
        t.join();
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(alone[j], together[j]) << "instance " << j;
    frei0rUnload(&m);
    system(("rm -rf " + work).c_str());
}

}  // namespace

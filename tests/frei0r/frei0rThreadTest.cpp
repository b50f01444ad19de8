// Several instances of one plug-in in one process, called from two threads at
// once, as a frei0r host may: built and run under ThreadSanitizer, which reports
// any data race; and each instance renders what it renders alone.
#include <thread>

#include <gtest/gtest.h>

#include "frei0rTestHost.h"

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

}  // namespace

// fieldfx.film in MLT itself (the framework with MLT's modules and ours): every
// frame is a function of the filter's settings and the frame's place alone. Frames
// asked for in random order (seeking back, jumping ahead, the same frame again),
// or rendered on several threads at once as MLT's parallel consumers render them,
// equal the frames of an in-order render; other settings render every frame as if
// they had held from the filter's first frame. Interlaced in both field orders and
// progressive, on a frame of odd height whose lines straddle the chroma groups.
#include <framework/mlt.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kWidth = 66, kHeight = 31, kFrames = 600;  // past two snapshots
typedef std::vector<uint8_t> Bytes;

uint32_t pick(uint32_t* state, uint32_t n)
{
    *state = *state * 1103515245u + 12345u;
    return (*state >> 8) % n;
}

class MltFilm : public ::testing::Test {
protected:
    static mlt_profile profile;

    static void SetUpTestSuite()
    {
        setenv("MLT_DATA", MLT_TEST_DATA, 1);
        ASSERT_NE(nullptr, mlt_factory_init(MLT_TEST_MODULES));
        profile = mlt_profile_init(nullptr);
        profile->width = kWidth;
        profile->height = kHeight;
        profile->progressive = 0;
        profile->frame_rate_num = 25;
        profile->frame_rate_den = 1;
        profile->sample_aspect_num = profile->sample_aspect_den = 1;
    }
    static void TearDownTestSuite()
    {
        mlt_profile_close(profile);
        mlt_factory_close();
    }

    // A flat colour under Film: what the frames show is Film's alone.
    mlt_producer filmed(const char* order, const char* wear = "100")
    {
        mlt_producer producer = mlt_factory_producer(profile, "colour", "0x60a0c0ff");
        EXPECT_NE(nullptr, producer);
        mlt_properties_set_int(MLT_PRODUCER_PROPERTIES(producer), "length", kFrames);
        mlt_properties_set_int(MLT_PRODUCER_PROPERTIES(producer), "out", kFrames - 1);
        mlt_filter filter = mlt_factory_filter(profile, "fieldfx.film", nullptr);
        EXPECT_NE(nullptr, filter);
        mlt_properties p = MLT_FILTER_PROPERTIES(filter);
        mlt_properties_set(p, "field order", order);
        mlt_properties_set(p, "wear", wear);
        mlt_properties_set(p, "weave", "100");
        mlt_properties_set(p, "tone", "sepia");
        mlt_producer_attach(producer, filter);
        mlt_filter_close(filter);  // the producer holds it
        return producer;
    }

    static mlt_frame frameAt(mlt_producer producer, int k)
    {
        mlt_producer_seek(producer, k);
        mlt_frame frame = nullptr;
        mlt_service_get_frame(MLT_PRODUCER_SERVICE(producer), &frame, 0);
        return frame;
    }

    static Bytes image(mlt_frame frame)
    {
        mlt_image_format format = mlt_image_yuv422;
        int w = kWidth, h = kHeight;
        uint8_t* pixels = nullptr;
        if (mlt_frame_get_image(frame, &pixels, &format, &w, &h, 0) != 0 || pixels == nullptr ||
            format != mlt_image_yuv422 || w != kWidth || h != kHeight)
            return Bytes();
        return Bytes(pixels, pixels + (size_t)w * h * 2);
    }

    static Bytes render(mlt_producer producer, int k)
    {
        mlt_frame frame = frameAt(producer, k);
        Bytes bytes = image(frame);
        mlt_frame_close(frame);
        return bytes;
    }

    std::vector<Bytes> inOrder(const char* order, const char* wear = "100")
    {
        mlt_producer producer = filmed(order, wear);
        std::vector<Bytes> frames;
        for (int k = 0; k < kFrames; ++k)
            frames.push_back(render(producer, k));
        mlt_producer_close(producer);
        return frames;
    }
};

mlt_profile MltFilm::profile = nullptr;

const char* const kOrders[] = {"top first", "bottom first", "progressive"};

TEST_F(MltFilm, FramesInRandomOrderEqualTheInOrderFrames)
{
    for (const char* order : kOrders) {
        const std::vector<Bytes> expected = inOrder(order);
        ASSERT_EQ(kWidth * kHeight * 2, (int)expected[0].size());
        EXPECT_NE(expected[0], expected[1]) << order << ": Film draws nothing";
        mlt_producer producer = filmed(order);
        uint32_t state = 3;
        int last = 0;
        for (int i = 0; i < 400; ++i) {
            int k;
            switch (pick(&state, 5)) {
            case 0:  // back a little, as a scrub does
                k = last - 1 - (int)pick(&state, 4);
                break;
            case 1:  // the next frame
                k = last + 1;
                break;
            case 2:  // the same frame again
                k = last;
                break;
            default:  // anywhere
                k = (int)pick(&state, kFrames);
            }
            k = k < 0 ? 0 : k >= kFrames ? kFrames - 1 : k;
            ASSERT_EQ(expected[(size_t)k], render(producer, k))
                << order << ": frame " << k << ", asked " << i;
            last = k;
        }
        // Back to the start after all that, then forward in order.
        for (int k = 0; k < 30; ++k)
            ASSERT_EQ(expected[(size_t)k], render(producer, k)) << order << ": frame " << k;
        mlt_producer_close(producer);
    }
}

// As MLT's parallel consumers do (real_time -2, -4): frames are fetched in order,
// their pictures rendered on several threads at once, in whatever order the
// threads come to them.
TEST_F(MltFilm, FramesRenderedOnSeveralThreadsEqualTheInOrderFrames)
{
    for (const char* order : kOrders) {
        const std::vector<Bytes> expected = inOrder(order);
        mlt_producer producer = filmed(order);
        std::vector<mlt_frame> frames;
        for (int k = 0; k < kFrames; ++k)
            frames.push_back(frameAt(producer, k));
        std::vector<Bytes> rendered(frames.size());
        std::atomic<size_t> next(0);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (size_t i; (i = next.fetch_add(1)) < frames.size();)
                    rendered[i] = image(frames[i]);
            });
        for (std::thread& t : threads)
            t.join();
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(expected[k], rendered[k]) << order << ": frame " << k;
            mlt_frame_close(frames[k]);
        }
        mlt_producer_close(producer);
    }
}

// A setting changed while playing (a slider moved in an editor): every frame from
// then on is the frame of a filter that had the new value from its first frame.
TEST_F(MltFilm, ChangedSettingsRenderAsIfTheyHadHeldFromTheStart)
{
    const std::vector<Bytes> wear100 = inOrder("top first"), wear40 = inOrder("top first", "40");
    mlt_producer producer = filmed("top first");
    EXPECT_EQ(wear100[300], render(producer, 300));
    mlt_filter filter = mlt_service_filter(MLT_PRODUCER_SERVICE(producer), 0);
    mlt_properties_set(MLT_FILTER_PROPERTIES(filter), "wear", "40");
    EXPECT_EQ(wear40[301], render(producer, 301));
    EXPECT_EQ(wear40[20], render(producer, 20));
    mlt_properties_set(MLT_FILTER_PROPERTIES(filter), "wear", "100");
    EXPECT_EQ(wear100[302], render(producer, 302));
    mlt_producer_close(producer);
}

}  // namespace

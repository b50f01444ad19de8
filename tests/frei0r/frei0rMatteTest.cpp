// fieldfx_matte, the matte transition of a grey picture, loaded as a host loads
// it: a built-in grid given as the picture (in every file form) renders exactly as
// its wipe's plug-in, and a picture that cannot be read is reported once and shows
// input 0.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "frei0r/frame.h"
#include "frei0rRoundTrip.h"
#include "frei0rTestHost.h"
#include "imagelib/yuv8Alloc.h"
#include "kinds/kindFrame.h"
#include "tests/matte/MattePictureFiles.h"

namespace {

const std::string kGrids = MATTE_PICTURE_DIR;
// A folder of the process's own: ctest runs each test as a process, two at a time.
const std::string kWork = FREI0R_MATTE_WORK "/" + std::to_string(getpid());

class Frei0rMatte : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        system(("rm -rf " + kWork + " && mkdir -p " + kWork).c_str());
        for (const char* name : {"matte", "fly", "swap2", "raster", "polar", "swirl2"}) {
            Frei0rModule m;
            std::string error;
            if (!frei0rLoad(&m, FREI0R_TEST_PLUGINS, name, &error))
                FAIL() << name << ": " << error;
            modules.push_back({name, m});
        }
    }
    static void TearDownTestSuite()
    {
        system(("rm -rf " + kWork).c_str());
        for (auto& m : modules)
            frei0rUnload(&m.second);
    }
    static const Frei0rModule* module(const std::string& name)
    {
        for (auto& m : modules)
            if (m.first == name)
                return &m.second;
        return nullptr;
    }
    static std::vector<std::pair<std::string, Frei0rModule>> modules;
};

std::vector<std::pair<std::string, Frei0rModule>> Frei0rMatte::modules;

// A built-in grid's picture written again as fileName in the given form.
std::string gridAs(const std::string& wipe, const std::string& fileName, bool png, int32_t depth)
{
    int32_t w = 0, h = 0;
    std::vector<uint16_t> levels = readTestPgm8(kGrids + "/" + wipe + ".pgm", &w, &h);
    EXPECT_EQ((size_t)285 * 228, levels.size()) << wipe;
    if (depth == 16)
        for (uint16_t& level : levels)
            level = (uint16_t)(level * 257);
    const std::string path = kWork + "/" + fileName;
    EXPECT_TRUE(png ? writeTestPng(path, w, h, depth, levels)
                    : writeTestPgm(path, w, h, depth, levels));
    return path;
}

}  // namespace

// Every frame of an interlaced transition, forward and reverse: the matte with
// the grid's picture (8-bit PGM and PNG, and 16 bits holding 8-bit levels, which
// are read as 8) gives the wipe's frames byte for byte. (Not Swap1's: drawn over
// a copy of the outgoing clip, it gives a chroma pair cut by the edge the colour
// of its earlier pixel where the matte, like every other wipe, gives the later
// one's.)
TEST_F(Frei0rMatte, ABuiltInGridAsThePictureRendersAsItsWipe)
{
    const struct {
        const char* wipe;
        const char* direction;
        bool png;
        int32_t depth;
    } cases[] = {
        {"fly", "forward", false, 8},    {"fly", "reverse", false, 8},
        {"raster", "reverse", true, 8},  {"swirl2", "forward", true, 16},
        {"swap2", "reverse", false, 16}, {"polar", "forward", true, 8},
    };
    const int32_t w = 90, h = 58, frames = 6;
    const Frame a = randomFrame(w, h, 1), b = randomFrame(w, h, 2);
    const Frei0rModule* matte = module("matte");
    for (const auto& c : cases) {
        const std::string what = std::string(c.wipe) + (c.png ? " png " : " pgm ") +
                                 std::to_string(c.depth) + " " + (c.direction ? c.direction : "");
        const std::string path = gridAs(
            c.wipe, std::string(c.wipe) + std::to_string(c.depth) + (c.png ? ".png" : ".pgm"),
            c.png, c.depth);
        const Frei0rModule* wipe = module(c.wipe);
        f0r_instance_t mi = matte->construct(w, h), wi = wipe->construct(w, h);
        frei0rSetString(matte, mi, "picture", path.c_str());
        for (f0r_instance_t i : {mi, wi}) {
            const Frei0rModule* m = i == mi ? matte : wipe;
            frei0rSetDouble(m, i, "frames", frames);
            frei0rSetString(m, i, "field order", "top first");
            frei0rSetString(m, i, "direction", c.direction);
        }
        for (int32_t k = 0; k <= frames; ++k) {
            frei0rSetDouble(matte, mi, "progress", (double)k / frames);
            frei0rSetDouble(wipe, wi, "progress", (double)k / frames);
            ASSERT_EQ(frei0rRender(wipe, wi, a, b, a.size()),
                      frei0rRender(matte, mi, a, b, a.size()))
                << what << ", frame " << k;
        }
        matte->destruct(mi);
        wipe->destruct(wi);
    }
}

// Softness is frei0r's 0..1 for -1..255 levels: (levels + 1) / 256.
TEST_F(Frei0rMatte, SoftnessAndPictureReadBackAsSet)
{
    const Frei0rModule* m = module("matte");
    f0r_instance_t i = m->construct(8, 8);
    EXPECT_EQ(0.0, frei0rGetDouble(m, i, "softness"));
    for (double d : {1.0 / 256, 0.5, 1.0}) {
        frei0rSetDouble(m, i, "softness", d);
        EXPECT_DOUBLE_EQ(d, frei0rGetDouble(m, i, "softness"));
    }
    frei0rSetDouble(m, i, "softness", 4.0);
    EXPECT_DOUBLE_EQ(1.0, frei0rGetDouble(m, i, "softness"));
    EXPECT_EQ("", frei0rGetString(m, i, "picture"));
    frei0rSetString(m, i, "picture", "/some/where.png");
    EXPECT_EQ("/some/where.png", frei0rGetString(m, i, "picture"));
    m->destruct(i);
}

// A picture that is missing, cut short, in colour or not given: one message per
// instance and picture on stderr, and every frame is input 0's; a good picture
// afterwards wipes again.
TEST_F(Frei0rMatte, APictureThatCannotBeReadShowsInputZeroAndIsReportedOnce)
{
    const std::string truncated = kWork + "/truncated.pgm", colour = kWork + "/colour.png";
    FILE* f = fopen(truncated.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("P5\n4 4\n255\nabc", f);
    fclose(f);
    ASSERT_TRUE(writeTestPng(colour, 2, 1, 8, {10, 10, 10, 200, 10, 10}, true));
    const std::string missing = kWork + "/missing.pgm";
    const struct {
        std::string picture;
        const char* said;
    } cases[] = {
        {missing, ": No such file or directory; showing the outgoing clip\n"},
        {truncated, ": truncated: 3 of 16 levels; showing the outgoing clip\n"},
        {colour, ": has colour (pixel 1, 0)"},
        {"", "fieldfx_matte: no picture given (set picture to a grey PGM or PNG file); showing "
             "the outgoing clip\n"},
    };
    const int32_t w = 40, h = 20;
    const Frame a = randomFrame(w, h, 3), b = randomFrame(w, h, 4);
    const Frame aBack = frei0rRoundTrip(a, w, h);
    const Frei0rModule* m = module("matte");
    const std::string good = gridAs("fly", "good.pgm", false, 8);
    for (const auto& c : cases) {
        f0r_instance_t i = m->construct(w, h);
        frei0rSetString(m, i, "field order", "bottom first");
        frei0rSetString(m, i, "picture", c.picture.c_str());
        testing::internal::CaptureStderr();
        for (double p : {0.2, 0.5, 0.9}) {
            frei0rSetDouble(m, i, "progress", p);
            EXPECT_EQ(aBack, frei0rRender(m, i, a, b, a.size())) << c.picture << " at " << p;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, said.find("fieldfx_matte: " + c.picture)) << said;
        EXPECT_NE(std::string::npos, said.find(c.said)) << said;
        EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
        frei0rSetString(m, i, "picture", good.c_str());
        EXPECT_NE(aBack, frei0rRender(m, i, a, b, a.size())) << c.picture;
        m->destruct(i);
    }
}

// The picture is looked at once a frame: one missing when the transition starts
// is read from the frame after it appears, and one saved again under the same
// name (in place, where only the time of the change tells, to the nanosecond; or
// as a new file renamed over it, as editors save) from the next frame on.
TEST_F(Frei0rMatte, APictureIsReadAgainWhenItAppearsOrChanges)
{
    const int32_t w = 48, h = 30;
    const Frame a = randomFrame(w, h, 5), b = randomFrame(w, h, 6);
    const Frame aBack = frei0rRoundTrip(a, w, h);
    const std::string path = kWork + "/later.pgm", saved = kWork + "/later.pgm.new";
    unlink(path.c_str());
    const Frei0rModule* m = module("matte");
    f0r_instance_t mi = m->construct(w, h);
    frei0rSetString(m, mi, "picture", path.c_str());
    frei0rSetDouble(m, mi, "progress", 0.5);
    // The wipe whose grid the file holds now, at the same progress.
    auto wipeFrame = [&](const char* wipe) {
        const Frei0rModule* wm = module(wipe);
        f0r_instance_t wi = wm->construct(w, h);
        frei0rSetDouble(wm, wi, "progress", 0.5);
        const Frame out = frei0rRender(wm, wi, a, b, a.size());
        wm->destruct(wi);
        return out;
    };
    auto write = [&](const char* wipe, const std::string& to, long nanoseconds) {
        int32_t gw = 0, gh = 0;
        const std::vector<uint16_t> levels = readTestPgm8(kGrids + "/" + wipe + ".pgm", &gw, &gh);
        ASSERT_TRUE(writeTestPgm(to, gw, gh, 8, levels)) << to;
        const struct timespec times[2] = {{1000, 0}, {1000, nanoseconds}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, to.c_str(), times, 0)) << to;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(aBack, frei0rRender(m, mi, a, b, a.size())) << "missing";
    EXPECT_EQ(aBack, frei0rRender(m, mi, a, b, a.size())) << "still missing";
    write("fly", path, 1);
    EXPECT_EQ(wipeFrame("fly"), frei0rRender(m, mi, a, b, a.size())) << "appeared";
    write("raster", path, 2);  // the same size and file, one nanosecond later
    EXPECT_EQ(wipeFrame("raster"), frei0rRender(m, mi, a, b, a.size())) << "saved in place";
    write("polar", saved, 2);
    ASSERT_EQ(0, rename(saved.c_str(), path.c_str()));
    EXPECT_EQ(wipeFrame("polar"), frei0rRender(m, mi, a, b, a.size())) << "saved as a new file";
    EXPECT_EQ(wipeFrame("polar"), frei0rRender(m, mi, a, b, a.size())) << "unchanged";
    // Cut short while it is being saved: the picture read before stays, and the
    // complete file is read once it is there.
    ASSERT_EQ(0, truncate(path.c_str(), 100));
    EXPECT_EQ(wipeFrame("polar"), frei0rRender(m, mi, a, b, a.size())) << "half saved";
    write("fly", path, 3);
    EXPECT_EQ(wipeFrame("fly"), frei0rRender(m, mi, a, b, a.size())) << "saved again";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("fieldfx_matte: " + path +
                  ": No such file or directory; showing the outgoing clip\n"
                  "fieldfx_matte: " +
                  path + ": truncated: 85 of 64980 levels; keeping the picture read before\n",
              said);
    m->destruct(mi);
}

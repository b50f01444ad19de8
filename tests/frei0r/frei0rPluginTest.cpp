// Every frei0r plug-in (one for each plug-in of the catalogue) loaded as a host loads them (built with the sanitizers
// here): what they tell the host, parameter clamping, sizes, alpha, the ends of
// the progress range and the placement of the two fields.
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "frei0r/frame.h"
#include "frei0rRoundTrip.h"
#include "frei0rTestHost.h"

namespace {

// The operator's short name: "fly" for fx2_fly.
std::string shortName(const CatalogueOperator* op) { return strchr(op->plugin, '_') + 1; }

class Frei0rPlugins : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        modules.resize((size_t)catalogueCount());
        for (int32_t i = 0; i < catalogueCount(); ++i) {
            std::string error;
            const std::string name = shortName(catalogueOperator(i));
            if (!frei0rLoad(&modules[i], FREI0R_TEST_PLUGINS, name, &error))
                FAIL() << name << ": " << error;
        }
    }
    static void TearDownTestSuite()
    {
        for (Frei0rModule& m : modules)
            frei0rUnload(&m);
    }
    static const Frei0rModule* module(const std::string& name)
    {
        for (int32_t i = 0; i < catalogueCount(); ++i)
            if (name == shortName(catalogueOperator(i)))
                return &modules[i];
        return nullptr;
    }
    static std::vector<Frei0rModule> modules;
};

std::vector<Frei0rModule> Frei0rPlugins::modules;

bool isTransition(const Frei0rModule* m) { return m->info.plugin_type == F0R_PLUGIN_TYPE_MIXER2; }

// An instance of any plug-in; the matte gets a built-in grid as its picture, so
// that it renders as a wipe (the others have no picture to set).
f0r_instance_t newInstance(const Frei0rModule* m, int32_t width, int32_t height)
{
    f0r_instance_t i = m->construct((unsigned)width, (unsigned)height);
    if (i != nullptr)
        frei0rSetString(m, i, "picture", MATTE_PICTURE_DIR "/swirl1.pgm");
    return i;
}

// Alpha never 0xA5, the byte frei0rRender fills its output with.
Frame testFrame(int32_t width, int32_t height, uint32_t seed)
{
    Frame f = randomFrame(width, height, seed);
    for (uint32_t& p : f)
        if ((p >> 24) == 0xA5)
            p ^= 0xFF000000u;
    return f;
}

// The share of pixels whose colours (not alpha) are the same.
double sameShare(const Frame& a, const Frame& b)
{
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i)
        same += ((a[i] ^ b[i]) & 0x00FFFFFFu) == 0;
    return (double)same / (double)a.size();
}

// Lines first, first + 2, ... of a frame as a frame of their own, and back.
Frame fieldOf(const Frame& frame, int32_t width, int32_t height, int32_t first)
{
    Frame field;
    for (int32_t y = first; y < height; y += 2)
        field.insert(field.end(), frame.begin() + y * width, frame.begin() + (y + 1) * width);
    return field;
}

// The frei0r-level parameters, then the operator's listed ones with the
// catalogue's keys and descriptions; the plug-in's explanation is the catalogue's.
TEST_F(Frei0rPlugins, EachTellsItsTypeNameAndParametersFromTheCatalogue)
{
    for (int32_t c = 0; c < catalogueCount(); ++c) {
        const CatalogueOperator* op = catalogueOperator(c);
        const std::string name = strchr(op->plugin, '_') + 1;
        SCOPED_TRACE(name);
        const Frei0rModule* m = module(name);
        ASSERT_NE(nullptr, m);
        const bool transition = op->operatorClass == OPCLASS_TRANSITION;
        EXPECT_EQ("fieldfx_" + name, m->info.name);
        EXPECT_EQ(transition ? F0R_PLUGIN_TYPE_MIXER2 : F0R_PLUGIN_TYPE_FILTER,
                  m->info.plugin_type);
        EXPECT_EQ(F0R_COLOR_MODEL_RGBA8888, m->info.color_model);
        EXPECT_EQ(FREI0R_MAJOR_VERSION, m->info.frei0r_version);
        EXPECT_STREQ(op->description, m->info.explanation);

        std::vector<std::string> expected, descriptions;
        if (transition)
            expected = {"progress/1", "field order/4", "frames/1"};
        else
            expected = {"field order/4"};
        descriptions.resize(expected.size());
        for (int32_t i = 0; i < op->paramCount; ++i) {
            const CatalogueParam* p = &op->params[i];
            if (!p->listed)
                continue;
            expected.push_back(
                std::string(p->key) + "/" +
                std::to_string(p->type == PARAM_NUMBER ? F0R_PARAM_DOUBLE : F0R_PARAM_STRING));
            descriptions.push_back(p->description);
        }
        std::vector<std::string> got;
        for (int i = 0; i < m->info.num_params; ++i) {
            f0r_param_info_t p = {};
            m->getParamInfo(&p, i);
            got.push_back(std::string(p.name) + "/" + std::to_string(p.type));
            EXPECT_GT(strlen(p.explanation), 40u) << p.name;
            if ((size_t)i < descriptions.size() && !descriptions[i].empty()) {
                EXPECT_EQ(0,
                          strncmp(p.explanation, descriptions[i].c_str(), descriptions[i].size()))
                    << p.explanation;
            }
        }
        EXPECT_EQ(expected, got);
    }
}

TEST_F(Frei0rPlugins, NewInstancesHoldTheDefaults)
{
    const Frei0rModule* fly = module("fly");
    f0r_instance_t i = fly->construct(16, 8);
    EXPECT_EQ(0.0, frei0rGetDouble(fly, i, "progress"));
    EXPECT_EQ("progressive", frei0rGetString(fly, i, "field order"));
    EXPECT_EQ(0.0, frei0rGetDouble(fly, i, "frames"));  // not set: the step is derived
    EXPECT_EQ("forward", frei0rGetString(fly, i, "direction"));
    fly->destruct(i);
    const Frei0rModule* film = module("film");
    i = film->construct(16, 8);
    EXPECT_EQ("colour", frei0rGetString(film, i, "tone"));
    EXPECT_DOUBLE_EQ(0.3, frei0rGetDouble(film, i, "wear"));
    EXPECT_DOUBLE_EQ(0.0, frei0rGetDouble(film, i, "weave"));
    film->destruct(i);
}

struct DoubleCase {
    const char* plugin;
    const char* param;
    double set;
    double expected;
};

TEST_F(Frei0rPlugins, NumbersOutsideTheirRangeAreClamped)
{
    const DoubleCase cases[] = {
        {"fly", "progress", -0.5, 0.0},    {"fly", "progress", 1.5, 1.0},
        {"fly", "progress", NAN, 0.0},     {"fly", "progress", 0.25, 0.25},
        {"pcube", "frames", 0.0, 0.0},     {"pcube", "frames", -3.0, 0.0},
        {"pcube", "frames", 1.0, 0.0},     {"pcube", "frames", NAN, 0.0},
        {"pcube", "frames", 1e12, 100000}, {"pcube", "frames", 49.6, 50.0},
        {"film", "wear", 7.0, 1.0},        {"film", "wear", -1.0, 0.0},
        {"film", "weave", 0.504, 0.5},     {"film", "spare", INFINITY, 1.0},
        {"film", "weave", -INFINITY, 0.0},
    };
    for (const DoubleCase& c : cases) {
        const Frei0rModule* m = module(c.plugin);
        f0r_instance_t i = m->construct(8, 8);
        frei0rSetDouble(m, i, c.param, c.set);
        EXPECT_DOUBLE_EQ(c.expected, frei0rGetDouble(m, i, c.param))
            << c.plugin << " " << c.param << " " << c.set;
        m->destruct(i);
    }
}

struct StringCase {
    const char* plugin;
    const char* param;
    const char* set;  // null: a null string
    const char* expected;
};

TEST_F(Frei0rPlugins, ChoicesTakeAnItemNameOrANumberClampedToTheItems)
{
    const StringCase cases[] = {
        {"pcube", "turn", "left", "left"},
        {"pcube", "turn", "9", "left"},
        {"pcube", "turn", "-2", "up"},
        {"pcube", "turn", "1", "right"},
        {"pcube", "turn", "sideways", "up"},  // no item: unchanged
        {"pcube", "turn", "", "up"},
        {"pcube", "turn", nullptr, "up"},
        {"fly", "direction", "REVERSE", "reverse"},
        {"fly", "field order", "Top First", "top first"},
        {"fly", "field order", "2", "bottom first"},
        {"film", "field order", "bottom first", "bottom first"},
        {"film", "tone", "deep-sepia", "deep-sepia"},
        {"film", "tone", "99", "deep-sepia"},
    };
    for (const StringCase& c : cases) {
        const Frei0rModule* m = module(c.plugin);
        f0r_instance_t i = m->construct(8, 8);
        frei0rSetString(m, i, c.param, c.set);
        EXPECT_EQ(c.expected, frei0rGetString(m, i, c.param))
            << c.plugin << " " << c.param << " " << (c.set ? c.set : "(null)");
        m->destruct(i);
    }
}

// A misspelt item keeps the value and says so once per instance and parameter,
// naming the valid items.
TEST_F(Frei0rPlugins, AnUnknownItemIsReportedOncePerInstance)
{
    const Frei0rModule* m = module("pcube");
    f0r_instance_t i = m->construct(8, 8), j = m->construct(8, 8);
    testing::internal::CaptureStderr();
    frei0rSetString(m, i, "turn", "sideways");
    frei0rSetString(m, i, "turn", "diagonal");
    frei0rSetString(m, i, "field order", "top-first");
    frei0rSetString(m, j, "turn", "sideways");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("fieldfx_pcube: turn is one of up, right, down, left, not 'sideways'; using up\n"
              "fieldfx_pcube: field order is one of progressive, top first, bottom first, not "
              "'top-first'; using progressive\n"
              "fieldfx_pcube: turn is one of up, right, down, left, not 'sideways'; using up\n",
              said);
    EXPECT_EQ("up", frei0rGetString(m, i, "turn"));
    m->destruct(i);
    m->destruct(j);
}

// A host that forces every number into 0..1 (frames 0 or 1, as MLT advertises
// them) and animates progress over N frames gets the frames of frames=N: the
// field step is taken from how far progress moves from frame to frame.
TEST_F(Frei0rPlugins, WithoutFramesTheStepIsDerivedFromProgress)
{
    const int32_t w = 48, h = 32, frames = 6;
    const Frame a = testFrame(w, h, 3), b = testFrame(w, h, 4);
    for (const Frei0rModule& m : modules) {
        if (!isTransition(&m))
            continue;
        SCOPED_TRACE(m.info.name);
        for (double advertised : {0.0, 1.0}) {
            f0r_instance_t set = newInstance(&m, w, h), derived = newInstance(&m, w, h);
            frei0rSetDouble(&m, set, "frames", frames);
            frei0rSetDouble(&m, derived, "frames", advertised);
            for (f0r_instance_t i : {set, derived})
                frei0rSetString(&m, i, "field order", "top first");
            for (int32_t k = 0; k <= frames; ++k) {
                for (f0r_instance_t i : {set, derived})
                    frei0rSetDouble(&m, i, "progress", (double)k / frames);
                const Frame want = frei0rRender(&m, set, a, b, a.size());
                const Frame got = frei0rRender(&m, derived, a, b, a.size());
                // The first frame has no step to go by yet; from the second on the
                // frames agree.
                if (k > 0) {
                    EXPECT_EQ(want, got) << "frame " << k << ", frames " << advertised;
                }
            }
            m.destruct(set);
            m.destruct(derived);
        }
    }
}

TEST_F(Frei0rPlugins, AClampedProgressRendersAsItsLimit)
{
    const Frei0rModule* m = module("swirl2");
    const Frame a = testFrame(32, 16, 1), b = testFrame(32, 16, 2);
    f0r_instance_t i = m->construct(32, 16);
    frei0rSetDouble(m, i, "progress", 1.0);
    const Frame atEnd = frei0rRender(m, i, a, b, a.size());
    frei0rSetDouble(m, i, "progress", 3.0);
    EXPECT_EQ(atEnd, frei0rRender(m, i, a, b, a.size()));
    m->destruct(i);
}

TEST_F(Frei0rPlugins, EmptyAndOversizedFramesAreRefused)
{
    for (const Frei0rModule& m : modules) {
        SCOPED_TRACE(m.info.name);
        EXPECT_EQ(nullptr, m.construct(0, 8));
        EXPECT_EQ(nullptr, m.construct(8, 0));
        EXPECT_EQ(nullptr, m.construct(0, 0));
        EXPECT_EQ(nullptr, m.construct(32767, 8));
        EXPECT_EQ(nullptr, m.construct(8, 100000));
        // A host that goes on with the refused instance gets nothing written.
        uint32_t in[64] = {}, out[64] = {};
        m.update2(nullptr, 0.0, in, in, nullptr, out);
        m.update(nullptr, 0.0, in, out);
        m.destruct(nullptr);
    }
}

// Odd and tiny frames, every field order, across the progress range: every pixel
// of the output is written, with input 0's alpha, and nothing outside the frames
// is touched (the sanitizers watch the exact-size buffers).
TEST_F(Frei0rPlugins, EveryPixelIsWrittenWithInputZerosAlphaAtAnySize)
{
    const int32_t sizes[][2] = {{1, 1},  {2, 1},  {1, 2},   {3, 3},     {7, 5},
                                {17, 9}, {33, 4}, {64, 48}, {32766, 2}, {3, 8200}};
    const char* const orders[] = {"progressive", "top first", "bottom first"};
    const double progress[] = {0.0, 0.37, 1.0};
    for (const Frei0rModule& m : modules) {
        for (const auto& size : sizes) {
            const int32_t w = size[0], h = size[1];
            const Frame a = testFrame(w, h, 3), b = testFrame(w, h, 4);
            f0r_instance_t i = newInstance(&m, w, h);
            ASSERT_NE(nullptr, i) << m.info.name << " " << w << "x" << h;
            frei0rSetDouble(&m, i, "frames", 2.0);
            frei0rSetDouble(&m, i, "wear", 1.0);
            frei0rSetDouble(&m, i, "weave", 1.0);
            for (const char* order : orders) {
                frei0rSetString(&m, i, "field order", order);
                for (double p : progress) {
                    frei0rSetDouble(&m, i, "progress", p);
                    const Frame out =
                        frei0rRender(&m, i, a, isTransition(&m) ? b : Frame(), a.size());
                    for (size_t k = 0; k < a.size(); ++k)
                        ASSERT_EQ(a[k] >> 24, out[k] >> 24)
                            << m.info.name << " " << w << "x" << h << " " << order << " " << p
                            << " pixel " << k;
                }
            }
            m.destruct(i);
        }
    }
}

// With a fine step (many frames) the wipes and Bouncer start on input 0 and end
// on input 1, as far as the colour conversions keep them; in between a wipe shows
// parts of both in place. (The cube's faces are drawn in perspective even at the
// ends, and other transitions may mix the clips.) A wipe is known by the words
// every wipe's description ends with.
TEST_F(Frei0rPlugins, WipesAndBouncerRunFromInputZeroToInputOne)
{
    const int32_t w = 96, h = 64;
    const Frame a = testFrame(w, h, 5), b = testFrame(w, h, 6);
    const Frame aBack = frei0rRoundTrip(a, w, h), bBack = frei0rRoundTrip(b, w, h);
    for (const Frei0rModule& m : modules) {
        const bool bouncer = strcmp(m.info.name, "fieldfx_bouncer") == 0;
        const std::string said = m.info.explanation;
        const std::string edge = WIPE_EDGE_DESCRIPTION;
        const bool wipe = said.size() > edge.size() &&
                          said.compare(said.size() - edge.size(), edge.size(), edge) == 0;
        if (!isTransition(&m) || !(wipe || bouncer))
            continue;
        SCOPED_TRACE(m.info.name);
        f0r_instance_t i = newInstance(&m, w, h);
        frei0rSetDouble(&m, i, "frames", 1000.0);
        frei0rSetDouble(&m, i, "progress", 0.0);
        EXPECT_EQ(1.0, sameShare(aBack, frei0rRender(&m, i, a, b, a.size())));
        frei0rSetDouble(&m, i, "progress", 1.0);
        EXPECT_GT(sameShare(bBack, frei0rRender(&m, i, a, b, a.size())), bouncer ? 0.999 : 0.99);
        frei0rSetDouble(&m, i, "progress", 0.5);
        const Frame middle = frei0rRender(&m, i, a, b, a.size());
        EXPECT_LT(sameShare(aBack, middle), 0.9);
        if (!bouncer) {  // Bouncer's incoming lines stand shifted
            EXPECT_GT(sameShare(bBack, middle), 0.1);
        }
        m.destruct(i);
    }
}

// Field by field: with an interlaced order, the field shown first stands where a
// progressive picture would at the frame's progress (the step being a field),
// and the other field one step later. Checked against the same plug-in rendering
// each field on its own as a progressive frame.
TEST_F(Frei0rPlugins, InterlacedFramesRenderEachFieldAtItsOwnPosition)
{
    const int32_t w = 64, h = 48, frames = 3;
    const double progress = 1.0 / 3.0, fieldStep = 1.0 / (2 * frames);
    const Frame a = testFrame(w, h, 7), b = testFrame(w, h, 8);
    for (const Frei0rModule& m : modules) {
        if (!isTransition(&m))
            continue;
        SCOPED_TRACE(m.info.name);
        f0r_instance_t frame = newInstance(&m, w, h), field = newInstance(&m, w, h / 2);
        frei0rSetDouble(&m, frame, "frames", frames);
        frei0rSetDouble(&m, frame, "progress", progress);
        frei0rSetDouble(&m, field, "frames", 2 * frames);
        for (int topFirst = 0; topFirst < 2; ++topFirst) {
            frei0rSetString(&m, frame, "field order", topFirst ? "top first" : "bottom first");
            const Frame out = frei0rRender(&m, frame, a, b, a.size());
            for (int32_t parity = 0; parity < 2; ++parity) {
                const bool later = (parity == 1) == (topFirst == 1);
                frei0rSetDouble(&m, field, "progress", progress + (later ? fieldStep : 0.0));
                const Frame alone = frei0rRender(&m, field, fieldOf(a, w, h, parity),
                                                 fieldOf(b, w, h, parity), (size_t)w * h / 2);
                EXPECT_EQ(alone, fieldOf(out, w, h, parity))
                    << (topFirst ? "top first" : "bottom first") << ", field " << parity;
            }
        }
        // The two fields really stand apart.
        frei0rSetDouble(&m, field, "progress", progress);
        const Frame first =
            frei0rRender(&m, field, fieldOf(a, w, h, 0), fieldOf(b, w, h, 0), (size_t)w * h / 2);
        frei0rSetDouble(&m, field, "progress", progress + fieldStep);
        EXPECT_NE(first, frei0rRender(&m, field, fieldOf(a, w, h, 0), fieldOf(b, w, h, 0),
                                      (size_t)w * h / 2));
        m.destruct(frame);
        m.destruct(field);
    }
}

}  // namespace

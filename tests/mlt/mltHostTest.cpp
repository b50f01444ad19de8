// The MLT module in melt, from a folder holding MLT's own modules and ours
// (MLT_REPOSITORY, MLT_DATA): its frames against fxhost's byte for byte, for clips
// of both field orders that FFmpeg makes (really interlaced: each field its own
// instant), through melt's -mix, a project file in the shape Kdenlive writes, and
// a filter over part of a clip; with threads; with bad values, clamped and reported
// once.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/matte/MattePictureFiles.h"

namespace {

// A width whose chroma groups straddle lines (180 pairs a line), so every line
// takes both paths of the conversion.
const int kWidth = 360, kHeight = 288, kFrames = 20, kMix = 10;
const size_t kFrameBytes = (size_t)kWidth * kHeight * 2;

const int kLongFrames = 100;
const std::string kWork = MLT_TEST_WORK;
typedef std::vector<std::vector<uint8_t>> Frames;

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs command; its standard error goes to errors (appended to the log too), its
// standard output to output when given, else to the log.
void run(const std::string& command, std::string* errors = nullptr, const std::string& output = "")
{
    const std::string err = kWork + "/stderr.txt";
    const std::string line =
        command + " </dev/null >>" + (output.empty() ? kWork + "/log.txt" : output) + " 2>" + err;
    const int status = system(line.c_str());
    const std::string text = readText(err);
    std::ofstream(kWork + "/log.txt", std::ios::app) << "$ " << command << "\n" << text;
    if (errors != nullptr)
        *errors = text;
    ASSERT_EQ(0, status) << command << "\n" << text;
}

Frames rawFrames(const std::string& path)
{
    const std::string bytes = readText(path);
    Frames frames;
    for (size_t at = 0; at + kFrameBytes <= bytes.size(); at += kFrameBytes)
        frames.emplace_back(bytes.begin() + at, bytes.begin() + at + kFrameBytes);
    return frames;
}

Frames y4mFrames(const std::string& path)
{
    const std::string bytes = readText(path);
    Frames frames;
    size_t at = bytes.find('\n');
    while (at != std::string::npos && at + 1 < bytes.size()) {
        const size_t data = bytes.find('\n', at + 1);
        if (data == std::string::npos || data + 1 + kFrameBytes > bytes.size())
            break;
        frames.emplace_back(bytes.begin() + data + 1, bytes.begin() + data + 1 + kFrameBytes);
        at = data + kFrameBytes;
    }
    return frames;
}

std::string clip(char which, bool tff)
{
    return kWork + "/" + which + (tff ? "_tff" : "_bff") + ".y4m";
}

Frames progressiveClip(char which) { return y4mFrames(kWork + "/" + which + "_prog.y4m"); }

// fxhost's render: a transition between A and B over the last kMix frames of A,
// or an effect over A.
Frames fxhost(const std::string& arguments)
{
    const std::string out = kWork + "/fxhost.y4m";
    run(std::string(FXHOST) + " render " + arguments + " -o " + out + " -y -q");
    return y4mFrames(out);
}

// melt's frames as planar 4:2:2, written in the clips' field order. melt now and
// then exits at once with status 0 and no frame written: such a run is tried again.
Frames melt(const std::string& arguments, bool tff, std::string* errors = nullptr,
            const std::string& profile = "profile", const std::string& consumer = "")
{
    const std::string out = kWork + "/melt.yuv";
    Frames frames;
    for (int attempt = 0; attempt < 8 && frames.empty(); ++attempt) {
        remove(out.c_str());
        // A run that hangs fails in minutes rather than at ctest's time-out.
        run("timeout -k 10 300 " + std::string(MELT) + " -silent -profile " + kWork + "/" +
                profile + " " + arguments + " -consumer avformat:" + out +
                " f=rawvideo pix_fmt=yuv422p an=1 real_time=0 top_field_first=" +
                (tff ? "1" : "0") + " " + consumer,
            errors);
        frames = rawFrames(out);
    }
    return frames;
}

Frames meltMix(const std::string& name, bool tff, const std::string& properties,
               std::string* errors = nullptr)
{
    return melt(clip('a', tff) + " " + clip('b', tff) + " -mix " + std::to_string(kMix) +
                    " -mixer fieldfx." + name + " " + properties,
                tff, errors);
}

Frames fxhostMix(const std::string& name, bool tff, const std::string& sets)
{
    return fxhost(name + " " + clip('a', tff) + " " + clip('b', tff) + " --duration " +
                  std::to_string(kMix) + "f " + sets);
}

// Equal frame for frame; names the first frame that differs.
void expectSameFrames(const Frames& expected, const Frames& actual, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t f = 0; f < expected.size(); ++f)
        if (expected[f] != actual[f]) {
            size_t bytes = 0;
            for (size_t i = 0; i < kFrameBytes; ++i)
                bytes += expected[f][i] != actual[f][i];
            ADD_FAILURE() << what << ": frame " << f << " differs in " << bytes << " bytes";
            return;
        }
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class MltModule : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("MLT_REPOSITORY", MLT_TEST_MODULES, 1);
        setenv("MLT_DATA", MLT_TEST_DATA, 1);
        system(("rm -rf " + kWork + " && mkdir -p " + kWork).c_str());
        // Interlaced, square pixels at the clips' size: melt neither scales nor pads.
        std::ofstream(kWork + "/profile") << "description=fieldfx test\n"
                                             "frame_rate_num=25\nframe_rate_den=1\n"
                                             "width=360\nheight=288\nprogressive=0\n"
                                             "sample_aspect_num=1\nsample_aspect_den=1\n"
                                             "display_aspect_num=5\ndisplay_aspect_den=4\n"
                                             "colorspace=601\n";
        std::ofstream(kWork + "/progressive") << readText(kWork + "/profile") << "progressive=1\n";
        const char* sources[2] = {"testsrc2", "smptebars"};
        for (int c = 0; c < 2; ++c) {
            run(std::string(FFMPEG) + " -v error -y -f lavfi -i " + sources[c] +
                "=size=360x288:rate=25 -frames:v " + std::to_string(kFrames) +
                " -vf format=yuv422p,setfield=prog -f yuv4mpegpipe " + kWork + "/" +
                (c ? 'b' : 'a') + "_prog.y4m");
            for (int tff = 0; tff < 2; ++tff)
                run(std::string(FFMPEG) + " -v error -y -f lavfi -i " + sources[c] +
                    "=size=360x288:rate=50 -frames:v " + std::to_string(kFrames) +
                    " -vf format=yuv422p,interlace=scan=" + (tff ? "tff" : "bff") +
                    " -f yuv4mpegpipe " + clip(c ? 'b' : 'a', tff));
        }
        // Longer clips for Film's zone renders: interlaced top first, and progressive.
        run(std::string(FFMPEG) + " -v error -y -f lavfi -i testsrc2=size=360x288:rate=50 " +
            "-frames:v " + std::to_string(kLongFrames) +
            " -vf format=yuv422p,interlace=scan=tff -f yuv4mpegpipe " + kWork + "/long_tff.y4m");
        run(std::string(FFMPEG) + " -v error -y -f lavfi -i testsrc2=size=360x288:rate=25 " +
            "-frames:v " + std::to_string(kLongFrames) +
            " -vf format=yuv422p,setfield=prog -f yuv4mpegpipe " + kWork + "/long_prog.y4m");
    }
};

// Without keyframes: A, then the transition from A to B placed by the frames'
// positions, then B, in either field order.
TEST_F(MltModule, TransitionFramesAreFxhostsByteForByte)
{
    const struct {
        const char* name;
        bool tff;
        const char* properties;  // melt's, and fxhost's --set
        const char* sets;
    } cases[] = {
        {"fly", true, "", ""},
        {"raster", false, "direction=reverse", "--set direction=reverse"},
        {"pcube", true, "turn=left", "--set turn=left"},
        {"pcube", false, "", ""},
        {"bouncer", false, "", ""},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.name) + (c.tff ? " tff " : " bff ") + c.properties;
        const Frames expected = fxhostMix(c.name, c.tff, c.sets);
        ASSERT_EQ((size_t)(2 * kFrames - kMix), expected.size()) << what;
        expectSameFrames(expected, meltMix(c.name, c.tff, c.properties), what);
    }
}

// progress = k / N puts frame k where its position does.
TEST_F(MltModule, ProgressKeyframesPlaceFramesAsTheirPositionsDo)
{
    expectSameFrames(fxhostMix("swirl2", false, ""),
                     meltMix("swirl2", false, "progress=\"0=0;10=1\""), "swirl2 with progress");
}

// fxhost takes interlaced clips only. Progressive frames render whole, frame k at
// position k of N: A before the transition, B after it, and in it more of B on
// every frame.
TEST_F(MltModule, ProgressiveFramesRenderWholeFromAToB)
{
    const Frames a = progressiveClip('a'), b = progressiveClip('b');
    const Frames out =
        melt(kWork + "/a_prog.y4m " + kWork + "/b_prog.y4m -mix 10 -mixer fieldfx.fly", true,
             nullptr, "progressive");
    ASSERT_EQ((size_t)(2 * kFrames - kMix), out.size());
    size_t before = 0;
    for (size_t f = 0; f < out.size(); ++f) {
        if (f < (size_t)kMix) {
            EXPECT_EQ(a[f], out[f]) << "frame " << f;
        } else if (f >= (size_t)kFrames) {
            EXPECT_EQ(b[f - kMix], out[f]) << "frame " << f;
        } else {
            size_t fromB = 0;  // luma bytes that show B and not A
            for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i)
                fromB += out[f][i] == b[f - kMix][i] && out[f][i] != a[f][i];
            if (f > (size_t)kMix) {  // frame 0 stands at position 0: A
                EXPECT_GT(fromB, before) << "frame " << f;
            }
            before = fromB;
        }
    }
}

TEST_F(MltModule, FilmFramesAreFxhostsByteForByte)
{
    const struct {
        bool tff;
        const char* properties;
        const char* sets;
    } cases[] = {
        {true, "tone=sepia wear=60 weave=30", "--set tone=sepia --set wear=60 --set weave=30"},
        {false, "wear=100 spare=50", "--set wear=100 --set spare=50"},
    };
    for (const auto& c : cases)
        expectSameFrames(fxhost("film " + clip('a', c.tff) + " " + c.sets),
                         melt(clip('a', c.tff) + " -attach fieldfx.film " + c.properties, c.tff),
                         std::string("film ") + c.properties);
}

// A filter over frames 5 to 12: fxhost's effect over the same frames, and the
// frames outside it are the clip's own.
TEST_F(MltModule, FilmOverPartOfAClipLeavesTheRestUntouched)
{
    const Frames source = y4mFrames(clip('a', true));
    const Frames out =
        melt(clip('a', true) + " -attach fieldfx.film in=5 out=12 wear=80 tone=grey", true);
    expectSameFrames(fxhost("film " + clip('a', true) +
                            " --offset 5f --duration 8f --set wear=80 --set tone=grey"),
                     out, "film over frames 5 to 12");
    ASSERT_EQ(source.size(), out.size());
    for (size_t f = 0; f < out.size(); ++f)
        EXPECT_EQ(f >= 5 && f <= 12, out[f] != source[f]) << "frame " << f;
}

// One clip with Film on it, as Kdenlive writes a project: the filter inside the
// clip's playlist entry (from the entry's frame filterIn on); melt's arguments
// for it, rendered from frame zoneIn to the end (a zone render: the timeline's in
// and out, the clip's kept).
std::string filmProject(const std::string& source, bool interlaced, int filterIn, int zoneIn)
{
    const std::string last = std::to_string(kLongFrames - 1);
    const std::string path = kWork + "/film_" + std::to_string(filterIn) + ".mlt";
    std::ofstream(path)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<mlt LC_NUMERIC=\"C\" version=\"7.12.0\" producer=\"main_bin\">\n"
           " <profile description=\"fieldfx test\" width=\"360\" height=\"288\" progressive=\""
        << (interlaced ? 0 : 1)
        << "\"\n  sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"5\"\n"
           "  display_aspect_den=\"4\" frame_rate_num=\"25\" frame_rate_den=\"1\" "
           "colorspace=\"601\"/>\n"
           " <producer id=\"clip\" in=\"0\" out=\""
        << last << "\">\n  <property name=\"resource\">" << source
        << "</property>\n  <property name=\"mlt_service\">avformat</property>\n </producer>\n"
           " <playlist id=\"playlist0\">\n  <entry producer=\"clip\" in=\"0\" out=\""
        << last << "\">\n   <filter id=\"film\" in=\"" << filterIn << "\" out=\"" << last
        << "\">\n    <property name=\"mlt_service\">fieldfx.film</property>\n"
           "    <property name=\"wear\">70</property>\n"
           "    <property name=\"weave\">60</property>\n"
           "    <property name=\"tone\">warm</property>\n"
           "   </filter>\n  </entry>\n </playlist>\n"
           " <tractor id=\"tractor0\" in=\"0\" out=\""
        << last << "\">\n  <track producer=\"playlist0\"/>\n </tractor>\n</mlt>\n";
    return zoneIn == 0 ? path : path + " in=" + std::to_string(zoneIn) + " out=" + last;
}

// Every Film frame is a function of the settings and its place from the filter's
// in point: a zone render from frame 60 shows the full render's frames 60 on, and
// a render on four threads (real_time=-4, Kdenlive's parallel processing) the full
// render's frames, interlaced (and then fxhost's) and progressive; so does a
// filter from the clip's frame 20 on, against fxhost's effect from frame 20.
TEST_F(MltModule, FilmZoneAndParallelRendersEqualTheFullRender)
{
    const std::string sets = " --set wear=70 --set weave=60 --set tone=warm";
    for (int interlaced = 1; interlaced >= 0; --interlaced) {
        const std::string source = kWork + (interlaced ? "/long_tff.y4m" : "/long_prog.y4m");
        const std::string profile = interlaced ? "profile" : "progressive";
        const std::string what = interlaced ? "interlaced" : "progressive";
        for (int filterIn : {0, 20}) {
            const std::string from = what + ", filter from frame " + std::to_string(filterIn);
            const Frames full =
                melt(filmProject(source, interlaced, filterIn, 0), true, nullptr, profile);
            ASSERT_EQ((size_t)kLongFrames, full.size()) << from;
            if (interlaced)
                expectSameFrames(
                    fxhost("film " + source + " --offset " + std::to_string(filterIn) + "f" + sets),
                    full, from + ": full render against fxhost");
            expectSameFrames(
                Frames(full.begin() + 60, full.end()),
                melt(filmProject(source, interlaced, filterIn, 60), true, nullptr, profile),
                from + ": zone from frame 60");
            expectSameFrames(full,
                             melt(filmProject(source, interlaced, filterIn, 0), true, nullptr,
                                  profile, "real_time=-4"),
                             from + ": on four threads");
        }
    }
}

// MLT's threads property cuts frames into strips for services that slice; the
// module renders the whole frame whatever it says.
TEST_F(MltModule, ThreadsChangeNothing)
{
    expectSameFrames(fxhostMix("pcube", true, ""), meltMix("pcube", true, "threads=2"),
                     "pcube with threads=2");
    expectSameFrames(fxhost("film " + clip('a', false) + " --set wear=70"),
                     melt(clip('a', false) + " -attach fieldfx.film wear=70 threads=2", false),
                     "film with threads=2");
}

// Two tracks in a tractor, B on the upper one starting where the transition does,
// and the transition with its in and out, as Kdenlive writes a project.
TEST_F(MltModule, AProjectFileRendersAsFxhost)
{
    const std::string project = kWork + "/project.mlt";
    std::ofstream(project)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<mlt LC_NUMERIC=\"C\" version=\"7.12.0\" producer=\"main_bin\">\n"
           " <profile description=\"fieldfx test\" width=\"360\" height=\"288\" progressive=\"0\"\n"
           "  sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"5\"\n"
           "  display_aspect_den=\"4\" frame_rate_num=\"25\" frame_rate_den=\"1\" "
           "colorspace=\"601\"/>\n"
           " <producer id=\"clipA\" in=\"0\" out=\"19\">\n"
           "  <property name=\"resource\">"
        << clip('a', false)
        << "</property>\n"
           "  <property name=\"mlt_service\">avformat</property>\n"
           " </producer>\n"
           " <producer id=\"clipB\" in=\"0\" out=\"19\">\n"
           "  <property name=\"resource\">"
        << clip('b', false)
        << "</property>\n"
           "  <property name=\"mlt_service\">avformat</property>\n"
           " </producer>\n"
           " <playlist id=\"playlist0\">\n"
           "  <entry producer=\"clipA\" in=\"0\" out=\"19\"/>\n"
           " </playlist>\n"
           " <playlist id=\"playlist1\">\n"
           "  <blank length=\"10\"/>\n"
           "  <entry producer=\"clipB\" in=\"0\" out=\"19\"/>\n"
           " </playlist>\n"
           " <tractor id=\"tractor0\" in=\"0\" out=\"29\">\n"
           "  <track producer=\"playlist0\"/>\n"
           "  <track producer=\"playlist1\"/>\n"
           "  <transition id=\"transition0\" in=\"10\" out=\"19\">\n"
           "   <property name=\"a_track\">0</property>\n"
           "   <property name=\"b_track\">1</property>\n"
           "   <property name=\"mlt_service\">fieldfx.pcube</property>\n"
           "   <property name=\"turn\">right</property>\n"
           "  </transition>\n"
           " </tractor>\n"
           "</mlt>\n";
    expectSameFrames(fxhostMix("pcube", false, "--set turn=right"), melt(project, false),
                     "project file");
}

// Unknown items and numbers out of range: clamped (or the default), named once
// per instance with what is valid.
TEST_F(MltModule, BadValuesAreClampedAndReportedOncePerInstance)
{
    std::string errors;
    expectSameFrames(fxhostMix("fly", true, ""),
                     meltMix("fly", true, "direction=backwards \"field order=top-first\"", &errors),
                     "fly with bad values");
    EXPECT_EQ(1u, count(errors, "fieldfx.fly: direction is one of forward, reverse, not "
                                "'backwards'; using forward"))
        << errors;
    EXPECT_EQ(1u, count(errors, "fieldfx.fly: field order is auto or one of progressive, top "
                                "first, bottom first, not 'top-first'; using the frame's"))
        << errors;

    expectSameFrames(
        fxhost("film " + clip('a', true) + " --set wear=100"),
        melt(clip('a', true) + " -attach fieldfx.film wear=200 tone=sepiaa", true, &errors),
        "film with bad values");
    EXPECT_EQ(1u, count(errors, "fieldfx.film: wear is a whole number from 0 to 100, not '200'; "
                                "using 100"))
        << errors;
    EXPECT_EQ(1u, count(errors, "fieldfx.film: tone is one of colour, grey, warm, sepia, "
                                "deep-sepia, not 'sepiaa'; using colour"))
        << errors;
}

// What editors read: choices with their values, numbers with their range.
TEST_F(MltModule, MetadataListsChoicesAndRanges)
{
    run(std::string(MELT) + " -query filter=fieldfx.film", nullptr, kWork + "/film.yml");
    std::string text = readText(kWork + "/film.yml");
    EXPECT_NE(std::string::npos, text.find("identifier: wear")) << text;
    EXPECT_NE(std::string::npos, text.find("maximum: 100")) << text;
    EXPECT_NE(std::string::npos, text.find("- deep-sepia")) << text;
    run(std::string(MELT) + " -query transition=fieldfx.pcube", nullptr, kWork + "/pcube.yml");
    text = readText(kWork + "/pcube.yml");
    EXPECT_NE(std::string::npos, text.find("animation: yes")) << text;
    EXPECT_NE(std::string::npos, text.find("- left")) << text;
    EXPECT_NE(std::string::npos, text.find("- bottom first")) << text;
}

// fieldfx.matte given a built-in grid's picture (8-bit PGM, PNG, and 16-bit PNG
// holding 8-bit levels) renders fxhost's frames of that wipe, in both directions
// and field orders.
TEST_F(MltModule, MatteWithABuiltInGridRendersAsThatWipe)
{
    const struct {
        const char* wipe;
        bool tff, png;
        int32_t depth;
        const char* direction;
    } cases[] = {
        {"fly", true, false, 8, "forward"},
        {"raster", false, true, 8, "reverse"},
        {"swirl1", true, true, 16, "reverse"},
    };
    for (const auto& c : cases) {
        int32_t w = 0, h = 0;
        std::vector<uint16_t> levels =
            readTestPgm8(std::string(MATTE_PICTURE_DIR) + "/" + c.wipe + ".pgm", &w, &h);
        ASSERT_FALSE(levels.empty()) << c.wipe;
        for (uint16_t& level : levels)
            level = (uint16_t)(c.depth == 16 ? level * 257 : level);
        const std::string picture = kWork + "/" + c.wipe + (c.png ? ".png" : ".pgm");
        ASSERT_TRUE(c.png ? writeTestPng(picture, w, h, c.depth, levels)
                          : writeTestPgm(picture, w, h, c.depth, levels));
        const std::string direction = std::string("direction=") + c.direction;
        expectSameFrames(fxhostMix(c.wipe, c.tff, "--set " + direction),
                         meltMix("matte", c.tff, "picture=" + picture + " " + direction),
                         picture + " " + direction);
    }
}

// A picture that cannot be read: reported once, and the transition shows A. A
// named pipe is refused at once: melt never waits for a writer.
TEST_F(MltModule, MatteWithoutAReadablePictureShowsTheOutgoingClip)
{
    const std::string missing = kWork + "/missing.png", fifo = kWork + "/fifo.png",
                      cut = kWork + "/cut.png";
    remove(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    ASSERT_TRUE(writeTestPng(cut, 2, 2, 8, {0, 1, 2, 3}));
    ASSERT_EQ(0, truncate(cut.c_str(), 40));
    const struct {
        std::string picture;
        const char* said;
    } cases[] = {
        {missing, ": No such file or directory"},
        {fifo, ": is a named pipe, not a picture file"},
        {cut, ": truncated: cut short before its first row"},
    };
    const Frames a = y4mFrames(clip('a', false));
    for (const auto& c : cases) {
        std::string errors;
        const Frames frames = meltMix("matte", false, "picture=" + c.picture, &errors);
        ASSERT_EQ((size_t)(2 * kFrames - kMix), frames.size()) << c.picture;
        expectSameFrames(a, Frames(frames.begin(), frames.begin() + kFrames), c.picture);
        EXPECT_EQ(1u, count(errors, "fieldfx.matte: " + c.picture + c.said +
                                        "; showing the outgoing clip\n"))
            << errors;
    }
    remove(fifo.c_str());
}

// The picture is a file for editors to pick, softness a number with fractions.
TEST_F(MltModule, MatteMetadataOffersAFileAndAFractionalSoftness)
{
    run(std::string(MELT) + " -query transition=fieldfx.matte", nullptr, kWork + "/matte.yml");
    const std::string text = readText(kWork + "/matte.yml");
    EXPECT_NE(std::string::npos, text.find("widget: fileopen")) << text;
    EXPECT_NE(std::string::npos, text.find("type: float")) << text;
    EXPECT_NE(std::string::npos, text.find("minimum: -1")) << text;
}

}  // namespace

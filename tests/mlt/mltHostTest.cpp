// The MLT module in melt, from a folder holding MLT's own modules and ours
// (MLT_REPOSITORY, MLT_DATA): its frames against fxhost's byte for byte, for clips
// of both field orders that FFmpeg makes (really interlaced: each field its own
// instant), through melt's -mix, project files in the shape Kdenlive writes (a
// composition at either end of the upper clip, two same-track mixes), and a
// filter over part of a clip; with threads; with bad values, clamped and reported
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

// An interlaced clip of that many frames from one of FFmpeg's test sources, each
// field its own instant, with FFmpeg's filters before the interlacing ("" none).
void makeClip(const std::string& source, const std::string& filters, int frames, bool tff,
              const std::string& path)
{
    run(std::string(FFMPEG) + " -v error -y -f lavfi -i " + source +
        "=size=360x288:rate=50 -frames:v " + std::to_string(frames) + " -vf " + filters +
        "format=yuv422p,interlace=scan=" + (tff ? "tff" : "bff") + " -f yuv4mpegpipe " + path);
}

// The clip from frame `from` on.
std::string clipTail(const std::string& path, int from)
{
    const std::string tail =
        path.substr(0, path.size() - 4) + "_from" + std::to_string(from) + ".y4m";
    run(std::string(FFMPEG) + " -v error -y -i " + path +
        " -vf trim=start_frame=" + std::to_string(from) + " -f yuv4mpegpipe " + tail);
    return tail;
}

// count frames of frames from `from` on (fewer where they end).
Frames slice(const Frames& frames, size_t from, size_t count)
{
    from = from < frames.size() ? from : frames.size();
    count = count < frames.size() - from ? count : frames.size() - from;
    return Frames(frames.begin() + from, frames.begin() + from + count);
}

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
                makeClip(sources[c], "", kFrames, tff, clip(c ? 'b' : 'a', tff));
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
// per instance with what is valid, in MLT's log as melt shows it ("[transition
// fieldfx.fly] ...": the kind of service and its name, then the message).
TEST_F(MltModule, BadValuesAreClampedAndReportedOncePerInstance)
{
    std::string errors;
    expectSameFrames(fxhostMix("fly", true, ""),
                     meltMix("fly", true, "direction=backwards \"field order=top-first\"", &errors),
                     "fly with bad values");
    EXPECT_EQ(1u,
              count(errors, "[transition fieldfx.fly] direction is one of forward, reverse, not "
                            "'backwards'; using forward"))
        << errors;
    EXPECT_EQ(1u, count(errors,
                        "[transition fieldfx.fly] field order is auto or one of progressive, top "
                        "first, bottom first, not 'top-first'; using the frame's"))
        << errors;

    expectSameFrames(
        fxhost("film " + clip('a', true) + " --set wear=100"),
        melt(clip('a', true) + " -attach fieldfx.film wear=200 tone=sepiaa", true, &errors),
        "film with bad values");
    EXPECT_EQ(1u, count(errors,
                        "[filter fieldfx.film] wear is a whole number from 0 to 100, not '200'; "
                        "using 100"))
        << errors;
    EXPECT_EQ(1u, count(errors, "[filter fieldfx.film] tone is one of colour, grey, warm, sepia, "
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
    EXPECT_NE(std::string::npos,
              text.find("identifier: reverse\n    title: Swap outgoing and incoming\n"
                        "    type: boolean"))
        << text;
    EXPECT_NE(std::string::npos, text.find("widget: checkbox")) << text;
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
        EXPECT_EQ(1u, count(errors, "[transition fieldfx.matte] " + c.picture + c.said +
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

// ---- Projects as Kdenlive 22.12 saves them ----------------------------------------
// A bin of chains (avformat-novalidate), the black track, a tractor per track
// holding its two playlists (a same-track mix moves the incoming clip to the other
// playlist and puts the mix's transition in the track's tractor, a_track 0 and
// b_track 1 whichever playlist holds the outgoing clip), and the main tractor:
// the black track, the tracks, the compositions, then Kdenlive's own compositing
// of each track over the black track (qtblend, which passes an opaque frame on
// untouched). Times are in Kdenlive's clock form.

std::string kdenliveTime(int frames)
{
    char text[32];
    snprintf(text, sizeof text, "00:00:%02d.%03d", frames / 25, frames % 25 * 40);
    return text;
}

std::string property(const std::string& name, const std::string& value)
{
    return "   <property name=\"" + name + "\">" + value + "</property>\n";
}

struct KdenliveClip {
    std::string path;
    int frames;
};

// One playlist's items: a clip of the bin from its frame `in` to `out`, or a
// blank of `out` frames (clip -1).
struct KdenliveEntry {
    int clip, in, out;
};

// A transition as Kdenlive writes it: the service and its parameters as the
// description gives them (with the values set), with a mix's mixcut or a
// composition's force_track.
std::string kdenliveTransition(int id, int in, int out, int aTrack, int bTrack,
                               const std::string& service, const std::string& parameters, bool mix)
{
    std::string x = "  <transition id=\"transition" + std::to_string(id) + "\" in=\"" +
                    kdenliveTime(in) + "\" out=\"" + kdenliveTime(out) + "\">\n";
    x += property("a_track", std::to_string(aTrack)) + property("b_track", std::to_string(bTrack));
    x += property("mlt_service", service) + property("kdenlive_id", service);
    x += mix ? property("kdenlive:mixcut", std::to_string((out - in) / 2))
             : property("force_track", "0");
    std::istringstream words(parameters);  // name=value, spaces in a value as '+'
    for (std::string word; words >> word;) {
        std::string value = word.substr(word.find('=') + 1);
        for (char& c : value)
            c = c == '+' ? ' ' : c;
        x += property(word.substr(0, word.find('=')), value);
    }
    return x + "  </transition>\n";
}

// tracks[t] holds track t's two playlists; mixes[t] the transitions in its
// tractor; compositions those of the main tractor. The project runs `length`
// frames.
std::string kdenliveProject(const std::vector<KdenliveClip>& bin,
                            const std::vector<std::vector<std::vector<KdenliveEntry>>>& tracks,
                            const std::vector<std::string>& mixes, const std::string& compositions,
                            int length)
{
    std::string x = "<?xml version='1.0' encoding='utf-8'?>\n"
                    "<mlt LC_NUMERIC=\"C\" producer=\"main_bin\" version=\"7.12.0\" root=\"" +
                    kWork + "\">\n";
    x += " <profile frame_rate_num=\"25\" sample_aspect_num=\"1\" display_aspect_den=\"4\" "
         "colorspace=\"601\" progressive=\"0\" description=\"fieldfx test\" "
         "display_aspect_num=\"5\" frame_rate_den=\"1\" width=\"360\" height=\"288\" "
         "sample_aspect_den=\"1\"/>\n";
    for (size_t c = 0; c < bin.size(); ++c) {
        x += " <chain id=\"chain" + std::to_string(c) + "\" out=\"" +
             kdenliveTime(bin[c].frames - 1) + "\">\n";
        x += property("length", std::to_string(bin[c].frames)) + property("eof", "pause");
        x += property("resource", bin[c].path) + property("mlt_service", "avformat-novalidate");
        x += property("seekable", "1") + property("audio_index", "-1") +
             property("video_index", "0");
        x += property("kdenlive:id", std::to_string(c + 2)) + property("kdenlive:folderid", "-1");
        x += property("kdenlive:clip_type", "2") + " </chain>\n";
    }
    x += " <playlist id=\"main_bin\">\n" + property("kdenlive:docproperties.version", "1.04") +
         property("xml_retain", "1");
    for (size_t c = 0; c < bin.size(); ++c)
        x += "  <entry producer=\"chain" + std::to_string(c) + "\" in=\"" + kdenliveTime(0) +
             "\" out=\"" + kdenliveTime(bin[c].frames - 1) + "\"/>\n";
    x += " </playlist>\n";
    x += " <producer id=\"black_track\" in=\"" + kdenliveTime(0) + "\" out=\"" +
         kdenliveTime(length - 1) + "\">\n";
    x += property("length", "2147483647") + property("eof", "continue") +
         property("resource", "black") + property("aspect_ratio", "1");
    x += property("mlt_service", "color") + property("kdenlive:playlistid", "black_track");
    x += property("mlt_image_format", "rgba") + property("set.test_audio", "0") + " </producer>\n";
    int playlist = 0;
    for (size_t t = 0; t < tracks.size(); ++t) {
        for (const std::vector<KdenliveEntry>& entries : tracks[t]) {
            x += " <playlist id=\"playlist" + std::to_string(playlist++) + "\">\n";
            for (const KdenliveEntry& e : entries)
                x += e.clip < 0
                         ? "  <blank length=\"" + kdenliveTime(e.out) + "\"/>\n"
                         : "  <entry producer=\"chain" + std::to_string(e.clip) + "\" in=\"" +
                               kdenliveTime(e.in) + "\" out=\"" + kdenliveTime(e.out) + "\">\n " +
                               property("kdenlive:id", std::to_string(e.clip + 2)) + "  </entry>\n";
            x += " </playlist>\n";
        }
        x += " <tractor id=\"tractor" + std::to_string(t) + "\" in=\"" + kdenliveTime(0) +
             "\" out=\"" + kdenliveTime(length - 1) + "\">\n";
        x += property("kdenlive:trackheight", "67") + property("kdenlive:timeline_active", "1");
        x += property("kdenlive:collapsed", "0");
        for (int p = playlist - 2; p < playlist; ++p)
            x += "  <track hide=\"audio\" producer=\"playlist" + std::to_string(p) + "\"/>\n";
        x += mixes[t] + " </tractor>\n";
    }
    x += " <tractor id=\"tractor" + std::to_string(tracks.size()) + "\" global_feed=\"1\" in=\"" +
         kdenliveTime(0) + "\" out=\"" + kdenliveTime(length - 1) + "\">\n";
    x += "  <track producer=\"black_track\"/>\n";
    for (size_t t = 0; t < tracks.size(); ++t)
        x += "  <track producer=\"tractor" + std::to_string(t) + "\"/>\n";
    x += compositions;
    for (size_t t = 0; t < tracks.size(); ++t) {
        x += "  <transition id=\"internal" + std::to_string(t) + "\">\n";
        x += property("a_track", "0") + property("b_track", std::to_string(t + 1));
        x += property("compositing", "0") + property("distort", "0") +
             property("rotate_center", "0");
        x += property("mlt_service", "qtblend") + property("kdenlive_id", "qtblend");
        x += property("internal_added", "237") + property("always_active", "1") +
             "  </transition>\n";
    }
    return x + " </tractor>\n</mlt>\n";
}

// Three clips on one track with two same-track mixes, as Kdenlive 22.12 saves
// them: the second clip moves to the track's second playlist, so the first mix
// runs from a_track to b_track and the second, with the outgoing clip on b_track,
// gets nothing that says so (later versions of Kdenlive swap that mix's tracks
// instead: a_track 1, b_track 0). Each mix is as long as Kdenlive makes it (its
// out one frame past the outgoing clip's last), and each of its frames is
// fxhost's frame of that pair over that span, the outgoing clip as input 0; the
// frames between are the clips'.
TEST_F(MltModule, KdenliveSameTrackMixesRunFromTheClipThatEnds)
{
    const std::string a = kWork + "/mix_a.y4m", b = kWork + "/mix_b.y4m", c = kWork + "/mix_c.y4m";
    makeClip("testsrc2", "", 40, false, a);
    makeClip("testsrc", "", 40, false, b);
    makeClip("testsrc2", "negate,", 40, false, c);
    // A 0..19 and C 30..49 on the first playlist, B 10..39 on the second; the
    // mixes over 10..20 and 30..40.
    const std::vector<std::vector<std::vector<KdenliveEntry>>> tracks = {
        {{{0, 0, 19}, {-1, 0, 10}, {2, 0, 19}}, {{-1, 0, 10}, {1, 0, 29}}}};
    const Frames first = fxhost("fly " + a + " " + b + " --offset 10f --duration 11f");
    const Frames second =
        fxhost("pcube " + b + " " + c + " --offset 20f --duration 11f --set turn=right");
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "the second mix from track 1 to 0" : "as Kdenlive 22.12 saves it");
        const std::string mixes =
            kdenliveTransition(0, 10, 20, 0, 1, "fieldfx.fly",
                               "direction=forward field+order=auto reverse=0", true) +
            kdenliveTransition(1, 30, 40, swapped ? 1 : 0, swapped ? 0 : 1, "fieldfx.pcube",
                               "turn=right field+order=auto reverse=0", true);
        const std::string project = kWork + "/mixes.kdenlive";
        std::ofstream(project) << kdenliveProject({{a, 40}, {b, 40}, {c, 40}}, tracks, {mixes}, "",
                                                  50);
        const Frames out = melt(project, false);
        ASSERT_EQ(50u, out.size());
        expectSameFrames(slice(y4mFrames(a), 0, 10), slice(out, 0, 10), "A before the first mix");
        expectSameFrames(slice(first, 10, 10), slice(out, 10, 10), "the first mix, A to B");
        expectSameFrames(slice(y4mFrames(b), 10, 10), slice(out, 20, 10), "B between the mixes");
        expectSameFrames(slice(second, 20, 10), slice(out, 30, 10), "the second mix, B to C");
        expectSameFrames(slice(y4mFrames(c), 10, 10), slice(out, 40, 10), "C after the second mix");
    }
}

// A composition at the end of the upper clip (Kdenlive's tracks, the upper
// clip's end in it and the lower clip going on) runs from the upper clip to the
// lower one: A on the upper track, B below it from where the composition starts.
TEST_F(MltModule, ACompositionAtTheEndOfTheUpperClipRunsFromIt)
{
    const std::vector<std::vector<std::vector<KdenliveEntry>>> tracks = {
        {{{-1, 0, 10}, {1, 0, 19}}, {}}, {{{0, 0, 19}}, {}}};
    const std::string composition = kdenliveTransition(0, 10, 19, 1, 2, "fieldfx.pcube",
                                                       "turn=up field+order=auto reverse=0", false);
    const std::string project = kWork + "/composition.kdenlive";
    std::ofstream(project) << kdenliveProject(
        {{clip('a', true), kFrames}, {clip('b', true), kFrames}}, tracks, {"", ""}, composition,
        30);
    expectSameFrames(fxhostMix("pcube", true, ""), melt(project, true), "upper clip's end");
}

// The other cases in melt's own terms: reverse=1 swaps the clips of -mix (whose
// frames carry no playlist marks: a_track to b_track, then swapped); two clips that
// both begin and end alike run from a_track to b_track, and with reverse=1 the
// other way.
TEST_F(MltModule, ReverseAndUntoldCasesRunAsDocumented)
{
    const std::string a = clip('a', false), b = clip('b', false);
    const std::string aFrom10 = clipTail(a, 10), bFrom10 = clipTail(b, 10);
    const std::string stacked = a + " -track " + b + " -transition fieldfx.fly in=10 out=19 ";
    const struct {
        const char* what;
        std::string melt, fxhost;
        size_t from;  // the transition's first frame in melt's output
    } cases[] = {
        {"-mix with reverse=1", a + " " + b + " -mix 10 -mixer fieldfx.fly reverse=1",
         "fly " + b + " " + aFrom10 + " --offset 0f --duration 10f", 10},
        {"two clips alike", stacked,
         "fly " + aFrom10 + " " + bFrom10 + " --offset 0f --duration 10f", 10},
        {"two clips alike, reverse=1", stacked + "reverse=1",
         "fly " + bFrom10 + " " + aFrom10 + " --offset 0f --duration 10f", 10},
    };
    for (const auto& c : cases) {
        const Frames expected = fxhost(c.fxhost);
        ASSERT_EQ((size_t)kMix, expected.size()) << c.what;
        expectSameFrames(expected, slice(melt(c.melt, false), c.from, kMix), c.what);
    }
}

}  // namespace

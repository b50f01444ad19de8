// Projects as the editors save them, read with MLT into the edit's stretches: a
// Kdenlive 22.12 project (per-track tractors of two playlists, the black track, a
// same-track mix, a composition between tracks, a hidden track, an audio track), a
// Shotcut 22.12 one (its transition between two clips, a filter, a clip of another
// codec) and one melt wrote itself (-mix, a composite of half the frame, speed 2),
// on clips FFmpeg makes; each plan against the frames worked out by hand. Then the
// projects MLT cannot take, refused with the file and the cause.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fxhost/conform/conform.h"

namespace {

// Holds the clips, the projects and log.txt. Test processes running at once share it, so each test
// saves its project under a name of its own.
const std::string kWork = CONFORM_WORK;

// Fails the test unless the command exits with 0. A failed ASSERT_EQ leaves only this function, so
// the caller goes on with its next line.
void run(const std::string& command)
{
    // With /dev/null as input, a tool that asks a question gets end of file instead of waiting.
    // The redirections bind to the last command alone: in "cd dir && melt ..." they cover melt,
    // not cd.
    const std::string line = command + " </dev/null >>" + kWork + "/log.txt 2>&1";
    ASSERT_EQ(0, system(line.c_str())) << command << " (see " << kWork << "/log.txt)";
}

// An interlaced clip, 176x144 at 25 fps: MPEG-2 top field first unless told. Each
// test runs in a process of its own, at once with the others: a clip is written
// aside and renamed into place, so that none reads one half made.
void makeClip(const std::string& name, int frames, const std::string& codec = "mpeg2video",
              bool audio = false, bool tff = true)
{
    const std::string path = kWork + "/" + name;
    // The process id goes in front so that the name still ends in .mov, from which FFmpeg picks
    // the container: process 1234 first writes 1234-a.mov.
    const std::string aside = kWork + "/" + std::to_string(getpid()) + "-" + name;
    // Both lavfi sources are endless: -frames:v ends the picture and -shortest ends the sound with
    // it. codec goes in unquoted right after -c:v, so it can carry further output options, as
    // "qtrle -pix_fmt argb" does.
    run(std::string(FFMPEG) + " -y -v error -f lavfi -i testsrc2=size=176x144:rate=25" +
        (audio ? " -f lavfi -i sine=sample_rate=48000 -c:a pcm_s16le -shortest" : " -an") +
        " -frames:v " + std::to_string(frames) + " -c:v " + codec + " -flags +ilme+ildct" +
        (tff ? " -top 1 -field_order tt " : " -top 0 -field_order bb ") + aside);
    // Both names lie in one directory, so rename swaps the file in as a single step, over a clip
    // that another process may have put there already.
    ASSERT_EQ(0, rename(aside.c_str(), path.c_str())) << path;
}

// Common ground of the tests: SetUpTestSuite makes the clips, write saves a project's text beside
// them, and plan turns a project file into lines for expectLines. plan also fills the caller's
// ConformProject, so a test can look at the tracks and clips behind the lines.
class Conform : public ::testing::Test {
protected:
    // GoogleTest calls this once per process, before the first test of the suite. The frame counts
    // must agree with the lengths and out points in the projects: e.mov has 10 frames, so its
    // Kdenlive entry ends at 00:00:00.360, frame 9.
    static void SetUpTestSuite()
    {
        mkdir(kWork.c_str(), 0755);
        // The last argument, 1, overwrites a value from the caller's environment, so the tests use
        // the data directory set at build time.
        setenv("MLT_DATA", MLT_TEST_DATA, 1);
        // MLT's Qt module (qtblend) wants a display; Qt draws without one offscreen.
        setenv("DISPLAY", ":fieldfx", 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The one clip with sound, for the audio tracks of the Kdenlive and Shotcut projects. The
        // codec is spelled out just to reach the audio parameter.
        makeClip("a.mov", 20, "mpeg2video", true);
        makeClip("b.mov", 20);
        makeClip("d.mov", 20);
        makeClip("e.mov", 10);
        // The longest clip, on Kdenlive's hidden V3, where it sets the project's length without
        // giving a picture.
        makeClip("f.mov", 70);
        makeClip("h264.mov", 10, "libx264");
        // The pixel format argb brings an alpha channel. This clip and bff.mov each replace d.mov
        // in a Kdenlive case, hence the same 20 frames.
        makeClip("alpha.mov", 20, "qtrle -pix_fmt argb");
        makeClip("bff.mov", 20, "mpeg2video", false, false);
    }

    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = kWork + "/" + name;
        // The stream is a temporary: its destructor at the end of this statement flushes and
        // closes the file, so the text is written out before the caller hands the path to MLT.
        std::ofstream(path) << text;
        return path;
    }

    // The project's plan, a line a stretch.
    std::vector<std::string> plan(const std::string& path, ConformProject* project)
    {
        std::string error;
        // EXPECT_TRUE, because ASSERT_TRUE cannot stand in a function that returns a value. After
        // a failed read the function still goes on and returns what lines it gets.
        EXPECT_TRUE(conformReadProject(path.c_str(), MLT_TEST_MODULES, project, &error)) << error;
        ConformPlan plan;
        conformPlan(project, "", &plan);
        std::vector<std::string> lines;
        for (const ConformStretch& s : plan.stretches)
            lines.push_back(conformDescribe(project, &s));
        // Notes follow all the stretches, so the index of a stretch in the result does not depend
        // on them.
        for (const std::string& note : plan.clipNotes)
            lines.push_back("note: " + note);
        return lines;
    }
};

// Compares the whole lists, so an extra, missing or reordered line fails. On failure the lines
// found are printed one below the other.
void expectLines(const std::vector<std::string>& expected, const std::vector<std::string>& got)
{
    std::string all;
    for (const std::string& line : got)
        all += "  " + line + "\n";
    EXPECT_EQ(expected, got) << all;
}

// ---- Kdenlive 22.12 -----------------------------------------------------------------
// Tracks bottom up: the black track; A1, audio (A's sound); V1, A 0..19 on its first
// playlist and B 15..34 on its second, a fieldfx fly mix over 15..20; V2, D 30..49
// and E 50..59 under brightness, a fieldfx pcube composition from V1 over 30..34;
// V3 hidden, F 0..69. Clips are numbered bottom up: A's sound 1, A 2, B 3, D 4, E 5,
// F 6. Times in Kdenlive's clock form, 25 frames a second.
const char* kdenliveProject = R"(<?xml version='1.0' encoding='utf-8'?>
<mlt LC_NUMERIC="C" producer="main_bin" version="7.12.0" root="WORK">
 <profile frame_rate_num="25" sample_aspect_num="12" display_aspect_den="3" colorspace="601" progressive="0" description="PAL QCIF interlaced" display_aspect_num="4" frame_rate_den="1" width="176" height="144" sample_aspect_den="11"/>
 <chain id="chain0" out="00:00:00.760">
  <property name="length">20</property>
  <property name="eof">pause</property>
  <property name="resource">a.mov</property>
  <property name="mlt_service">avformat-novalidate</property>
  <property name="seekable">1</property>
  <property name="audio_index">1</property>
  <property name="video_index">0</property>
  <property name="kdenlive:id">2</property>
  <property name="kdenlive:clip_type">0</property>
 </chain>
 CHAINS
 <playlist id="main_bin">
  <property name="kdenlive:docproperties.version">1.04</property>
  <property name="xml_retain">1</property>
  <entry producer="chain0" in="00:00:00.000" out="00:00:00.760"/>
 </playlist>
 <producer id="black_track" in="00:00:00.000" out="00:00:03.960">
  <property name="length">2147483647</property>
  <property name="eof">continue</property>
  <property name="resource">black</property>
  <property name="aspect_ratio">1</property>
  <property name="mlt_service">color</property>
  <property name="kdenlive:playlistid">black_track</property>
  <property name="mlt_image_format">rgba</property>
  <property name="set.test_audio">0</property>
 </producer>
 <playlist id="playlist0">
  <property name="kdenlive:audio_track">1</property>
  <entry producer="chain0" in="00:00:00.000" out="00:00:00.760">
   <property name="kdenlive:id">2</property>
  </entry>
 </playlist>
 <playlist id="playlist1">
  <property name="kdenlive:audio_track">1</property>
 </playlist>
 <tractor id="tractor0" in="00:00:00.000" out="00:00:03.960">
  <property name="kdenlive:audio_track">1</property>
  <property name="kdenlive:track_name">A1</property>
  <property name="kdenlive:timeline_active">1</property>
  <track hide="video" producer="playlist0"/>
  <track hide="video" producer="playlist1"/>
  <filter id="filter0">
   <property name="window">75</property>
   <property name="max_gain">20dB</property>
   <property name="mlt_service">volume</property>
   <property name="internal_added">237</property>
   <property name="disable">1</property>
  </filter>
  <filter id="filter1">
   <property name="channel">-1</property>
   <property name="mlt_service">panner</property>
   <property name="internal_added">237</property>
   <property name="start">0.5</property>
   <property name="disable">1</property>
  </filter>
  <filter id="filter2">
   <property name="iec_scale">0</property>
   <property name="mlt_service">audiolevel</property>
   <property name="dbpeak">1</property>
   <property name="disable">0</property>
  </filter>
 </tractor>
 <playlist id="playlist2">
  <entry producer="chain1" in="00:00:00.000" out="00:00:00.760">
   <property name="kdenlive:id">2</property>
  </entry>
 </playlist>
 <playlist id="playlist3">
  <blank length="00:00:00.600"/>
  <entry producer="chain2" in="00:00:00.000" out="00:00:00.760">
   <property name="kdenlive:id">3</property>
  </entry>
 </playlist>
 <tractor id="tractor1" in="00:00:00.000" out="00:00:03.960">
  <property name="kdenlive:track_name">V1</property>
  <property name="kdenlive:trackheight">67</property>
  <property name="kdenlive:timeline_active">1</property>
  <property name="kdenlive:collapsed">0</property>
  <track hide="audio" producer="playlist2"/>
  <track hide="audio" producer="playlist3"/>
  <transition id="mix0" in="00:00:00.600" out="00:00:00.800">
   <property name="a_track">0</property>
   <property name="b_track">1</property>
   <property name="mlt_service">fieldfx.fly</property>
   <property name="kdenlive_id">fieldfx.fly</property>
   <property name="kdenlive:mixcut">3</property>
   <property name="direction">forward</property>
   <property name="reverse">0</property>
  </transition>
  <filter id="filter3">
   <property name="iec_scale">0</property>
   <property name="mlt_service">audiolevel</property>
   <property name="dbpeak">1</property>
   <property name="disable">0</property>
  </filter>
 </tractor>
 <playlist id="playlist4">
  <blank length="00:00:01.200"/>
  <entry producer="chain3" in="00:00:00.000" out="00:00:00.760">
   <property name="kdenlive:id">4</property>
  </entry>
  <entry producer="chain4" in="00:00:00.000" out="00:00:00.360">
   <property name="kdenlive:id">5</property>
   <filter id="filter4">
    <property name="mlt_service">brightness</property>
    <property name="kdenlive_id">brightness</property>
    <property name="level">0.5</property>
    <property name="kdenlive:collapsed">0</property>
   </filter>
  </entry>
 </playlist>
 <playlist id="playlist5"/>
 <tractor id="tractor2" in="00:00:00.000" out="00:00:03.960">
  <property name="kdenlive:track_name">V2</property>
  <track hide="audio" producer="playlist4"/>
  <track hide="audio" producer="playlist5"/>
 </tractor>
 <playlist id="playlist6">
  <entry producer="chain5" in="00:00:00.000" out="00:00:02.760">
   <property name="kdenlive:id">6</property>
  </entry>
 </playlist>
 <playlist id="playlist7"/>
 <tractor id="tractor3" in="00:00:00.000" out="00:00:03.960">
  <property name="kdenlive:track_name">V3</property>
  <track hide="both" producer="playlist6"/>
  <track hide="both" producer="playlist7"/>
 </tractor>
 <tractor id="tractor4" global_feed="1" in="00:00:00.000" out="00:00:03.960">
  <track producer="black_track"/>
  <track producer="tractor0"/>
  <track producer="tractor1"/>
  <track producer="tractor2"/>
  <track producer="tractor3"/>
  <transition id="transition0" in="00:00:01.200" out="00:00:01.360">
   <property name="a_track">2</property>
   <property name="b_track">3</property>
   <property name="mlt_service">fieldfx.pcube</property>
   <property name="kdenlive_id">fieldfx.pcube</property>
   <property name="force_track">0</property>
   <property name="turn">up</property>
   <property name="reverse">0</property>
  </transition>
  <transition id="transition1">
   <property name="a_track">0</property>
   <property name="b_track">1</property>
   <property name="mlt_service">mix</property>
   <property name="kdenlive_id">mix</property>
   <property name="internal_added">237</property>
   <property name="always_active">1</property>
   <property name="accepts_blanks">1</property>
   <property name="sum">1</property>
  </transition>
  QTBLENDS
  <filter id="filter5">
   <property name="iec_scale">0</property>
   <property name="mlt_service">audiolevel</property>
   <property name="dbpeak">1</property>
   <property name="disable">0</property>
  </filter>
 </tractor>
</mlt>
)";

// text with every `what` replaced.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    // The search resumes behind the inserted text, so with may contain what: the track filter case
    // puts the playlist5 line back with a filter after it, and a search from at would find that
    // line again without end. what must not be empty, since an empty string is found everywhere.
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    // Without a match the text comes back unchanged and nothing tells the caller, so spaces and
    // line breaks in what must be exactly those of the project.
    return text;
}

// Kdenlive's timeline chains (each clip's own copy of the bin's) and its own
// compositing of each video track over the black track.
std::string kdenlive(const std::string& aFile = "a.mov")
{
    // The files of chain1 to chain5. chain0, the bin's A that also gives track A1 its sound, is
    // written out in the project text. These bare names are resolved through the root attribute,
    // which WORK fills in.
    const char* files[] = {"a.mov", "b.mov", "d.mov", "e.mov", "f.mov"};
    // Index for index with files, and equal to the frame counts made in SetUpTestSuite.
    const int frames[] = {20, 20, 20, 10, 70};
    std::string chains;
    // c is the number in the chain's id, so the arrays are read at c - 1: chain3 takes files[2],
    // d.mov, with 20 frames.
    for (int c = 1; c <= 5; c++)
        chains += " <chain id=\"chain" + std::to_string(c) + "\">\n  <property name=\"length\">" +
                  std::to_string(frames[c - 1]) + "</property>\n  <property name=\"resource\">" +
                  files[c - 1] +
                  "</property>\n  <property name=\"mlt_service\">avformat-novalidate</property>\n"
                  "  <property name=\"audio_index\">-1</property>\n"
                  "  <property name=\"video_index\">0</property>\n </chain>\n";
    std::string blends;
    // t is the track's place in the outer tractor, where 0 is the black track and 1 is A1, so 2 to
    // 4 are V1, V2 and V3. KdenliveTopClipRendered searches for the b_track and compositing text
    // written here; a change of spacing must be made in both places.
    for (int t = 2; t <= 4; t++)
        blends += "  <transition id=\"internal" + std::to_string(t) +
                  "\">\n   <property name=\"a_track\">0</property>\n"
                  "   <property name=\"b_track\">" +
                  std::to_string(t) +
                  "</property>\n   <property name=\"compositing\">0</property>\n"
                  "   <property name=\"distort\">0</property>\n"
                  "   <property name=\"rotate_center\">0</property>\n"
                  "   <property name=\"mlt_service\">qtblend</property>\n"
                  "   <property name=\"kdenlive_id\">qtblend</property>\n"
                  "   <property name=\"internal_added\">237</property>\n"
                  "   <property name=\"always_active\">1</property>\n  </transition>\n";
    std::string text = replaced(kdenliveProject, "WORK", kWork);
    text = replaced(text, "CHAINS", chains);
    text = replaced(text, "QTBLENDS", blends);
    // This must come after CHAINS is filled in: the pattern then matches both chain0 and the
    // generated chain1, so the bin's copy and the timeline's copy name the same aFile.
    return replaced(text, "<property name=\"resource\">a.mov",
                    "<property name=\"resource\">" + aFile);
}

// Checks the tracks and clips read first, then the plan. Clock times become frames at 25 a second
// and out points are inclusive: 00:00:00.760 is 0.76 x 25 = 19, so an entry from 0 to there has 20
// frames.
TEST_F(Conform, KdenliveProject)
{
    ConformProject project;
    const std::vector<std::string> lines = plan(write("edit.kdenlive", kdenlive()), &project);
    // ASSERT, since the lines below index the vector. The order is that of the outer tractor:
    // black, A1, V1, V2, V3.
    ASSERT_EQ(5u, project.tracks.size());
    EXPECT_TRUE(project.tracks[0].black);
    EXPECT_TRUE(project.tracks[1].audio);
    EXPECT_EQ("V1", project.tracks[2].name);
    // One lane for each of V1's two playlists, which lets A and B overlap on the same track.
    EXPECT_EQ(2, project.tracks[2].lanes);
    EXPECT_TRUE(project.tracks[4].hidden);
    EXPECT_FALSE(project.tracks[3].hidden);
    EXPECT_EQ(70, project.length);  // the hidden track's F, not the black track's 100
    EXPECT_EQ(176, project.profile.width);
    EXPECT_EQ(144, project.profile.height);
    EXPECT_EQ(25, project.profile.rateNum);
    EXPECT_EQ(12, project.profile.sampleAspectNum);
    EXPECT_EQ(601, project.profile.colorspace);
    ASSERT_EQ(7u, project.clips.size());  // the black track's colour first, unnumbered
    // The black track's colour takes index 0, so the index is the clip number, and 3 is B. Its
    // bare file name comes out joined to the project's root.
    EXPECT_EQ(kWork + "/b.mov", project.clips[3].resource);
    // The blank of 00:00:00.600 is 0.6 x 25 = 15 frames, so B starts at 15 while A, on the other
    // lane, runs on to 19.
    EXPECT_EQ(15, project.clips[3].position);
    EXPECT_EQ(1, project.clips[3].lane);
    EXPECT_EQ("mpeg2video", project.clips[3].facts.codec);
    EXPECT_EQ(1, project.clips[3].facts.topFieldFirst);
    // The filter sits inside E's playlist entry, not on its chain or its track, and must be listed
    // with the clip.
    ASSERT_EQ(1u, project.clips[5].filters.size());
    EXPECT_EQ("brightness", project.clips[5].filters[0].service);
    // The audio meters and the audio track's own filters change no picture.
    for (const ConformFilter& f : project.tracks[2].filters)
        EXPECT_FALSE(f.changesPicture) << f.service;
    // The mix lasts from 0.600 to 0.800, frames 15 to 20 inclusive, so the copy of B starts at 21
    // with its frame 21 - 15 = 6 and ends at 29, before the composition at 30..34. D began at 30,
    // so at 35 its frame 5 is due. E's filter forces a render at 50..59. From 60 to 69 only the
    // hidden F is left, hence black.
    expectLines({"copy clip 2 frames 0..14 at output frames 0..14",
                 "render output frames 15..20 by fieldfx plug-in fly with direction=forward "
                 "reverse=0: fieldfx fly between clips 2 and 3",
                 "copy clip 3 frames 6..14 at output frames 21..29",
                 "render output frames 30..34 by fieldfx plug-in pcube with turn=up reverse=0: "
                 "fieldfx pcube between clips 3 and 4",
                 "copy clip 4 frames 5..19 at output frames 35..49",
                 "render output frames 50..59 by MLT: filter brightness on clip 5",
                 "render output frames 60..69 by MLT: no clip: black"},
                lines);
}

// What keeps V2's clip D (35..49) from being copied, each in turn: Kdenlive's
// compositing of V2 on a quarter of the frame, a filter on the whole track, a clip
// with alpha, one of the other field order than the first clip's.
TEST_F(Conform, KdenliveTopClipRendered)
{
    const std::string d = "clip 4 (" + kWork + "/alpha.mov)";
    // One row a case: the name shown on failure, the project with a single change, and the line
    // expected for D's stretch.
    const struct {
        const char* what;
        std::string project, line;
    } cases[] = {
        {"compositing on a quarter",
         replaced(kdenlive(), "b_track\">3</property>\n   <property name=\"compositing\">0",
                  "b_track\">3</property>\n   <property name=\"rect\">0 0 88 72 1</property>\n"
                  "   <property name=\"compositing\">0"),
         "render output frames 35..49 by MLT: qtblend rect 0 0 88 72 1 on clip 4"},
        {"a filter on the track",
         replaced(kdenlive(), "<track hide=\"audio\" producer=\"playlist5\"/>",
                  "<track hide=\"audio\" producer=\"playlist5\"/>\n  <filter id=\"eq\">\n"
                  "   <property name=\"mlt_service\">avfilter.eq</property>\n"
                  "   <property name=\"av.contrast\">1.2</property>\n  </filter>"),
         "render output frames 35..49 by MLT: filter avfilter.eq on track 3 (V2)"},
        {"alpha", replaced(kdenlive(), "d.mov", "alpha.mov"),
         "render output frames 35..49 by MLT: " + d + ": an alpha channel"},
        {"bottom field first", replaced(kdenlive(), "d.mov", "bff.mov"),
         "render output frames 35..49 by MLT: clip 4 (" + kWork +
             "/bff.mov): bottom field first, the output the other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConformProject project;
        // Overwritten in each round. The name differs from edit.kdenlive, which another test
        // process may be reading at the same time.
        const std::vector<std::string> lines = plan(write("top.kdenlive", c.project), &project);
        // Seven is the number of stretches in the unchanged project; more lines are accepted, as
        // notes on clips may follow.
        ASSERT_GE(lines.size(), 7u);
        // Index 4 is D's stretch, after A, the fly mix, B and the pcube composition.
        EXPECT_EQ(c.line, lines[4]);
        // The composition just before must stay with its plug-in: what keeps D from being copied
        // alone does not change how 30..34 is rendered.
        EXPECT_EQ("render output frames 30..34 by fieldfx plug-in pcube with turn=up reverse=0: "
                  "fieldfx pcube between clips 3 and 4",
                  lines[3]);
    }
}

// ---- Shotcut 22.12 --------------------------------------------------------------------
// The background playlist of black; V1, A 0..14, Shotcut's dissolve between A and B
// (a tractor in the playlist over 15..19: A's 15..19 under B's 0..4, luma and mix),
// then B from 5 at 20..34; V2, C (D's file) 25..34 under a hue filter, then an
// H.264 clip 35..44; A1, A's sound. Each video track over the one below by
// cairoblend (V1's switched off, as Shotcut saves it), each audio one mixed. Clips
// bottom up: A 1, B 2, C 3, the H.264 clip 4, A's sound 5.
const char* shotcutProject = R"(<?xml version="1.0" standalone="no"?>
<mlt LC_NUMERIC="C" version="7.12.0" title="Shotcut version 22.12.21" producer="main_bin">
  <profile description="PAL QCIF interlaced" width="176" height="144" progressive="0" sample_aspect_num="12" sample_aspect_den="11" display_aspect_num="4" display_aspect_den="3" frame_rate_num="25" frame_rate_den="1" colorspace="601"/>
  <playlist id="main_bin">
    <property name="xml_retain">1</property>
  </playlist>
  <producer id="black" in="00:00:00.000" out="00:00:01.760">
    <property name="length">00:00:01.800</property>
    <property name="eof">pause</property>
    <property name="resource">0</property>
    <property name="aspect_ratio">1</property>
    <property name="mlt_service">color</property>
    <property name="mlt_image_format">rgba</property>
    <property name="set.test_audio">0</property>
  </producer>
  <playlist id="background">
    <entry producer="black" in="00:00:00.000" out="00:00:01.760"/>
  </playlist>
  CHAINS
  <chain id="chain4" out="00:00:00.760">
    <property name="length">00:00:00.800</property>
    <property name="eof">pause</property>
    <property name="resource">WORK/d.mov</property>
    <property name="mlt_service">avformat-novalidate</property>
    <property name="seekable">1</property>
    <property name="audio_index">-1</property>
    <property name="video_index">0</property>
    <property name="shotcut:caption">d.mov</property>
    <filter id="filter0" out="00:00:00.360">
      <property name="mlt_service">avfilter.hue</property>
      <property name="av.h">30</property>
      <property name="shotcut:filter">hue</property>
    </filter>
  </chain>
  <tractor id="tractor0" in="00:00:00.000" out="00:00:00.160">
    <property name="shotcut:transition">lumaMix</property>
    <track producer="chain2" in="00:00:00.600" out="00:00:00.760"/>
    <track producer="chain3" in="00:00:00.000" out="00:00:00.160"/>
    <transition id="transition0" out="00:00:00.160">
      <property name="a_track">0</property>
      <property name="b_track">1</property>
      <property name="factory">loader</property>
      <property name="mlt_service">luma</property>
      <property name="alpha_over">1</property>
      <property name="fix_background_alpha">1</property>
    </transition>
    <transition id="transition1" out="00:00:00.160">
      <property name="a_track">0</property>
      <property name="b_track">1</property>
      <property name="start">-1</property>
      <property name="accepts_blanks">1</property>
      <property name="mlt_service">mix</property>
    </transition>
  </tractor>
  <playlist id="playlist0">
    <property name="shotcut:video">1</property>
    <property name="shotcut:name">V1</property>
    <entry producer="chain0" in="00:00:00.000" out="00:00:00.560"/>
    <entry producer="tractor0" in="00:00:00.000" out="00:00:00.160"/>
    <entry producer="chain1" in="00:00:00.200" out="00:00:00.760"/>
  </playlist>
  <playlist id="playlist1">
    <property name="shotcut:video">1</property>
    <property name="shotcut:name">V2</property>
    <blank length="00:00:01.000"/>
    <entry producer="chain4" in="00:00:00.000" out="00:00:00.360"/>
    <entry producer="chain5" in="00:00:00.000" out="00:00:00.360"/>
  </playlist>
  <playlist id="playlist2">
    <property name="shotcut:audio">1</property>
    <property name="shotcut:name">A1</property>
    <entry producer="chain6" in="00:00:00.000" out="00:00:00.760"/>
    <filter id="filter1">
      <property name="window">75</property>
      <property name="max_gain">20dB</property>
      <property name="level">-3</property>
      <property name="mlt_service">volume</property>
      <property name="shotcut:filter">audioGain</property>
    </filter>
  </playlist>
  <tractor id="tractor1" title="Shotcut version 22.12.21" in="00:00:00.000" out="00:00:01.760">
    <property name="shotcut">1</property>
    <property name="shotcut:projectAudioChannels">2</property>
    <track producer="background"/>
    <track producer="playlist0"/>
    <track producer="playlist1"/>
    <track producer="playlist2" hide="video"/>
    <transition id="transition2">
      <property name="a_track">0</property>
      <property name="b_track">1</property>
      <property name="mlt_service">mix</property>
      <property name="always_active">1</property>
      <property name="sum">1</property>
    </transition>
    <transition id="transition3">
      <property name="a_track">0</property>
      <property name="b_track">1</property>
      <property name="version">0.1</property>
      <property name="mlt_service">frei0r.cairoblend</property>
      <property name="threads">0</property>
      <property name="disable">1</property>
    </transition>
    <transition id="transition4">
      <property name="a_track">0</property>
      <property name="b_track">2</property>
      <property name="mlt_service">mix</property>
      <property name="always_active">1</property>
      <property name="sum">1</property>
    </transition>
    <transition id="transition5">
      <property name="a_track">1</property>
      <property name="b_track">2</property>
      <property name="version">0.1</property>
      <property name="mlt_service">frei0r.cairoblend</property>
      <property name="threads">0</property>
      <property name="disable">0</property>
    </transition>
    <transition id="transition6">
      <property name="a_track">0</property>
      <property name="b_track">3</property>
      <property name="mlt_service">mix</property>
      <property name="always_active">1</property>
      <property name="sum">1</property>
    </transition>
  </tractor>
</mlt>
)";

// The dissolve holds A and B again through chains of their own, yet the plan must take them for
// the clips on either side: they get no new numbers, and C is clip 3.
TEST_F(Conform, ShotcutProject)
{
    // Shotcut's chains, one for each use of a file: A, B, A and B in the dissolve,
    // the H.264 clip, A's sound.
    const char* files[] = {"a.mov", "b.mov", "a.mov", "b.mov", "", "h264.mov", "a.mov"};
    std::string chains;
    // Index 4 is empty because chain4, C with its hue filter, is written out in the project;
    // skipping it keeps the index equal to the chain's number. Chain 5, the H.264 clip, has 10
    // frames and ends at 00:00:00.360, frame 9; the others have 20 and end at frame 19.
    for (int c = 0; c < 7; c++)
        if (*files[c] != '\0')
            chains += "  <chain id=\"chain" + std::to_string(c) + "\" out=\"" +
                      (c == 5 ? "00:00:00.360" : "00:00:00.760") +
                      "\">\n    <property name=\"length\">" + (c == 5 ? "10" : "20") +
                      "</property>\n    <property name=\"resource\">" + kWork + "/" + files[c] +
                      "</property>\n    <property name=\"mlt_service\">avformat-novalidate"
                      "</property>\n    <property name=\"shotcut:caption\">" +
                      files[c] + "</property>\n  </chain>\n";
    // The generated chains carry their full paths already; WORK is left for chain4's resource.
    // This project has no root attribute, so its file names are absolute.
    const std::string text = replaced(replaced(shotcutProject, "CHAINS", chains), "WORK", kWork);
    ConformProject project;
    const std::vector<std::string> lines = plan(write("edit.mlt", text), &project);
    ASSERT_EQ(4u, project.tracks.size());
    EXPECT_TRUE(project.tracks[0].black);
    EXPECT_EQ("V2", project.tracks[2].name);
    EXPECT_TRUE(project.tracks[3].audio);
    // V2 reaches this end: its blank of 00:00:01.000 is 25 frames, and two entries of 10 follow.
    // V1 stops at 34.
    EXPECT_EQ(45, project.length);
    const std::string h264 = "clip 4 (" + kWork + "/h264.mov): h264, the output mpeg2video";
    // The dissolve runs from 0.000 to 0.160, five frames, and follows A's 15, so it fills 15..19.
    // B's own entry starts at 0.200, its frame 5, right after the frame 4 that ended the dissolve.
    // From 25 on C lies over B, so B's copy stops at its frame 9. The H.264 clip's codec appears
    // twice, as the reason for its render and as a note.
    expectLines({"copy clip 1 frames 0..14 at output frames 0..14",
                 "render output frames 15..19 by MLT: Shotcut dissolve between clips 1 and 2",
                 "copy clip 2 frames 5..9 at output frames 20..24",
                 "render output frames 25..34 by MLT: filter avfilter.hue on clip 3",
                 "render output frames 35..44 by MLT: " + h264, "note: " + h264},
                lines);
}

// ---- melt's own XML -------------------------------------------------------------------
// melt itself writes the project: A 0..19 and B 0..19 mixed over 5 frames by fieldfx
// fly (a tractor in the playlist at 15..19), then E at speed 2 for 5 frames at
// 35..39; on a second track D 0..4 at 25..29 over B by composite on half the frame.
// Clips: A 1, B 2, E 3, D 4.
TEST_F(Conform, MeltProject)
{
    // A profile file for melt with the same size, rate, aspect and scan as the profile element of
    // the other two projects.
    write("qcif", "description=QCIF interlaced\nframe_rate_num=25\nframe_rate_den=1\nwidth=176\n"
                  "height=144\nprogressive=0\nsample_aspect_num=12\nsample_aspect_den=11\n"
                  "display_aspect_num=4\ndisplay_aspect_den=3\ncolorspace=601\n");
    // The cd lets the bare names of the profile, the clips and melt.mlt resolve in kWork.
    // MLT_REPOSITORY gives melt the same modules as the reader, as it must know fieldfx.fly.
    // -blank takes the last blank frame, not a count: 24 covers 0..24, so D starts at 25. The 10
    // frames of e.mov last 5 at speed 2, hence out=4.
    run("cd " + kWork + " && MLT_REPOSITORY=" + MLT_TEST_MODULES + " " + MELT +
        " -profile qcif a.mov in=0 out=19 b.mov in=0 out=19 -mix 5 -mixer fieldfx.fly "
        "direction=back timewarp:2:e.mov in=0 out=4 -track -blank 24 d.mov in=0 out=4 "
        "-transition composite a_track=0 b_track=1 in=25 out=29 geometry=0/0:50%x50% "
        "-consumer xml:melt.mlt");
    ConformProject project;
    const std::vector<std::string> lines = plan(kWork + "/melt.mlt", &project);
    // A's 15 frames, 5 of the mix, B's remaining 15 and E's 5 make 40; the second track ends
    // earlier, at 29.
    EXPECT_EQ(40, project.length);
    // Clip numbers start at 1, so the four clips take indices 1 to 4. E comes before D because the
    // first track's clips are counted before the second's.
    ASSERT_EQ(5u, project.clips.size());
    EXPECT_EQ(2, project.clips[3].speed);
    // The timewarp:2: prefix is split up: the speed is kept apart, and the resource is the plain
    // file with its full path.
    EXPECT_EQ(kWork + "/e.mov", project.clips[3].resource);
    // B starts under the mix at 15, so its frame is the output frame less 15: 20 - 15 = 5 before
    // the composite and 30 - 15 = 15 after it. At 25..29 D covers just part of the picture, so
    // both clips are needed and neither can be copied.
    expectLines({"copy clip 1 frames 0..14 at output frames 0..14",
                 "render output frames 15..19 by fieldfx plug-in fly with direction=back: "
                 "fieldfx fly between clips 1 and 2",
                 "copy clip 2 frames 5..9 at output frames 20..24",
                 "render output frames 25..29 by MLT: composite geometry 0/0:50%x50% between "
                 "clips 2 and 4",
                 "copy clip 2 frames 15..19 at output frames 30..34",
                 "render output frames 35..39 by MLT: speed 2x on clip 3"},
                lines);
}

// ---- Projects refused -------------------------------------------------------------------
TEST_F(Conform, ProjectsRefusedWithTheFileAndTheCause)
{
    const std::string project = kWork + "/bad.kdenlive";
    // From the third case on, the text is the good Kdenlive project with one thing changed, so the
    // error must name that change. The messages are compared in full, and a new wording in the
    // reader has to be repeated here.
    const struct {
        const char* what;
        std::string text;  // the project's text, or none for no file
        std::string error;
    } cases[] = {
        {"no such file", "", project + ": No such file or directory"},
        {"not MLT's XML", "a project\n", project + ": MLT cannot read it (not an MLT XML project)"},
        {"a clip's file missing", kdenlive("missing.mov"),
         project + ": clip " + kWork + "/missing.mov: No such file or directory"},
        {"a transition MLT lacks",
         replaced(kdenlive(), "fieldfx.pcube</property>", "fieldfx.cube</property>"),
         project + ": MLT has no transition fieldfx.cube (fieldfx's MLT module not found)"},
        {"a filter MLT lacks", replaced(kdenlive(), ">brightness<", ">brightnes<"),
         project + ": MLT has no filter brightnes"},
        {"a progressive profile", replaced(kdenlive(), "progressive=\"0\"", "progressive=\"1\""),
         project + ": the project's profile is progressive (progressive=1): fieldfx edits "
                   "interlaced video; choose an interlaced profile of the same size and rate "
                   "(progressive=0) and save the project again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the file of the case before or of an earlier run, since the first case needs the
        // path to be absent. A failure because nothing is there does no harm.
        remove(project.c_str());
        if (!c.text.empty())
            write("bad.kdenlive", c.text);
        ConformProject read;
        std::string error;
        // The reader has to refuse the project itself and give the cause through error; no plan is
        // made here.
        EXPECT_FALSE(conformReadProject(project.c_str(), MLT_TEST_MODULES, &read, &error));
        EXPECT_EQ(c.error, error);
    }
}
}  // namespace

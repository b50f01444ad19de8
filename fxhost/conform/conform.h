// An editor's project as MLT reads it (a Kdenlive .kdenlive, a Shotcut .mlt, melt's
// XML), and what of each output frame could be copied from a clip as it is.
//
//   ConformProject project;
//   if (!conformReadProject("edit.kdenlive", modules, &project, &error)) ...
//   ConformPlan plan;
//   conformPlan(&project, "", &plan);   // stretches: copy clip X i..j at a..b, or render
//
// Times are frames of the project's rate; a clip's frames are its file's.
#pragma once

#include <string>
#include <vector>

struct ConformProfile {
    int width = 0, height = 0;
    int rateNum = 0, rateDen = 1;
    bool progressive = false;
    int topFieldFirst = -1;  // 1 top first, 0 bottom first, -1 unsaid (the editors never say)
    int sampleAspectNum = 1, sampleAspectDen = 1;
    int displayAspectNum = 0, displayAspectDen = 1;
    int colorspace = 0;  // 601, 709, ...
};

// A filter as MLT loaded it, on a clip, a track or the whole edit.
struct ConformFilter {
    std::string service;
    bool changesPicture = true;  // false only for services known to leave it alone
    bool changesAudio = true;
    int in = 0,
        out = -1;  // where it acts (a clip's source frames, else the edit's), -1: throughout
    std::vector<std::pair<std::string, std::string>> properties;  // as saved, MLT's own left out
};

// What libavformat says of a clip's file.
struct ConformFacts {
    bool read = false;
    std::string codec;  // FFmpeg's name: mpeg2video, h264, ...
    int width = 0, height = 0;
    int rateNum = 0, rateDen = 1;
    int topFieldFirst = -1;  // 1 top first, 0 bottom first, -1 progressive or unknown
    bool alpha = false;      // its pixel format carries an alpha channel
    long frames = -1;        // as the container says, -1 unknown
};

struct ConformClip {
    int number = 0;             // 1, 2, ... in timeline order (tracks bottom up, then position)
    std::string service;        // avformat-novalidate, color, timewarp, tractor, ...
    std::string resource;       // the file (a timewarp's file too), as MLT qualified it
    int track = 0;              // index into ConformProject::tracks
    int lane = 0;               // the playlist of the track (Kdenlive's two, else 0)
    int position = 0;           // its first frame on the timeline
    int in = 0, out = 0;        // its first and last frame of the source
    double speed = 1;           // a timewarp's speed, else 1
    bool file = false;          // a media file FFmpeg reads (not a colour, title, nested edit)
    std::string nested;         // a nested edit's transition (Shotcut's or melt's mix): its name
    std::string nestedService;  // and its service and properties
    std::vector<std::pair<std::string, std::string>> nestedProperties;
    std::vector<ConformFilter> filters;
    ConformFacts facts;
};

struct ConformTrack {
    std::string name;     // the track's producer's id or Kdenlive's name
    bool black = false;   // Kdenlive's background (a colour producer under everything)
    bool audio = false;   // an audio track (Kdenlive's kdenlive:audio_track, Shotcut's hide=video)
    bool hidden = false;  // its video hidden
    bool muted = false;   // its audio muted
    int lanes = 1;
    std::vector<ConformFilter> filters;
};

struct ConformTransition {
    std::string service;
    int aTrack = 0, bTrack = 0;  // tracks of the edit, or for a same-track mix lanes of `track`
    int in = 0, out = -1;        // out -1: throughout
    bool sameTrack = false;      // between the two playlists of one track
    int track = -1;              // the track of a same-track mix
    std::vector<std::pair<std::string, std::string>> properties;  // as saved, MLT's own left out
};

struct ConformProject {
    std::string file;
    ConformProfile profile;
    std::vector<ConformTrack> tracks;  // bottom up, as the main tractor lists them
    std::vector<ConformClip> clips;
    std::vector<ConformTransition> transitions;
    std::vector<ConformFilter> filters;  // on the whole edit
    int length = 0;  // 0 to the end of the last clip on any track but the black one
};

// Reads `path` with MLT (the xml producer), with MLT's modules from `modules` (a
// folder as MLT_REPOSITORY, empty for MLT's own) so that fieldfx services load, and
// each clip's facts with libavformat. False with `error` naming the file and the
// cause: MLT cannot read it, a clip's file missing, a service MLT lacks, a
// progressive profile. MLT starts once, on the first call's modules, and its log
// passes through this unit from then on (printed as MLT prints it, but for the
// errors of a project loading, which become `error`). MLT's Qt module (qtblend)
// wants a display: without one, QT_QPA_PLATFORM=offscreen and DISPLAY set.
bool conformReadProject(const char* path, const char* modules, ConformProject* project,
                        std::string* error);

// The table of services: whether a filter's service changes the picture or the
// audio (anything the table does not know changes both).
void conformServiceEffect(const char* service, bool* picture, bool* audio);

// One stretch of output frames: copied from a clip's source frames, or rendered.
struct ConformStretch {
    int from = 0, to = 0;  // output frames, inclusive
    bool copy = false;
    int clip = -1;       // copy: index into project.clips; its source frames below
    int sourceFrom = 0;  // copy: the clip's frame at `from`
    std::string reason;  // render: why ("fieldfx fly between clips 2 and 3", ...)
    std::string plugin;  // render by a fieldfx plug-in: its name (fly), else MLT
    std::vector<std::pair<std::string, std::string>> values;  // the plug-in's values
};

struct ConformPlan {
    std::string codec;       // the output's codec, by which clips are judged
    int topFieldFirst = -1;  // and its field order: the profile's, else the codec's clip's
    std::vector<ConformStretch> stretches;
    std::vector<std::string> clipNotes;  // a line for each clip that cannot be copied, why
};

// Decides every output frame of the edit and merges them into stretches. `codec`
// is the output's (empty: the first clip's file's on the timeline), its field
// order the profile's or else that clip's; the size and rate are the profile's.
void conformPlan(const ConformProject* project, const char* codec, ConformPlan* plan);

// A stretch in words: "copy clip 3 frames 5..19 at output frames 35..49", "render
// output frames 15..19 by fieldfx plug-in fly with direction=forward: fieldfx fly
// between clips 1 and 2", "render output frames 60..69 by MLT: no clip: black".
std::string conformDescribe(const ConformProject* project, const ConformStretch* stretch);

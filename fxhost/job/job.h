// What the command line asks of a command. The option table in cmdline.cpp parses
// each value once, into its field here, and render, frame, sheet and the demo
// take the record as their job.
//
// Failure rule of the host (fxhost, and the native hosts' code): a function that
// can fail returns bool and fills *error with a message for the user; one that
// can also come to an end (a reader, a feed, a window) returns 1 for an item, 0
// at the end and -1 for a failure with its message. Below main() nothing prints an
// error or exits (but the signal handler, which removes a partial output and ends
// with 128+N); main() prints the message and picks the exit status.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "core/fieldPlan.h"
#include "fxhost/job/cliprect.h"
#include "fxhost/job/timeline.h"
#include "fxhost/y4m/output.h"

// --set NAME=VALUE, split at the first '='.
struct ParamSetting {
    std::string name, value;
    std::string spelled = "";  // an encoder option as given ("-b:v"), for messages
};

// The usage error of an encoder option (as spelled) given without -c:v.
inline std::string encoderOptionWithoutCodec(const std::string& spelled)
{
    return spelled +
           " is an option of the encoder that -c:v CODEC chooses; without -c:v the output takes "
           "A's codec and its parameters";
}

// The words an enumerated option takes, indexed by its value; an empty word is a
// value that is not given by name.
struct Choices {
    const char* const* words;
    int count;
};
// The value a word names, or -1.
int choiceOf(const Choices* choices, const std::string& word);
// "plugin, native or auto".
std::string choicesText(const Choices* choices);

// What renders: the plug-in, the native engine, or auto (unset: $FXHOST_ENGINE,
// else auto).
enum EngineChoice { ENGINE_UNSET, ENGINE_PLUGIN, ENGINE_NATIVE, ENGINE_AUTO };
extern const Choices kEngineChoices;
// How a transition's audio crosses over (unset: linear).
enum AudioFade { AUDIO_FADE_UNSET, AUDIO_FADE_LINEAR, AUDIO_FADE_EQUAL_POWER };
extern const Choices kAudioFadeChoices;
// What --plan prints: nothing (the render is done), the plan in words, or as JSON.
enum PlanPrint { PLAN_PRINT_NONE, PLAN_PRINT_TEXT, PLAN_PRINT_JSON };
extern const Choices kPlanPrintChoices;
// --field-order's words for FieldOrder's values ("tff", "bff").
extern const Choices kFieldOrderChoices;

// A clip read from an inherited descriptor: the name it goes by (in the job's
// clips, and in every message) and the descriptor.
struct InputFd {
    std::string name;
    int fd = -1;
};

struct Job {
    std::string pluginDir;
    std::string plugin;              // a path, a file name or a short name
    std::vector<std::string> clips;  // A, then B; "-" is standard input
    std::string output;              // "-" is standard output; for the demo, its folder
    std::vector<ParamSetting> settings;
    TimeOption duration, offset, at;
    ClipRect clip;  // width 0: the whole frame
    int32_t tiles = 8;
    Overwrite overwrite = OVERWRITE_ASK;
    bool quiet = false, progress = false, help = false;
    // Media outputs: the video encoder (empty: A's codec, copying what is not
    // rendered) and the audio encoder (empty: A's codec) with its bit rate in bits
    // a second (0: the encoder's default).
    std::string videoCodec, audioCodec;
    int64_t audioBitRate = 0;
    AudioFade audioFade = AUDIO_FADE_UNSET;  // a transition's audio crossfade
    PlanPrint plan = PLAN_PRINT_NONE;        // --plan: the render's plan printed instead
    // Options of the -c:v encoder, by their FFmpeg names ("b", "g", "x264-params").
    std::vector<ParamSetting> encoderOptions;
    // A media clip's field order where it states none: top or bottom first
    // (FIELD_ORDER_PROGRESSIVE: not given, the clip's own).
    FieldOrder fieldOrder = FIELD_ORDER_PROGRESSIVE;
    EngineChoice engine = ENGINE_UNSET;
    // Clips the program reads from a descriptor it was given, under the user's
    // names (--input-fd, which the media front passes to the engine).
    std::vector<InputFd> inputFds;
    // pack-wipe: the picture and the new plug-in's name, ident and description.
    std::string picture, packName, ident, description;
    // Not an option: the demo's renders are not its last output (see OutputRules).
    bool lastOutput = true;
};

// The clips a command takes for a plug-in: as many as it has inputs where all are
// needed (render), otherwise up to as many (frame and sheet, which stand test
// pictures in for the others), and at most one of them standard input.
bool jobCheckClips(const Job* job, const std::string& pluginName, bool transition, bool allNeeded,
                   std::string* error);

// The rules for the job's output: its overwrite rule, its clips as the inputs it
// must not be, and whether it is the run's last output.
OutputRules jobOutputRules(const Job* job);

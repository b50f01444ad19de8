// What a media render will do, decided before the output is opened: the inputs,
// the plug-in and its values, the output's container and streams (OutputPlan),
// and the output's frames as segments, each copied from a clip, re-encoded from
// one or rendered, with the reason in words. Every refusal comes while the plan
// is made; `fxhost render --plan` prints it instead of rendering.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/job/job.h"
#include "fxhost/media/pluginfind.h"

// An audio stream of the output.
struct AudioPlan {
    std::string codec;  // FFmpeg's name
    int rate = 0;
    std::string layout, language;
    // A's packets copied (where not mixed), B's copied too after a transition.
    bool copyA = false, copyB = false;
    std::string source;  // "A's stream 1", "B's stream 2"
};

// The output's container and streams, as the smart render writes them.
struct OutputPlan {
    std::string path, container;  // container: FFmpeg's muxer name
    std::string videoCodec;       // the encoder's name (A's codec, or -c:v's)
    int width = 0, height = 0;
    // Outside the span, A's and B's packets copied as they are; where not, why.
    bool copyA = false, copyB = false;
    std::string whyNotA, whyNotB;
    int64_t frameBytes = 0;  // D-10's: every frame's size
    std::vector<AudioPlan> audio;
    std::vector<std::string> notes;  // what fxhost says about its choices
};

struct MediaClip;

// The output's container and video from the clips and the job alone, opening
// nothing: the container (MXF stays D-10 where A is and D-10 holds what the
// output carries), the encoder (A's codec's, or -c:v's), the copy policy with its
// reasons, D-10's frame size and a note for each choice fxhost made. `b` is null
// in an effect. False with the refusal's message. The audio and the check of the
// encoder's stream header against A's follow in the output's setup, which opens
// the encoders.
bool outputPlanDecide(const Job* job, const MediaClip* a, const MediaClip* b, OutputPlan* plan,
                      std::string* error);
// A line on a choice of the output: said on the standard error as it is made,
// and kept in the plan.
void outputPlanNote(OutputPlan* plan, const std::string& text);

enum SegmentKind { SEGMENT_COPIED, SEGMENT_ENCODED, SEGMENT_RENDERED };

// Output frames [at, at + frames), from frames [from, from + frames) of a clip
// (0 A, 1 B; a transition's span takes both from A's `from` and B's 0).
struct PlanSegment {
    SegmentKind kind = SEGMENT_COPIED;
    int clip = 0;
    int64_t at = 0, from = 0, frames = 0;
    std::string why;
};

struct MediaPlan {
    bool transition = true;
    std::string clips[2];  // A's and B's names
    int64_t clipFrames[2] = {0, 0};
    PluginFacts plugin;
    std::vector<ParamSetting> settings;
    OutputPlan output;
    std::vector<PlanSegment> segments;
};

// The output frames of one kind.
int64_t planFrames(const MediaPlan* plan, SegmentKind kind);
// The segments from the span and the copy policy: A before the span, the span,
// then the rest of B (or of A).
void planSegments(MediaPlan* plan, int64_t offset, int64_t span);
// The plan in words, and as JSON.
std::string planText(const MediaPlan* plan);
std::string planJson(const MediaPlan* plan);

// Where a transition sits in the output, in frames. Like a cross-fade: the output
// plays clip A up to the offset, then the transition (A from the offset on, mixed
// with B from its start) for the duration, then the rest of B; frames of A after
// the transition are not shown. The default offset ends the transition where A
// ends: it is known at once when A's length is (a clip in a regular file), and
// only at A's end when A is a stream.
#pragma once
#include <stdint.h>

#include <string>

// The longest duration or offset, in frames: the fields of a transition are
// numbered in 32 bits.
const int64_t kMaxTimelineFrames = INT32_MAX / 2;

struct Timeline {
    int64_t duration = 0;  // frames of transition, at least 1
    int64_t offset = -1;   // first transition frame counted in A; -1: end of A, not yet known
    bool offsetGiven = false;
};

// A time as written on the command line: whole frames ("12f"), or seconds as a
// decimal number ("1.5") or clock time ("[HH:]MM:SS[.frac]", minutes and seconds
// below 60). Signs, exponents, spaces and other units are not times.
struct TimeText {
    bool inFrames = false;
    int64_t frames = 0;  // when inFrames; INT64_MAX for more than 64 bits hold
    double seconds = 0;  // otherwise
};

// The form alone, before any clip's rate is known: false when malformed.
bool parseTime(const std::string& text, TimeText* time);

// A time option (--duration, --offset, --at): parsed once from the command line,
// its text kept for messages. Not given, it stands for its default.
struct TimeOption {
    bool given = false;
    std::string text;
    TimeText time;
};

// A given option from its text: false when malformed.
bool timeOptionParse(const std::string& text, TimeOption* option);
// A time in frames at the given rate, seconds rounded to the nearest frame; false
// beyond kMaxTimelineFrames.
bool timeToFrames(const TimeText* time, int32_t rateNum, int32_t rateDen, int64_t* frames);

// What a time may look like, for messages.
extern const char kTimeForms[];

// Builds the timeline from --duration and --offset (not given, the defaults: one
// second but at least one frame, ending where A ends). Fails with a message.
bool planTimeline(const TimeOption* duration, const TimeOption* offset, int32_t rateNum,
                  int32_t rateDen, Timeline* plan, std::string* error);

// Places the transition in clips of the given lengths (-1 where a length is not
// known before reading): sets the default offset when A's length is known, and
// refuses a transition that does not fit, before anything is rendered.
bool timelineFit(Timeline* plan, int64_t framesA, int64_t framesB, const std::string& nameA,
                 const std::string& nameB, std::string* error);

// "1 frame", "20 frames".
std::string frameCountText(int64_t frames);

// The message for a clip that turned out too short for the transition.
std::string timelineTooShort(const Timeline* plan, const std::string& name, int64_t frames,
                             bool isA);

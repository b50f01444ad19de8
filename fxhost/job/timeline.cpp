/*
 * Turns the times a user types into frame counts and places a transition on its clips. parseTime
 * keeps a time as frames or seconds, because the frame rate isn't needed to read it; timeToFrames
 * applies the rate later. planTimeline must run first, to settle the duration and any given
 * offset, and timelineFit then checks the plan against the clip lengths and fills in an offset
 * that wasn't given.
 */
#include "fxhost/job/timeline.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

const char kTimeForms[] = "seconds (1.5), frames (12f) or [HH:]MM:SS[.frac]";

namespace {

bool allDigits(const std::string& s, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    // An empty range is not a number, so "f" parts, "1::2" and the like fail here.
    return to > from;
}

// Whole digits as a number, saturated at INT64_MAX (range is checked later).
int64_t digitsValue(const std::string& s)
{
    int64_t v = 0;
    // The bound leaves room for one more digit, so the product can't overflow; once at INT64_MAX
    // the value stays there.
    for (char c : s)
        v = v > (INT64_MAX - 9) / 10 ? INT64_MAX : v * 10 + (c - '0');
    return v;
}

}  // namespace

bool parseTime(const std::string& text, TimeText* time)
{
    if (text.size() > 1 && text.back() == 'f') {
        // A frame count is whole digits only: "12f" passes, "1.5f" doesn't.
        if (!allDigits(text, 0, text.size() - 1))
            return false;
        *time = {true, digitsValue(text.substr(0, text.size() - 1)), 0};
        return true;
    }
    std::vector<std::string> parts;
    // Splits at each colon and keeps empty parts, so that a stray colon is refused below instead
    // of being skipped.
    for (size_t at = 0;;) {
        const size_t colon = text.find(':', at);
        parts.push_back(
            text.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    if (parts.size() > 3)
        return false;
    // The seconds: digits with an optional fraction; after a colon one or two
    // digits below 60.
    const std::string& last = parts.back();
    // Without a dot this is the length of the part, so the digits before it are the whole part.
    const size_t dot = std::min(last.find('.'), last.size());
    const bool clock = parts.size() > 1;
    // Alone, the seconds may be ".5" or "5.", but not "."; after a colon digits must come before
    // the dot, and 60 or more is refused.
    if (!(allDigits(last, 0, dot) || (!clock && dot == 0 && last.size() > 1)) ||
        (dot < last.size() && dot + 1 < last.size() && !allDigits(last, dot + 1, last.size())) ||
        (clock && (dot > 2 || digitsValue(last.substr(0, dot)) >= 60)))
        return false;
    double seconds = (double)digitsValue(last.substr(0, dot));
    // Parsing starts at the dot, so "3.25" adds 0.25 to the 3.
    if (dot + 1 < last.size())
        seconds += strtod(last.c_str() + dot, nullptr);
    // Hours (any number of digits) and minutes (one or two, below 60).
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // The part just before the seconds is minutes and one before that is hours: "1:02:03.5"
        // gives 3.5 + 3600 + 120 = 3723.5.
        const bool minutes = i + 2 == parts.size();
        if (!allDigits(parts[i], 0, parts[i].size()) ||
            (minutes && (parts[i].size() > 2 || digitsValue(parts[i]) >= 60)))
            return false;
        seconds += (double)digitsValue(parts[i]) * (minutes ? 60 : 3600);
    }
    *time = {false, 0, seconds};
    return true;
}

bool timeOptionParse(const std::string& text, TimeOption* option)
{
    // Set even when the parse fails, so the text is there for a message.
    option->given = true;
    option->text = text;
    return parseTime(text, &option->time);
}

bool timeToFrames(const TimeText* time, int32_t rateNum, int32_t rateDen, int64_t* frames)
{
    if (rateNum <= 0 || rateDen <= 0)
        return false;
    if (time->inFrames) {
        // A count that was saturated while parsing is caught here too.
        if (time->frames > kMaxTimelineFrames)
            return false;
        *frames = time->frames;
        return true;
    }
    const double v = time->seconds * rateNum / rateDen;
    // The half frame admits what still rounds down to the limit. Written as a negation, the test
    // also refuses a value that is not a number.
    if (!(v >= 0 && v < kMaxTimelineFrames + 0.5))
        return false;
    *frames = (int64_t)llround(v);
    return true;
}

bool planTimeline(const TimeOption* duration, const TimeOption* offset, int32_t rateNum,
                  int32_t rateDen, Timeline* plan, std::string* error)
{
    const std::string range = "; at most " + std::to_string(kMaxTimelineFrames) + " frames";
    if (!duration->given) {
        // One second, and at least one frame where a second is less.
        const TimeText second = {false, 0, 1.0};
        // At 1 frame in 3 seconds a second rounds to 0 frames, and a rate that isn't positive
        // gives none; both end up as 1.
        if (!timeToFrames(&second, rateNum, rateDen, &plan->duration) || plan->duration < 1)
            plan->duration = 1;
    } else if (!timeToFrames(&duration->time, rateNum, rateDen, &plan->duration) ||
               plan->duration < 1) {
        *error = "bad duration '" + duration->text + "': give " + kTimeForms +
                 ", at least one frame" + range;
        return false;
    }
    // Stands for an offset not yet known; timelineFit replaces it once the length of A is.
    plan->offset = -1;
    plan->offsetGiven = offset->given;
    if (plan->offsetGiven && !timeToFrames(&offset->time, rateNum, rateDen, &plan->offset)) {
        *error = "bad offset '" + offset->text + "': give " + kTimeForms + range;
        return false;
    }
    return true;
}

std::string frameCountText(int64_t frames)
{
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

std::string timelineTooShort(const Timeline* plan, const std::string& name, int64_t frames,
                             bool isA)
{
    std::string s = name + " has " + frameCountText(frames) + ", too few for a transition of " +
                    frameCountText(plan->duration);
    // The offset is named only when the user gave it, since it then adds to the frames A needs.
    if (isA && plan->offsetGiven)
        s += " at frame " + std::to_string(plan->offset);
    return s + (isA ? " (see --duration and --offset)" : " (see --duration)");
}

bool timelineFit(Timeline* plan, int64_t framesA, int64_t framesB, const std::string& nameA,
                 const std::string& nameB, std::string* error)
{
    // A negative count means the length isn't known, and the check of that clip is skipped. An
    // offset not given then stays -1.
    if (framesA >= 0) {
        const int64_t needed = plan->offsetGiven ? plan->offset + plan->duration : plan->duration;
        if (framesA < needed) {
            *error = timelineTooShort(plan, nameA, framesA, true);
            return false;
        }
        // The transition ends with A: 100 frames and a duration of 25 put it at frame 75.
        if (!plan->offsetGiven)
            plan->offset = framesA - plan->duration;
    }
    // B plays from its start, so it needs only the duration, whatever the offset.
    if (framesB >= 0 && framesB < plan->duration) {
        *error = timelineTooShort(plan, nameB, framesB, false);
        return false;
    }
    return true;
}

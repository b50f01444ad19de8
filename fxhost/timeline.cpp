/*
 * Turns the duration and offset texts into frame counts, then checks them against the clip
 * lengths. planTimeline needs only the frame rate and leaves offset at -1 when none is given;
 * timelineFit runs later, once lengths are known, and fills that offset in.
 */
#include "fxhost/timeline.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>

bool parseFrameCount(const std::string& text, int32_t rateNum, int32_t rateDen, int64_t* frames)
{
    if (text.empty() || rateNum <= 0 || rateDen <= 0)
        return false;
    char* end;
    errno = 0;
    // The number must end exactly before the final 'f', so "12f" gives 12 while "f" and "1.5f" are
    // refused.
    if (text.back() == 'f') {
        const long long v = strtoll(text.c_str(), &end, 10);
        if (end != text.c_str() + text.size() - 1 || end == text.c_str() || errno == ERANGE ||
            v < 0 || v > kMaxTimelineFrames)
            return false;
        *frames = v;
        return true;
    }
    const double seconds = strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(seconds >= 0))
        return false;
    const double v = seconds * rateNum / rateDen;  // NaN and infinity fail the test below
    // The limit is tested before rounding, which keeps llround in range. At 25 frames/s "1.5" is
    // 37.5 and rounds to 38.
    if (!(v < kMaxTimelineFrames + 0.5))
        return false;
    *frames = (int64_t)llround(v);
    return true;
}

bool planTimeline(const std::string& duration, const std::string& offset, int32_t rateNum,
                  int32_t rateDen, Timeline* plan, std::string* error)
{
    const std::string range = "; at most " + std::to_string(kMaxTimelineFrames) + " frames";
    const std::string d = duration.empty() ? "1" : duration;
    // A positive time can still round to no frames: "0.01" at 25 frames/s is 0.25, which becomes 0
    // and is refused.
    if (!parseFrameCount(d, rateNum, rateDen, &plan->duration) || plan->duration < 1) {
        *error = "bad duration '" + d +
                 "': give seconds (1.5) or frames (12f), at least one frame" + range;
        return false;
    }
    plan->offset = -1;
    plan->offsetGiven = !offset.empty();
    if (plan->offsetGiven && !parseFrameCount(offset, rateNum, rateDen, &plan->offset)) {
        *error = "bad offset '" + offset + "': give seconds (2.5) or frames (60f)" + range;
        return false;
    }
    return true;
}

std::string timelineTooShort(const Timeline* plan, const std::string& name, int64_t frames,
                             bool isA)
{
    std::string s = name + " has " + std::to_string(frames) +
                    " frames, too few for a transition of " + std::to_string(plan->duration) +
                    " frames";
    if (isA && plan->offsetGiven)
        s += " at frame " + std::to_string(plan->offset);
    return s + (isA ? " (see --duration and --offset)" : " (see --duration)");
}

bool timelineFit(Timeline* plan, int64_t framesA, int64_t framesB, const std::string& nameA,
                 const std::string& nameB, std::string* error)
{
    // A negative length skips that clip's check, and for A also leaves a default offset at -1.
    if (framesA >= 0) {
        const int64_t needed = plan->offsetGiven ? plan->offset + plan->duration : plan->duration;
        if (framesA < needed) {
            *error = timelineTooShort(plan, nameA, framesA, true);
            return false;
        }
        // The check above keeps this from going negative: 100 frames of A and a duration of 25
        // give offset 75.
        if (!plan->offsetGiven)
            plan->offset = framesA - plan->duration;
    }
    if (framesB >= 0 && framesB < plan->duration) {
        *error = timelineTooShort(plan, nameB, framesB, false);
        return false;
    }
    return true;
}

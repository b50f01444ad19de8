#include "fxhost/timeline.h"

#include <math.h>
#include <stdlib.h>

bool parseFrameCount(const std::string& text, int32_t rateNum, int32_t rateDen, int64_t* frames)
{
    if (text.empty() || rateNum <= 0 || rateDen <= 0)
        return false;
    char* end;
    if (text.back() == 'f') {
        long long v = strtoll(text.c_str(), &end, 10);
        if (end != text.c_str() + text.size() - 1 || end == text.c_str() || v < 0)
            return false;
        *frames = v;
        return true;
    }
    double seconds = strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(seconds >= 0) || seconds > 1e7)
        return false;
    *frames = (int64_t)llround(seconds * rateNum / rateDen);
    return true;
}

bool planTimeline(const std::string& duration, const std::string& offset, int32_t rateNum,
                  int32_t rateDen, Timeline* plan, std::string* error)
{
    const std::string d = duration.empty() ? "1" : duration;
    if (!parseFrameCount(d, rateNum, rateDen, &plan->duration) || plan->duration < 1) {
        *error = "bad duration '" + d + "': give seconds (1.5) or frames (12f), at least one frame";
        return false;
    }
    plan->offset = -1;
    if (!offset.empty() && !parseFrameCount(offset, rateNum, rateDen, &plan->offset)) {
        *error = "bad offset '" + offset + "': give seconds (2.5) or frames (60f)";
        return false;
    }
    return true;
}

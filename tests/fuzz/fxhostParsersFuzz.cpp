// libFuzzer target for what fxhost parses from outside: clip header lines, the
// conversion hint built from a refused header, and times. The input's first byte
// picks the parser; the rest is the text.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fxhost/job/timeline.h"
#include "fxhost/y4m/y4m.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text((const char*)data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        Y4mInfo info;
        std::string error;
        if (y4mParseHeader(text, &info, &error)) {
            // A header taken describes frames whose size fits in memory arithmetic.
            if (info.width <= 0 || info.height <= 0 || info.rateNum <= 0 || info.rateDen <= 0)
                __builtin_trap();
            // The header written for it fits and reads back as the same.
            const std::string written = y4mHeaderLine(&info);
            Y4mInfo back;
            if (written.size() > kY4mMaxLine || !y4mParseHeader(written, &back, &error) ||
                y4mHeaderLine(&back) != written)
                __builtin_trap();
        }
        break;
    }
    case 1:
        (void)y4mConvertHint(text, "clip.y4m");
        break;
    case 2: {
        TimeText time;
        int64_t frames;
        if (parseTime(text, &time) && timeToFrames(&time, 30000, 1001, &frames) &&
            (frames < 0 || frames > kMaxTimelineFrames))
            __builtin_trap();
        break;
    }
    }
    return 0;
}

// The audio's mixing: the crossfade's gains.
#include "fxhost/media/audio.h"

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "fxhost/media/avtext.h"

// `length` must be above zero, as it divides; mixTrack keeps k within 0 to length - 1.
void audioFadeGains(bool equalPower, int64_t k, int64_t length, double* gainA, double* gainB)
{
    // With length 4, A's gain runs 0.75, 0.5, 0.25, 0 and B's the reverse.
    double a = (double)(length - 1 - k) / (double)length, b = (double)k / (double)length;
    if (equalPower) {
        // A linear 0.5 becomes about 0.707.
        a = sin(a * M_PI / 2);
        b = sin(b * M_PI / 2);
    }
    *gainA = a;
    *gainB = b;
}

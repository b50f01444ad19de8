/*
 * Turns FFmpeg's error codes, rates and pixel formats into text, keeping no state between calls.
 */
#include "fxhost/media/avtext.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

std::string avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    // An unknown code still gets a generic text, so the result is not checked.
    av_strerror(code, text, sizeof text);
    return text;
}

std::string rateText(AVRational rate)
{
    return rate.den == 1 ? std::to_string(rate.num)
                         : std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

std::string pixFmtText(int format)
{
    const char* name = av_get_pix_fmt_name((AVPixelFormat)format);
    return name ? name : "unknown";
}

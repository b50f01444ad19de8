// FFmpeg's values as text for messages.
#pragma once
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

// The message of an FFmpeg error code.
std::string avErrorText(int code);
// A pixel format's name; "unknown" for one FFmpeg has no name for (a damaged
// clip's), where FFmpeg's own lookup gives none.
std::string pixFmtText(int format);
// A rate as FFmpeg's options write it: "25", "30000/1001".
std::string rateText(AVRational rate);

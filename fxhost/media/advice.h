// What a transition's B must share with A (its frame rate, size and field order,
// interlaced), and where it does not, the one FFmpeg command that makes of B a
// clip like A: every difference at once, into A's codec with the options that
// keep it interlaced in A's field order, A's pixel format, A's container and
// audio codec, so that fxhost then takes the clip it writes.
#pragma once
#include <string>

#include "fxhost/media/clip.h"

// Opens B beside an open A. A B that states no field order, or is progressive,
// is refused with the command (when --field-order gives none) and so is one of
// another rate, size or field order: false with the message.
bool adviceOpenB(MediaClip* b, const MediaClip* a, const std::string& path, FieldOrder given,
                 std::string* error);

// The command that converts B like A ("ffmpeg -i B -vf ... OUT").
std::string adviceConvertB(const MediaClip* a, const MediaClip* b, bool progressive);

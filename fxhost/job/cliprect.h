// --clip: the rectangle of the frame a render is limited to, and the same
// rectangle in the lines of one field.
#pragma once
#include <stdint.h>

#include <string>

// The clip rectangle in frame coordinates; width 0 means the whole picture.
struct ClipRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

bool parseClipRect(const std::string& text, ClipRect* clip, std::string* error);
// The rectangle in the coordinates of one field of a frame of the given size, or a
// message when it does not lie inside the frame.
bool fieldClip(const ClipRect* clip, int32_t width, int32_t height, int16_t out[4],
               std::string* error);

/*
 * Reads a clip rectangle from text and converts it from frame coordinates to those of one field.
 * Both functions report through a bool and a message. A width of 0 can't come out of the parser,
 * which leaves it free to stand for the whole picture in the conversion.
 */
#include "fxhost/job/cliprect.h"

#include <stdio.h>

bool parseClipRect(const std::string& text, ClipRect* clip, std::string* error)
{
    int x, y, w, h;
    char tail;
    // The %c converts only if something follows the fourth number, so "0,0,8,8x" counts 5 and is
    // refused.
    if (sscanf(text.c_str(), "%d,%d,%d,%d%c", &x, &y, &w, &h, &tail) != 4 || x < 0 || y < 0 ||
        w <= 0 || h <= 0) {
        *error = "--clip takes X,Y,WIDTH,HEIGHT in pixels of the frame, not '" + text + "'";
        return false;
    }
    *clip = {x, y, w, h};
    return true;
}

bool fieldClip(const ClipRect* clip, int32_t width, int32_t height, int16_t out[4],
               std::string* error)
{
    if (clip->width == 0) {
        out[0] = 0;
        out[1] = 0;
        out[2] = (int16_t)width;
        out[3] = (int16_t)(height / 2);
        return true;
    }
    // The sums are taken in 64 bits, so a large x or width can't wrap past the test.
    if ((int64_t)clip->x + clip->width > width || (int64_t)clip->y + clip->height > height) {
        *error = "the clip rectangle " + std::to_string(clip->width) + "x" +
                 std::to_string(clip->height) + " at " + std::to_string(clip->x) + "," +
                 std::to_string(clip->y) + " does not lie inside the " + std::to_string(width) +
                 "x" + std::to_string(height) + " picture";
        return false;
    }
    // Lines of a field are every other frame line: the field rectangle covers the
    // field lines that the frame rectangle touches.
    const int32_t top = clip->y / 2, bottom = (clip->y + clip->height + 1) / 2;
    out[0] = (int16_t)clip->x;
    out[1] = (int16_t)top;
    out[2] = (int16_t)clip->width;
    out[3] = (int16_t)(bottom - top);
    return true;
}

#include "fxhost/render/fields.h"

#include <string.h>

#include "imagelib/yuv8Alloc.h"

namespace {

// Byte offsets of one field line's planes within the planar frame.
struct FrameLine {
    size_t luma, cb, cr;
};

FrameLine frameLine(const Y4mInfo* info, int which, int32_t fieldY)
{
    const size_t w = (size_t)info->width, h = (size_t)info->height;
    const size_t y = (size_t)fieldY * 2 + (size_t)which;
    return {y * w, w * h + y * (w / 2), w * h + (w / 2) * h + y * (w / 2)};
}

// The chroma of one field line moves between the frame's Cb and Cr rows and the
// field's chroma groups. The width is even, so the line's pixel pairs are pairs
// first .. first + count - 1 of the field, pair first + i taking chroma sample i
// of the frame line. Pairs 8g .. 8g + 7 fill group g, so the line moves in runs
// of up to eight bytes per plane: whole groups where the width is a multiple of
// 16, and a shorter run at each end of a line whose groups span two lines.
template <typename Move> void chromaRuns(int32_t first, int32_t count, Move move)
{
    for (int32_t j = first, end = first + count; j < end;) {
        const int32_t run = 8 - (j & 7) < end - j ? 8 - (j & 7) : end - j;
        move(yuv8PairChromaOffset(j), j - first, run);
        j += run;
    }
}

// A run of at most eight bytes; a whole group's run as one move.
inline void copyRun(uint8_t* to, const uint8_t* from, int32_t run)
{
    if (run == 8)
        memcpy(to, from, 8);
    else
        memcpy(to, from, (size_t)run);
}

}  // namespace

void frameToField(const Y4mInfo* info, const uint8_t* frame, int which, uint8_t* field)
{
    const int32_t w = info->width, fh = info->height / 2;
    uint8_t* chroma = field + (size_t)w * fh;
    for (int32_t y = 0; y < fh; ++y) {
        const FrameLine line = frameLine(info, which, y);
        memcpy(field + (size_t)y * w, frame + line.luma, (size_t)w);
        const uint8_t *cb = frame + line.cb, *cr = frame + line.cr;
        chromaRuns(y * (w / 2), w / 2, [&](int32_t group, int32_t i, int32_t run) {
            copyRun(chroma + group, cb + i, run);
            copyRun(chroma + group + 8, cr + i, run);
        });
    }
}

void fieldToFrame(const Y4mInfo* info, const uint8_t* field, int which, uint8_t* frame)
{
    const int32_t w = info->width, fh = info->height / 2;
    const uint8_t* chroma = field + (size_t)w * fh;
    for (int32_t y = 0; y < fh; ++y) {
        const FrameLine line = frameLine(info, which, y);
        memcpy(frame + line.luma, field + (size_t)y * w, (size_t)w);
        uint8_t *cb = frame + line.cb, *cr = frame + line.cr;
        chromaRuns(y * (w / 2), w / 2, [&](int32_t group, int32_t i, int32_t run) {
            copyRun(cb + i, chroma + group, run);
            copyRun(cr + i, chroma + group + 8, run);
        });
    }
}

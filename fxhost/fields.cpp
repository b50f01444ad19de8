#include "fxhost/fields.h"

#include <string.h>

#include "imagelib/yuv8Alloc.h"

int fieldAtSlot(FieldOrder order, int slot)
{
    return (order == FIELD_ORDER_TOP_FIRST) == (slot == 0) ? FIELD_TOP : FIELD_BOTTOM;
}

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

}  // namespace

// The width is even, so every pixel pair lies within one line and pair j of a
// field line is chroma sample j of the frame line.
void frameToField(const Y4mInfo* info, const uint8_t* frame, int which, uint8_t* field)
{
    const int32_t w = info->width, fh = info->height / 2;
    uint8_t* chroma = field + (size_t)w * fh;
    for (int32_t y = 0; y < fh; ++y) {
        const FrameLine line = frameLine(info, which, y);
        memcpy(field + (size_t)y * w, frame + line.luma, (size_t)w);
        for (int32_t x = 0; x < w; x += 2) {
            const int32_t c = yuv8ChromaOffset(y * w + x);
            chroma[c] = frame[line.cb + x / 2];
            chroma[c + 8] = frame[line.cr + x / 2];
        }
    }
}

void fieldToFrame(const Y4mInfo* info, const uint8_t* field, int which, uint8_t* frame)
{
    const int32_t w = info->width, fh = info->height / 2;
    const uint8_t* chroma = field + (size_t)w * fh;
    for (int32_t y = 0; y < fh; ++y) {
        const FrameLine line = frameLine(info, which, y);
        memcpy(frame + line.luma, field + (size_t)y * w, (size_t)w);
        for (int32_t x = 0; x < w; x += 2) {
            const int32_t c = yuv8ChromaOffset(y * w + x);
            frame[line.cb + x / 2] = chroma[c];
            frame[line.cr + x / 2] = chroma[c + 8];
        }
    }
}

/*
 * Paints two synthetic clips pixel by pixel in RGB and stores them as planar 4:2:2. testFrame
 * derives each position from the frame index alone and keeps no state, so frames can be made in
 * any order. testField builds frame 0 the same way and lets frameToField take one field out of it.
 */
#include "fxhost/stills/testpictures.h"

#include "fxhost/render/fields.h"
#include "imagelib/rgbyuvtab.h"

namespace {

// 75% colour bars: white, yellow, cyan, green, magenta, red, blue, black.
const Rgb8Pixel kBars[8] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                            {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {16, 16, 16}};

struct Planes {
    uint8_t *y, *cb, *cr;
    int32_t width;
};

// Both pixels of a pair share one chroma sample, taken here from the even pixel; the odd pixel
// adds only its luma. The plane offsets rely on an even width.
void put(const Planes* p, int32_t x, int32_t line, const Rgb8Pixel* rgb)
{
    Yuv8Pixel v;
    rgbToYuv8(rgb, &v);
    p->y[(size_t)line * p->width + x] = v.y;
    if ((x & 1) == 0) {
        p->cb[(size_t)line * (p->width / 2) + x / 2] = v.cb;
        p->cr[(size_t)line * (p->width / 2) + x / 2] = v.cr;
    }
}

}  // namespace

void testFrame(const Y4mInfo* info, int clip, int64_t index, std::vector<uint8_t>* frame)
{
    const int32_t w = info->width, h = info->height;
    frame->resize(y4mFrameBytes(info));
    Planes p = {frame->data(), frame->data() + (size_t)w * h,
                frame->data() + (size_t)w * h + (size_t)(w / 2) * h, w};
    for (int32_t line = 0; line < h; ++line) {
        // The field this line belongs to, and its place in time.
        const int which = line & 1;
        // Lines of the parity that comes first get the earlier time: frame 3 is drawn at t = 6 and
        // t = 7.
        const int slot = fieldParity(info->order, 0) == which ? 0 : 1;
        const int64_t t = index * 2 + slot;
        // The box moves 8 pixels per field and wraps at w - 64, so it never crosses the right
        // edge. At width 720 it restarts after 82 fields; up to width 64 the modulus of 1 keeps it
        // at 0.
        const int32_t boxX = (int32_t)((t * 8) % (w > 64 ? w - 64 : 1));
        for (int32_t x = 0; x < w; ++x) {
            Rgb8Pixel c;
            if (clip == 0) {
                c = kBars[x * 8 / w];
                if (line >= h / 3 && line < h / 3 + 64 && x >= boxX && x < boxX + 64)
                    c = {235, 235, 235};
            } else {
                const uint8_t g = (uint8_t)(40 + 160 * x / w);
                c = {g, (uint8_t)(g / 2 + 60), (uint8_t)(200 - g / 2)};
                // The disc's centre repeats every 100 fields: at width 720 it runs from 120 to
                // 595, then jumps back.
                const int32_t cx = (int32_t)(w / 2 + (w / 3) * ((t % 100) - 50) / 50);
                const int32_t dx = x - cx, dy = line - h / 2;
                if (dx * dx + dy * dy < (h / 5) * (h / 5))
                    c = {220, 60, 40};
            }
            put(&p, x, line, &c);
        }
    }
}

void testField(int clip, int32_t width, int32_t fieldHeight, std::vector<uint8_t>* field)
{
    Y4mInfo info;
    info.width = width;
    info.height = fieldHeight * 2;
    std::vector<uint8_t> frame;
    testFrame(&info, clip, 0, &frame);
    field->resize((size_t)yuv8ImageSize(width, fieldHeight));
    frameToField(&info, frame.data(), FIELD_TOP, field->data());
}

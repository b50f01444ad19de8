#include "frei0r/frame.h"

#include "imagelib/rgbyuvtab.h"

FrameLines frameLines(int32_t height, int32_t parity)
{
    FrameLines lines;
    if (parity < 0) {
        lines.first = 0;
        lines.step = 1;
        lines.count = height;
    } else {
        lines.first = parity;
        lines.step = 2;
        lines.count = height > parity ? (height - parity + 1) / 2 : 0;
    }
    return lines;
}

// Pixel index k runs on across the picture's lines, so that a pair may start at
// the end of one line and end at the start of the next (odd widths), as the yuv8
// layout pairs them.
void frameToPicture(const uint8_t* rgba, const FrameLines* lines, const ImageView* picture)
{
    const int32_t width = picture->width;
    uint8_t* chroma = yuv8ChromaPlane(picture);
    int32_t k = 0;
    Yuv8Pixel held = {0, 0, 0};  // the even pixel of the pair being built
    for (int32_t line = 0; line < lines->count; ++line) {
        const uint8_t* p = rgba + (size_t)(lines->first + line * lines->step) * (size_t)width * 4;
        for (int32_t x = 0; x < width; ++x, ++k, p += 4) {
            const Rgb8Pixel rgb = {p[0], p[1], p[2]};
            Yuv8Pixel yuv;
            rgbToYuv8(&rgb, &yuv);
            picture->pixels[k] = yuv.y;
            if ((k & 1) == 0) {
                held = yuv;
                continue;
            }
            uint8_t* pair = chroma + yuv8ChromaOffset(k);
            pair[0] = (uint8_t)((held.cb + yuv.cb + 1) >> 1);
            pair[8] = (uint8_t)((held.cr + yuv.cr + 1) >> 1);
        }
    }
    if ((k & 1) != 0) {  // a last pixel without a partner keeps its own chroma
        uint8_t* pair = chroma + yuv8ChromaOffset(k - 1);
        pair[0] = held.cb;
        pair[8] = held.cr;
    }
}

void pictureToFrame(const ImageView* picture, const FrameLines* lines, const uint8_t* alphaSource,
                    uint8_t* rgba)
{
    const int32_t width = picture->width;
    int32_t k = 0;
    for (int32_t line = 0; line < lines->count; ++line) {
        const size_t start = (size_t)(lines->first + line * lines->step) * (size_t)width * 4;
        uint8_t* p = rgba + start;
        const uint8_t* alpha = alphaSource + start + 3;
        for (int32_t x = 0; x < width; ++x, ++k, p += 4, alpha += 4) {
            Yuv8Pixel yuv;
            yuv8GetPixel(picture, k, &yuv);
            Rgb8Pixel rgb;
            yuv8ToRgb(&yuv, &rgb);
            p[0] = rgb.r;
            p[1] = rgb.g;
            p[2] = rgb.b;
            p[3] = *alpha;
        }
    }
}

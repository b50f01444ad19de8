#include "frei0r/frame.h"

#include "imagelib/rgbyuvSimd.h"
#include "imagelib/rgbyuvtab.h"

namespace {

// Sixteen RGBA pixels as the even and the odd ones, R, G and B in 16-bit lanes.
YUV8_GROUP_STEP void loadRgba16(const uint8_t* p, Yuv8RgbWords* even, Yuv8RgbWords* odd)
{
    __m128i e[2], o[2];
    for (int half = 0; half < 2; ++half) {
        // Pixels 0, 2, 1, 3 of each four: the even ones in the low 64 bits.
        const __m128i a = _mm_shuffle_epi32(yuv8Load16(p + 32 * half), _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i b =
            _mm_shuffle_epi32(yuv8Load16(p + 32 * half + 16), _MM_SHUFFLE(3, 1, 2, 0));
        e[half] = _mm_unpacklo_epi64(a, b);
        o[half] = _mm_unpackhi_epi64(a, b);
    }
    const __m128i byte = _mm_set1_epi32(0xFF);
    Yuv8RgbWords* sides[2] = {even, odd};
    const __m128i* pixels[2] = {e, o};
    for (int s = 0; s < 2; ++s) {
        const __m128i lo = pixels[s][0], hi = pixels[s][1];
        sides[s]->r = _mm_packs_epi32(_mm_and_si128(lo, byte), _mm_and_si128(hi, byte));
        sides[s]->g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), byte),
                                      _mm_and_si128(_mm_srli_epi32(hi, 8), byte));
        sides[s]->b = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), byte),
                                      _mm_and_si128(_mm_srli_epi32(hi, 16), byte));
    }
}

// rgbToYuv8 of sixteen pixels: luma per pixel, and per pair the rounded mean of
// the two pixels' Cb and Cr, as the chroma group of yuv8.
YUV8_GROUP_STEP void rgbaToGroup(const uint8_t* p, uint8_t* luma, uint8_t* chroma)
{
    Yuv8RgbWords even, odd;
    loadRgba16(p, &even, &odd);
    __m128i rg[2], bg[2];
    yuv8RgbPairs(&even, rg, bg);
    const __m128i yEven = yuv8WeightedSum(rg, bg, 16829, 33039, 6416);
    const __m128i cbEven = yuv8WeightedSum(rg, bg, -9706, -19060, 28766);
    const __m128i crEven = yuv8WeightedSum(rg, bg, 28772, -24092, -4680);
    yuv8RgbPairs(&odd, rg, bg);
    const __m128i yOdd = yuv8WeightedSum(rg, bg, 16829, 33039, 6416);
    const __m128i cbOdd = yuv8WeightedSum(rg, bg, -9706, -19060, 28766);
    const __m128i crOdd = yuv8WeightedSum(rg, bg, 28772, -24092, -4680);
    // (128 + a + 128 + b + 1) >> 1 = 128 + ((a + b + 1) >> 1).
    const __m128i one = yuv8Words(1);
    const __m128i cb = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(cbEven, cbOdd), one), 1);
    const __m128i cr = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(crEven, crOdd), one), 1);
    yuv8Store16(luma,
                _mm_add_epi8(_mm_or_si128(yEven, _mm_slli_epi16(yOdd, 8)), _mm_set1_epi8(16)));
    yuv8Store16(chroma, _mm_xor_si128(_mm_packs_epi16(cb, cr), _mm_set1_epi8((char)0x80)));
}

// yuv8ToRgb of sixteen pixels (their luma bytes and chroma group) into RGBA, each
// pixel's alpha from alpha (the same place of another RGBA frame).
YUV8_GROUP_STEP void groupToRgba(const uint8_t* luma, const uint8_t* chroma, const uint8_t* alpha,
                                 uint8_t* p)
{
    const __m128i y = yuv8Load16(luma), c = yuv8Load16(chroma);
    const __m128i zero = _mm_setzero_si128(), sixteen = yuv8Words(16), half = yuv8Words(128);
    const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(c, zero), half);
    const __m128i v = _mm_sub_epi16(_mm_unpackhi_epi8(c, zero), half);
    const Yuv8ChromaTerms terms = yuv8ChromaTerms(u, v);
    const __m128i lowByte = yuv8Words(0xFF);
    const Yuv8RgbWords even =
        yuv8WordsToRgb(_mm_subs_epu16(_mm_and_si128(y, lowByte), sixteen), &terms);
    const Yuv8RgbWords odd = yuv8WordsToRgb(_mm_subs_epu16(_mm_srli_epi16(y, 8), sixteen), &terms);
    // Words 0..255: even | odd << 8 puts the sixteen pixels' bytes in order.
    const __m128i r = _mm_or_si128(even.r, _mm_slli_epi16(odd.r, 8));
    const __m128i g = _mm_or_si128(even.g, _mm_slli_epi16(odd.g, 8));
    const __m128i b = _mm_or_si128(even.b, _mm_slli_epi16(odd.b, 8));
    const __m128i rgLow = _mm_unpacklo_epi8(r, g), rgHigh = _mm_unpackhi_epi8(r, g);
    const __m128i bLow = _mm_unpacklo_epi8(b, zero), bHigh = _mm_unpackhi_epi8(b, zero);
    const __m128i quads[4] = {_mm_unpacklo_epi16(rgLow, bLow), _mm_unpackhi_epi16(rgLow, bLow),
                              _mm_unpacklo_epi16(rgHigh, bHigh), _mm_unpackhi_epi16(rgHigh, bHigh)};
    const __m128i alphaMask = _mm_set1_epi32((int32_t)0xFF000000u);
    for (int i = 0; i < 4; ++i)
        yuv8Store16(p + 16 * i,
                    _mm_or_si128(quads[i], _mm_and_si128(yuv8Load16(alpha + 16 * i), alphaMask)));
}

}  // namespace

// Pixel index k runs on across the picture's lines, so that a pair may start at
// the end of one line and end at the start of the next (odd widths), as the yuv8
// layout pairs them. Sixteen pixels from a multiple of 16 that lie on one line go
// as one group; the others one by one.
YUV8_SIMD_ENTRY void frameToPicture(const uint8_t* rgba, const FrameLines* lines,
                                    const ImageView* picture)
{
    const int32_t width = picture->width;
    uint8_t* chroma = yuv8ChromaPlane(picture);
    int32_t k = 0;
    Yuv8Pixel held = {0, 0, 0};  // the even pixel of the pair being built
    for (int32_t line = 0; line < lines->count; ++line) {
        const uint8_t* p = rgba + (size_t)(lines->first + line * lines->step) * (size_t)width * 4;
        for (int32_t x = 0; x < width;) {
            if ((k & 15) == 0 && x + 16 <= width) {
                rgbaToGroup(p, picture->pixels + k, chroma + k);
                x += 16, k += 16, p += 64;
                continue;
            }
            const Rgb8Pixel rgb = {p[0], p[1], p[2]};
            Yuv8Pixel yuv;
            rgbToYuv8(&rgb, &yuv);
            picture->pixels[k] = yuv.y;
            if ((k & 1) == 0) {
                held = yuv;
            } else {
                uint8_t* pair = chroma + yuv8ChromaOffset(k);
                pair[0] = (uint8_t)((held.cb + yuv.cb + 1) >> 1);
                pair[8] = (uint8_t)((held.cr + yuv.cr + 1) >> 1);
            }
            ++x, ++k, p += 4;
        }
    }
    if ((k & 1) != 0) {  // a last pixel without a partner keeps its own chroma
        uint8_t* pair = chroma + yuv8ChromaOffset(k - 1);
        pair[0] = held.cb;
        pair[8] = held.cr;
    }
}

YUV8_SIMD_ENTRY void pictureToFrame(const ImageView* picture, const FrameLines* lines,
                                    const uint8_t* alphaSource, uint8_t* rgba)
{
    const int32_t width = picture->width;
    const uint8_t* chroma = yuv8ChromaPlane(picture);
    int32_t k = 0;
    for (int32_t line = 0; line < lines->count; ++line) {
        const size_t start = (size_t)(lines->first + line * lines->step) * (size_t)width * 4;
        uint8_t* p = rgba + start;
        const uint8_t* alpha = alphaSource + start;
        for (int32_t x = 0; x < width;) {
            if ((k & 15) == 0 && x + 16 <= width) {
                groupToRgba(picture->pixels + k, chroma + k, alpha, p);
                x += 16, k += 16, p += 64, alpha += 64;
                continue;
            }
            Yuv8Pixel yuv;
            yuv8GetPixel(picture, k, &yuv);
            Rgb8Pixel rgb;
            yuv8ToRgb(&yuv, &rgb);
            p[0] = rgb.r;
            p[1] = rgb.g;
            p[2] = rgb.b;
            p[3] = alpha[3];
            ++x, ++k, p += 4, alpha += 4;
        }
    }
}

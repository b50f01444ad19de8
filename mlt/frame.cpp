// Eight pixel pairs (32 bytes of yuv422) at a time where they fill a yuv8 chroma
// group from its start (every pair of a line whose width is a multiple of 16);
// pair by pair elsewhere. tests/mlt keeps the pair-by-pair form as the reference.
#include "mlt/frame.h"

#include <emmintrin.h>

#include "core/fieldPlan.h"

namespace {

// Pairs first .. end - 1 of a line, one at a time: pair j of the picture takes
// the line's pair j - base.
inline void pairsToPicture(const uint8_t* line, uint8_t* luma, uint8_t* chroma, int32_t base,
                           int32_t first, int32_t end)
{
    for (int32_t j = first; j < end; ++j) {
        const uint8_t* s = line + 4 * (j - base);
        const int32_t c = yuv8PairChromaOffset(j);
        luma[2 * j] = s[0];
        luma[2 * j + 1] = s[2];
        chroma[c] = s[1];
        chroma[c + 8] = s[3];
    }
}

inline void pairsToFrame(uint8_t* line, const uint8_t* luma, const uint8_t* chroma, int32_t base,
                         int32_t first, int32_t end)
{
    for (int32_t j = first; j < end; ++j) {
        uint8_t* d = line + 4 * (j - base);
        const int32_t c = yuv8PairChromaOffset(j);
        d[0] = luma[2 * j];
        d[1] = chroma[c];
        d[2] = luma[2 * j + 1];
        d[3] = chroma[c + 8];
    }
}

}  // namespace

void mltFrameToPicture(const uint8_t* yuv422, const FrameLines* lines, const ImageView* picture)
{
    const int32_t w = picture->width, pairs = w / 2;
    uint8_t* luma = picture->pixels;
    uint8_t* chroma = luma + (int64_t)w * picture->height;
    const __m128i low = _mm_set1_epi16(0x00ff);
    for (int32_t i = 0; i < lines->count; ++i) {
        const uint8_t* line = yuv422 + ((int64_t)lines->first + (int64_t)i * lines->step) * w * 2;
        const int32_t base = i * pairs, end = base + pairs;
        // Up to the first whole group, whole groups, then the rest.
        int32_t j = (base + 7) & ~7;
        if (j > end)
            j = end;
        pairsToPicture(line, luma, chroma, base, base, j);
        for (; j + 8 <= end; j += 8) {
            const uint8_t* s = line + 4 * (j - base);
            const __m128i a = _mm_loadu_si128((const __m128i*)s);
            const __m128i b = _mm_loadu_si128((const __m128i*)(s + 16));
            _mm_storeu_si128((__m128i*)(luma + 2 * j),
                             _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
            // Cb Cr Cb Cr ... as 16-bit words, then Cb bytes and Cr bytes.
            const __m128i c = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
            const __m128i cbcr = _mm_packus_epi16(_mm_and_si128(c, low), _mm_srli_epi16(c, 8));
            _mm_storeu_si128((__m128i*)(chroma + yuv8PairChromaOffset(j)), cbcr);
        }
        pairsToPicture(line, luma, chroma, base, j, end);
    }
}

void mltPictureToFrame(const ImageView* picture, const FrameLines* lines, const uint8_t*,
                       uint8_t* yuv422)
{
    const int32_t w = picture->width, pairs = w / 2;
    const uint8_t* luma = picture->pixels;
    const uint8_t* chroma = luma + (int64_t)w * picture->height;
    for (int32_t i = 0; i < lines->count; ++i) {
        uint8_t* line = yuv422 + ((int64_t)lines->first + (int64_t)i * lines->step) * w * 2;
        const int32_t base = i * pairs, end = base + pairs;
        int32_t j = (base + 7) & ~7;
        if (j > end)
            j = end;
        pairsToFrame(line, luma, chroma, base, base, j);
        for (; j + 8 <= end; j += 8) {
            const __m128i y = _mm_loadu_si128((const __m128i*)(luma + 2 * j));
            const __m128i cbcr =
                _mm_loadu_si128((const __m128i*)(chroma + yuv8PairChromaOffset(j)));
            // Cb0 Cr0 Cb1 Cr1 ... then Y0 Cb0 Y1 Cr0 ...
            const __m128i c = _mm_unpacklo_epi8(cbcr, _mm_srli_si128(cbcr, 8));
            uint8_t* d = line + 4 * (j - base);
            _mm_storeu_si128((__m128i*)d, _mm_unpacklo_epi8(y, c));
            _mm_storeu_si128((__m128i*)(d + 16), _mm_unpackhi_epi8(y, c));
        }
        pairsToFrame(line, luma, chroma, base, j, end);
    }
}

// SSE2 building blocks for loops over yuv8 pictures in steps of sixteen pixels.
//
// Sixteen pixels from a pixel index that is a multiple of 16 have their sixteen luma
// bytes together and their eight chroma pairs in one 16-byte chroma group: Cb of
// pair j at byte j, Cr at byte 8 + j. A pixel mask (one byte per pixel, 0 or 0xFF)
// turns into a pair mask in the group's layout with yuv8OddPixelsToPairs or
// yuv8EvenPixelsToPairs, so a pair's chroma can be picked by either of its pixels.
//
// Intrinsics compile to instructions, never to library calls, so operator objects
// can use them. Routines that keep vectors on the stack are entered through
// YUV8_SIMD_ENTRY: on i386 it realigns the stack, which cdecl callers keep only
// 4-byte aligned.
#pragma once
#include <emmintrin.h>
#include <stdint.h>

#if defined(__i386__)
#define YUV8_SIMD_ENTRY __attribute__((force_align_arg_pointer))
#else
#define YUV8_SIMD_ENTRY
#endif

// For the per-group steps of inner loops, which the compiler would otherwise call.
#define YUV8_GROUP_STEP inline __attribute__((always_inline))

inline __m128i yuv8Load16(const uint8_t* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void yuv8Store16(uint8_t* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }

// mask ? a : b, bytewise; mask bytes are 0 or 0xFF.
inline __m128i yuv8Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// (a + b) / 2 truncated, per byte: the rounding average less the bit it rounds up.
inline __m128i yuv8HalfSum(__m128i a, __m128i b)
{
    const __m128i one = _mm_set1_epi8(1);
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
}

// Per byte, the legal-range tables' values: luma 16..235, chroma 16..240.
inline __m128i yuv8ClipLuma(__m128i v)
{
    return _mm_max_epu8(_mm_min_epu8(v, _mm_set1_epi8((char)235)), _mm_set1_epi8(16));
}
inline __m128i yuv8ClipChroma(__m128i v)
{
    return _mm_max_epu8(_mm_min_epu8(v, _mm_set1_epi8((char)240)), _mm_set1_epi8(16));
}

// Pixel mask -> pair mask in chroma-group layout, from each pair's later (odd) or
// earlier (even) pixel.
inline __m128i yuv8OddPixelsToPairs(__m128i pixelMask)
{
    const __m128i words = _mm_srai_epi16(pixelMask, 8);
    return _mm_packs_epi16(words, words);
}
inline __m128i yuv8EvenPixelsToPairs(__m128i pixelMask)
{
    const __m128i words = _mm_srai_epi16(_mm_slli_epi16(pixelMask, 8), 8);
    return _mm_packs_epi16(words, words);
}

// The sixteen pixels of a wipe from pixel k on, all of them written: the low
// input's where low, the clipped half sum of both where notHigh but not low, the
// high input's elsewhere, and each chroma pair as its later pixel chooses. A group
// wholly on one side of the band is a copy.
YUV8_GROUP_STEP void yuv8WipeGroup(__m128i low, __m128i notHigh, const uint8_t* lowLuma,
                                   const uint8_t* highLuma, const uint8_t* lowChroma,
                                   const uint8_t* highChroma, uint8_t* outLuma, uint8_t* outChroma,
                                   int32_t k)
{
    const int32_t lowBits = _mm_movemask_epi8(low);
    const int32_t notHighBits = _mm_movemask_epi8(notHigh);
    if (notHighBits == 0) {
        yuv8Store16(outLuma + k, yuv8Load16(highLuma + k));
        yuv8Store16(outChroma + k, yuv8Load16(highChroma + k));
        return;
    }
    if (lowBits == 0xFFFF) {
        yuv8Store16(outLuma + k, yuv8Load16(lowLuma + k));
        yuv8Store16(outChroma + k, yuv8Load16(lowChroma + k));
        return;
    }
    const __m128i ly = yuv8Load16(lowLuma + k), hy = yuv8Load16(highLuma + k);
    const __m128i lc = yuv8Load16(lowChroma + k), hc = yuv8Load16(highChroma + k);
    const __m128i by = yuv8ClipLuma(yuv8HalfSum(ly, hy));
    const __m128i bc = yuv8ClipChroma(yuv8HalfSum(lc, hc));
    yuv8Store16(outLuma + k, yuv8Select(low, ly, yuv8Select(notHigh, by, hy)));
    const __m128i notHighPairs = yuv8OddPixelsToPairs(notHigh);
    const __m128i lowPairs = yuv8OddPixelsToPairs(low);
    yuv8Store16(outChroma + k, yuv8Select(lowPairs, lc, yuv8Select(notHighPairs, bc, hc)));
}

// Bytes i with first <= i < end set, for 0 <= first <= end <= 16.
inline __m128i yuv8LaneRange(int32_t first, int32_t end)
{
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_andnot_si128(_mm_cmplt_epi8(lane, _mm_set1_epi8((char)first)),
                            _mm_cmplt_epi8(lane, _mm_set1_epi8((char)end)));
}

// Per byte, value < limit for a signed 32-bit limit: set for every byte when limit
// is above 255, for none when it is 0 or below. Made once, used per group.
struct Yuv8ByteLimit {
    __m128i biased;  // the limit clamped to 0..255, with its top bit flipped
    __m128i all;     // all set when the limit is above 255
};

inline Yuv8ByteLimit yuv8ByteLimit(int32_t limit)
{
    const int32_t clamped = limit < 0 ? 0 : limit > 255 ? 255 : limit;
    Yuv8ByteLimit l;
    l.biased = _mm_set1_epi8((char)(clamped ^ 0x80));
    l.all = limit > 255 ? _mm_set1_epi8((char)0xFF) : _mm_setzero_si128();
    return l;
}

// values must have their top bits flipped (xor 0x80), so that the signed byte
// compare orders them as unsigned.
inline __m128i yuv8Below(__m128i biasedValues, const Yuv8ByteLimit* limit)
{
    return _mm_or_si128(_mm_cmplt_epi8(biasedValues, limit->biased), limit->all);
}

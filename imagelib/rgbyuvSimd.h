// rgbToYuv8 and yuv8ToRgb for sixteen pixels at a time in SSE2 16-bit lanes, with
// the same bytes as the one-pixel conversions of rgbyuvtab.h.
//
// Pixels are kept as two vectors of eight: the even pixels of the sixteen and the
// odd ones, so that lane j of both holds a pixel of pair j and lines up with that
// pair's chroma. The 16.16 sums are split exactly: a coefficient K becomes
// 65536 n + k with k a signed 16-bit number, the n part is added as whole units,
// and the k products are added as 32-bit values (high and low halves with their
// carry, or multiply-adds).
#pragma once
#include "imagelib/yuv8Simd.h"

// Eight pixels' R, G and B, one per 16-bit lane, 0..255.
struct Yuv8RgbWords {
    __m128i r, g, b;
};

// The chroma part of yuv8ToRgb's three sums for eight pairs: per channel the
// whole units (already holding the coefficient's n part and one for the carry
// test below) and the low 16 bits of the k part.
struct Yuv8ChromaTerms {
    __m128i rUnits, rLow, gUnits, gLow, bUnits, bLow;
};

inline __m128i yuv8Words(int32_t v) { return _mm_set1_epi16((int16_t)v); }

// 0 where a + b (unsigned 16-bit) carries, -1 where it does not.
inline __m128i yuv8NoCarry(__m128i a, __m128i notB)
{
    return _mm_cmpeq_epi16(_mm_subs_epu16(a, notB), _mm_setzero_si128());
}

// u = Cb - 128 and v = Cr - 128 of eight pairs, signed 16-bit.
// R: 104635 v = 65536 (2v) - 26437 v.  B: 132278 u = 65536 (2u) + 1206 u.
// G: -25690 u - 53294 v = 65536 (-v) + (-25690 u + 12242 v).
inline Yuv8ChromaTerms yuv8ChromaTerms(__m128i u, __m128i v)
{
    const __m128i one = yuv8Words(1), ones = _mm_set1_epi32(-1);
    Yuv8ChromaTerms t;
    const __m128i rk = yuv8Words(-26437), bk = yuv8Words(1206);
    t.rUnits = _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epi16(v, rk), _mm_add_epi16(v, v)), one);
    t.rLow = _mm_mullo_epi16(v, rk);
    t.bUnits = _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epi16(u, bk), _mm_add_epi16(u, u)), one);
    t.bLow = _mm_mullo_epi16(u, bk);
    const __m128i gu = yuv8Words(-25690), gv = yuv8Words(12242);
    const __m128i uLow = _mm_mullo_epi16(u, gu), vLow = _mm_mullo_epi16(v, gv);
    const __m128i high = _mm_add_epi16(_mm_mulhi_epi16(u, gu), _mm_mulhi_epi16(v, gv));
    // The two products' sum: high halves plus the carry of the low halves.
    const __m128i carryUnits = _mm_add_epi16(yuv8NoCarry(vLow, _mm_xor_si128(uLow, ones)), one);
    t.gUnits = _mm_add_epi16(_mm_sub_epi16(_mm_add_epi16(high, carryUnits), v), one);
    t.gLow = _mm_add_epi16(uLow, vLow);
    return t;
}

// yuv8ToRgb of eight pixels: yPrime = Y - 16 (0 below 16), lined up with the pairs
// of terms. 76310 y = 65536 y + 10774 y.
inline Yuv8RgbWords yuv8WordsToRgb(__m128i yPrime, const Yuv8ChromaTerms* t)
{
    const __m128i k = yuv8Words(10774), ones = _mm_set1_epi32(-1);
    const __m128i zero = _mm_setzero_si128(), top = yuv8Words(255);
    const __m128i low = _mm_mullo_epi16(yPrime, k);
    const __m128i notLow = _mm_xor_si128(low, ones);
    const __m128i base = _mm_add_epi16(yPrime, _mm_mulhi_epu16(yPrime, k));
    Yuv8RgbWords rgb;
    rgb.r = _mm_add_epi16(_mm_add_epi16(base, t->rUnits), yuv8NoCarry(t->rLow, notLow));
    rgb.g = _mm_add_epi16(_mm_add_epi16(base, t->gUnits), yuv8NoCarry(t->gLow, notLow));
    rgb.b = _mm_add_epi16(_mm_add_epi16(base, t->bUnits), yuv8NoCarry(t->bLow, notLow));
    rgb.r = _mm_min_epi16(_mm_max_epi16(rgb.r, zero), top);
    rgb.g = _mm_min_epi16(_mm_max_epi16(rgb.g, zero), top);
    rgb.b = _mm_min_epi16(_mm_max_epi16(rgb.b, zero), top);
    return rgb;
}

// floor((kr R + kg G + kb B) / 65536) of eight pixels, for sums that fit 32 bits,
// given the pixels as (R, G) and (B, G) lane pairs, low and high halves; kg is
// split between the two multiply-adds so that each part fits 16 bits.
inline __m128i yuv8WeightedSum(const __m128i rg[2], const __m128i bg[2], int32_t kr, int32_t kg,
                               int32_t kb)
{
    const int32_t kg1 = kg / 2, kg2 = kg - kg1;
    const __m128i w1 = _mm_set1_epi32((int32_t)((uint32_t)(uint16_t)kg1 << 16 | (uint16_t)kr));
    const __m128i w2 = _mm_set1_epi32((int32_t)((uint32_t)(uint16_t)kg2 << 16 | (uint16_t)kb));
    const __m128i lo = _mm_add_epi32(_mm_madd_epi16(rg[0], w1), _mm_madd_epi16(bg[0], w2));
    const __m128i hi = _mm_add_epi32(_mm_madd_epi16(rg[1], w1), _mm_madd_epi16(bg[1], w2));
    return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
}

inline void yuv8RgbPairs(const Yuv8RgbWords* p, __m128i rg[2], __m128i bg[2])
{
    rg[0] = _mm_unpacklo_epi16(p->r, p->g);
    rg[1] = _mm_unpackhi_epi16(p->r, p->g);
    bg[0] = _mm_unpacklo_epi16(p->b, p->g);
    bg[1] = _mm_unpackhi_epi16(p->b, p->g);
}

// rgbToYuv8 of sixteen pixels given as even and odd: their sixteen luma bytes, and
// the chroma group that the odd pixels' Cb and Cr make (each pair keeps the chroma
// of its later pixel).
inline void yuv8RgbToGroup(const Yuv8RgbWords* even, const Yuv8RgbWords* odd, __m128i* luma,
                           __m128i* chroma)
{
    __m128i rg[2], bg[2];
    yuv8RgbPairs(even, rg, bg);
    const __m128i yEven = yuv8WeightedSum(rg, bg, 16829, 33039, 6416);
    yuv8RgbPairs(odd, rg, bg);
    const __m128i yOdd = yuv8WeightedSum(rg, bg, 16829, 33039, 6416);
    const __m128i cb = yuv8WeightedSum(rg, bg, -9706, -19060, 28766);
    const __m128i cr = yuv8WeightedSum(rg, bg, 28772, -24092, -4680);
    // Luma 16..235 and chroma 16..239 from sums whose floors fit a signed byte.
    *luma = _mm_add_epi8(_mm_or_si128(yEven, _mm_slli_epi16(yOdd, 8)), _mm_set1_epi8(16));
    *chroma = _mm_xor_si128(_mm_packs_epi16(cb, cr), _mm_set1_epi8((char)0x80));
}

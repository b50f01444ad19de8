#include "plugins/pcube/pcubeFast.h"

#include <emmintrin.h>
#include <stdlib.h>
#include <string.h>

#include "imagelib/yuv8fastcopyline.h"
#include "plugins/pcube/pcubeGeometry.h"

// The routines keep a few lines' worth of pixels in line buffers sized for the
// picture's width, carved from one block per field: on the stack when they fit
// kStackBytes (pictures up to about 2200 pixels wide), else from the heap.
enum : size_t { kStackBytes = 64 * 1024 };

#if defined(__i386__)
// A host may call with the stack aligned to 4 bytes only; SSE2 spills need 16.
#define PCUBE_ENTRY __attribute__((force_align_arg_pointer))
#else
#define PCUBE_ENTRY
#endif

namespace {

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }
inline __m128i load8(const uint8_t* p) { return _mm_loadl_epi64((const __m128i*)p); }
inline void store8(uint8_t* p, __m128i v) { _mm_storel_epi64((__m128i*)p, v); }

// floor(v / 2) for either sign.
inline int32_t floorHalf(int32_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// Buffers taken one after the other from a block, each on a 64-byte boundary; with
// no block (at null) only the bytes are counted.
struct Carve {
    uint8_t* at;
    size_t used;
};

template <class T> T* carve(Carve* c, int32_t count)
{
    T* p = c->at != nullptr ? (T*)(c->at + c->used) : nullptr;
    c->used += (sizeof(T) * (size_t)count + 63) & ~(size_t)63;
    return p;
}

// A line of pair bytes (one Cb or Cr byte per pair) for width pixels, with room for
// whole groups at both ends and for 16-byte pieces read past the end.
inline int32_t pairLineBytes(int32_t width) { return width / 2 + 48; }

// n bytes from s to d in 16-byte pieces. It may write up to room bytes from d
// (room >= n) and read up to 15 bytes past s + n: runs copied in ascending order
// spill only into what a later run rewrites.
inline void copyRun(uint8_t* d, const uint8_t* s, int32_t n, int32_t room)
{
    int32_t i = 0;
    for (; i + 16 <= n; i += 16)
        store16(d + i, load16(s + i));
    if (i == n)
        return;
    if (i + 16 <= room) {
        store16(d + i, load16(s + i));
    } else if (n >= 16) {
        store16(d + n - 16, load16(s + n - 16));
    } else {
        for (; i < n; ++i)
            d[i] = s[i];
    }
}

// Lane masks of a chroma group, read from these ramps: the lanes of pairs lo..7
// (Cb bytes lo..7 and Cr bytes 8 + lo .. 15), and of pairs 0..hi.
const uint8_t kRampUp[16] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255};
const uint8_t kRampDown[16] = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0};

inline __m128i pairsFrom(int32_t lo)
{
    const __m128i m = load8(kRampUp + 8 - lo);
    return _mm_unpacklo_epi64(m, m);
}

inline __m128i pairsUpTo(int32_t hi)
{
    const __m128i m = load8(kRampDown + 7 - hi);
    return _mm_unpacklo_epi64(m, m);
}

// The lanes of v that m selects; the others keep their bytes.
inline void storeMasked(uint8_t* d, __m128i v, __m128i m)
{
    store16(d, _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, load16(d))));
}

// Groups g0..g1 of 16 chroma bytes from group(g), pairs j0 & 7 .. 7 of the first and
// 0 .. j1 & 7 of the last only.
template <class Group> inline void storeGroups(uint8_t* chroma, int32_t j0, int32_t j1, Group group)
{
    const int32_t g0 = j0 >> 3, g1 = j1 >> 3;
    if (g0 == g1) {
        storeMasked(chroma + 16 * g0, group(g0),
                    _mm_and_si128(pairsFrom(j0 & 7), pairsUpTo(j1 & 7)));
        return;
    }
    storeMasked(chroma + 16 * g0, group(g0), pairsFrom(j0 & 7));
    for (int32_t g = g0 + 1; g < g1; ++g)
        store16(chroma + 16 * g, group(g));
    storeMasked(chroma + 16 * g1, group(g1), pairsUpTo(j1 & 7));
}

// Pairs jd .. jd + n - 1 of one chroma plane from pairs js .. js + n - 1 of another.
void copyPairs(uint8_t* dc, const uint8_t* sc, int32_t jd, int32_t js, int32_t n)
{
    if (n <= 0)
        return;
    if (((jd - js) & 7) != 0) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t od = yuv8PairChromaOffset(jd + i), os = yuv8PairChromaOffset(js + i);
            dc[od] = sc[os];
            dc[od + 8] = sc[os + 8];
        }
        return;
    }
    // At the same place in their groups: group by group.
    const uint8_t* s = sc + ((js >> 3) - (jd >> 3)) * 16;
    storeGroups(dc, jd, jd + n - 1, [s](int32_t g) { return load16(s + 16 * g); });
}

// Pairs j0..j1 of a chroma plane as two lines of their own, Cb and Cr, pair j at
// index j - 8 x (j0 >> 3) (whole groups are taken).
void splitPairs(uint8_t* cb, uint8_t* cr, const uint8_t* chroma, int32_t j0, int32_t j1)
{
    const int32_t g0 = j0 >> 3, g1 = j1 >> 3;
    int32_t g = g0;
    for (; g < g1; g += 2) {
        const __m128i a = load16(chroma + 16 * g), b = load16(chroma + 16 * g + 16);
        store16(cb + 8 * (g - g0), _mm_unpacklo_epi64(a, b));
        store16(cr + 8 * (g - g0), _mm_unpackhi_epi64(a, b));
    }
    if (g == g1) {
        const __m128i a = load16(chroma + 16 * g);
        store8(cb + 8 * (g - g0), a);
        store8(cr + 8 * (g - g0), _mm_srli_si128(a, 8));
    }
}

// The reverse of splitPairs for pairs j0..j1 only: the other pairs of the end
// groups keep their bytes.
void joinPairs(uint8_t* chroma, const uint8_t* cb, const uint8_t* cr, int32_t j0, int32_t j1)
{
    const int32_t g0 = j0 >> 3;
    storeGroups(chroma, j0, j1, [=](int32_t g) {
        return _mm_unpacklo_epi64(load8(cb + 8 * (g - g0)), load8(cr + 8 * (g - g0)));
    });
}

// Line ys of source onto line yd of destination, columns x0 .. x0 + n - 1, as
// pixel copies in ascending order leave it: the luma bytes, and every pair those
// pixels touch with the chroma of the source pair at the same place.
void copyLine(const ImageView* source, int32_t ys, ImageView* destination, int32_t yd, int32_t x0,
              int32_t n)
{
    const int32_t width = destination->width;
    const int32_t bs = ys * width + x0, bd = yd * width + x0;
    memcpy(destination->pixels + bd, source->pixels + bs, (size_t)n);
    copyPairs(yuv8ChromaPlane(destination), yuv8ChromaPlane(source), bd >> 1, bs >> 1,
              ((bd + n - 1) >> 1) - (bd >> 1) + 1);
}

// Eight rows of 16 bytes become sixteen 8-byte columns: afterwards r0 holds columns
// 0 and 1, r1 columns 2 and 3, and so on, each column the rows' bytes in order.
inline void transpose8x16(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3, __m128i& r4,
                          __m128i& r5, __m128i& r6, __m128i& r7)
{
    const __m128i a0 = _mm_unpacklo_epi8(r0, r1), a1 = _mm_unpackhi_epi8(r0, r1);
    const __m128i a2 = _mm_unpacklo_epi8(r2, r3), a3 = _mm_unpackhi_epi8(r2, r3);
    const __m128i a4 = _mm_unpacklo_epi8(r4, r5), a5 = _mm_unpackhi_epi8(r4, r5);
    const __m128i a6 = _mm_unpacklo_epi8(r6, r7), a7 = _mm_unpackhi_epi8(r6, r7);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a2), b1 = _mm_unpackhi_epi16(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi16(a1, a3), b3 = _mm_unpackhi_epi16(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi16(a4, a6), b5 = _mm_unpackhi_epi16(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi16(a5, a7), b7 = _mm_unpackhi_epi16(a5, a7);
    r0 = _mm_unpacklo_epi32(b0, b4);
    r1 = _mm_unpackhi_epi32(b0, b4);
    r2 = _mm_unpacklo_epi32(b1, b5);
    r3 = _mm_unpackhi_epi32(b1, b5);
    r4 = _mm_unpacklo_epi32(b2, b6);
    r5 = _mm_unpackhi_epi32(b2, b6);
    r6 = _mm_unpacklo_epi32(b3, b7);
    r7 = _mm_unpackhi_epi32(b3, b7);
}

// Columns 0..n-1 of eight lines as n entries of 8 bytes: t[8i + l] = lines[l][i].
void transposeIn(uint8_t* t, const uint8_t* const* lines, int32_t n)
{
    if (n < 16) {
        for (int32_t i = 0; i < n; ++i)
            for (int32_t l = 0; l < 8; ++l)
                t[8 * i + l] = lines[l][i];
        return;
    }
    for (int32_t i = 0;; i += 16) {
        if (i + 16 > n)
            i = n - 16;  // the last piece overlaps the one before
        __m128i r0 = load16(lines[0] + i), r1 = load16(lines[1] + i);
        __m128i r2 = load16(lines[2] + i), r3 = load16(lines[3] + i);
        __m128i r4 = load16(lines[4] + i), r5 = load16(lines[5] + i);
        __m128i r6 = load16(lines[6] + i), r7 = load16(lines[7] + i);
        transpose8x16(r0, r1, r2, r3, r4, r5, r6, r7);
        uint8_t* o = t + 8 * i;
        store16(o, r0);
        store16(o + 16, r1);
        store16(o + 32, r2);
        store16(o + 48, r3);
        store16(o + 64, r4);
        store16(o + 80, r5);
        store16(o + 96, r6);
        store16(o + 112, r7);
        if (i + 16 == n)
            return;
    }
}

// Columns 0..n-1 of eight lines from transposed entries: lines[l][k] = t[8 map[k] + l].
void gatherOut(uint8_t* const* lines, const uint8_t* t, const uint16_t* map, int32_t n)
{
    if (n < 16) {
        for (int32_t k = 0; k < n; ++k)
            for (int32_t l = 0; l < 8; ++l)
                lines[l][k] = t[8 * map[k] + l];
        return;
    }
    for (int32_t k = 0;; k += 16) {
        if (k + 16 > n)
            k = n - 16;  // rewrites some columns with the same bytes
        const uint16_t* m = map + k;
        __m128i r0 = _mm_unpacklo_epi64(load8(t + 8 * m[0]), load8(t + 8 * m[8]));
        __m128i r1 = _mm_unpacklo_epi64(load8(t + 8 * m[1]), load8(t + 8 * m[9]));
        __m128i r2 = _mm_unpacklo_epi64(load8(t + 8 * m[2]), load8(t + 8 * m[10]));
        __m128i r3 = _mm_unpacklo_epi64(load8(t + 8 * m[3]), load8(t + 8 * m[11]));
        __m128i r4 = _mm_unpacklo_epi64(load8(t + 8 * m[4]), load8(t + 8 * m[12]));
        __m128i r5 = _mm_unpacklo_epi64(load8(t + 8 * m[5]), load8(t + 8 * m[13]));
        __m128i r6 = _mm_unpacklo_epi64(load8(t + 8 * m[6]), load8(t + 8 * m[14]));
        __m128i r7 = _mm_unpacklo_epi64(load8(t + 8 * m[7]), load8(t + 8 * m[15]));
        // Rows j are (column k + j, column k + 8 + j); transposed, line l's columns
        // k..k+7 and k+8..k+15 sit in the same half of r(l/2) and r(4 + l/2).
        transpose8x16(r0, r1, r2, r3, r4, r5, r6, r7);
        store16(lines[0] + k, _mm_unpacklo_epi64(r0, r4));
        store16(lines[1] + k, _mm_unpackhi_epi64(r0, r4));
        store16(lines[2] + k, _mm_unpacklo_epi64(r1, r5));
        store16(lines[3] + k, _mm_unpackhi_epi64(r1, r5));
        store16(lines[4] + k, _mm_unpacklo_epi64(r2, r6));
        store16(lines[5] + k, _mm_unpackhi_epi64(r2, r6));
        store16(lines[6] + k, _mm_unpacklo_epi64(r3, r7));
        store16(lines[7] + k, _mm_unpackhi_epi64(r3, r7));
        if (k + 16 == n)
            return;
    }
}

// Where a stretched copy along one axis takes its pixels: destination position k
// of 0..nd-1 shows source position first + floor(k x ns / nd).
struct Stretch {
    int32_t first, ns, nd;
};

inline int32_t stretchSource(const Stretch* s, int32_t k)
{
    return s->first + (int32_t)((int64_t)k * s->ns / s->nd);
}

// The two faces of a turn along an extent E meeting at edge: position k < edge
// shows the first face, k >= edge the second (whose copy comes later and wins at
// the edge itself).
struct Faces {
    Stretch first, second;
    int32_t edge;
};

Faces facesFor(int32_t extent, int32_t edge)
{
    const int32_t half = extent / 2, p2 = edge / 2;
    Faces f;
    f.first = {half - p2, extent - (half - p2), edge + 1};
    f.second = {0, extent - p2 + 1, extent - edge + 1};
    f.edge = edge;
    return f;
}

// The faces along the lines: each region line is one whole line of one face.
void facesAlongLines(const ImageView* first, const ImageView* second, ImageView* destination,
                     const ImageRegion* region, int32_t edge)
{
    const Faces f = facesFor(region->h, edge);
    for (int32_t k = 0; k < region->h; ++k) {
        const int32_t y = region->y0 + k;
        if (k >= edge)
            copyLine(second, region->y0 + stretchSource(&f.second, k - edge), destination, y,
                     region->x0, region->w);
        else
            copyLine(first, region->y0 + stretchSource(&f.first, k), destination, y, region->x0,
                     region->w);
    }
}

// The line buffers of facesAlongColumns for pictures width pixels wide.
struct ColumnFacesLines {
    uint16_t* map;        // width
    uint16_t* pairMap;    // width / 2 + 1
    uint8_t* transposed;  // 2 x 8 x (width + 2): luma, then Cb and Cr
    uint8_t *cb, *cr;     // 8 lines of pairLine each
    uint8_t* spare;       // output of the lines past the region's end
    int32_t pairLine;
};

ColumnFacesLines columnFacesLines(Carve* c, int32_t width)
{
    ColumnFacesLines b;
    b.pairLine = pairLineBytes(width);
    b.map = carve<uint16_t>(c, width);
    b.pairMap = carve<uint16_t>(c, width / 2 + 1);
    b.transposed = carve<uint8_t>(c, 2 * 8 * (width + 2));
    b.cb = carve<uint8_t>(c, 8 * b.pairLine);
    b.cr = carve<uint8_t>(c, 8 * b.pairLine);
    b.spare = carve<uint8_t>(c, width + 16);
    return b;
}

// The faces along the columns: every line takes the same columns, so eight lines
// at a time are transposed, gathered column by column and transposed back, luma
// bytes and the Cb and Cr lines of the pairs alike.
void facesAlongColumns(const ImageView* first, const ImageView* second, ImageView* destination,
                       const ImageRegion* region, int32_t edge, const ColumnFacesLines* b)
{
    const int32_t width = destination->width, x0 = region->x0, extent = region->w;
    const Faces f = facesFor(extent, edge);
    // Source columns taken: the first face's f.first.first .. extent - 1, the second
    // face's 0 .. n2 - 1 (none of its positions inside the region takes column extent).
    const int32_t a1 = f.first.first;
    const int32_t n1 = edge > 0 ? extent - a1 : 0;
    const int32_t n2 = edge < extent ? (f.second.ns < extent ? f.second.ns : extent) : 0;
    uint16_t* const map = b->map;
    for (int32_t k = 0; k < extent; ++k)
        map[k] = (uint16_t)(k < edge ? stretchSource(&f.first, k) - a1
                                     : n1 + stretchSource(&f.second, k - edge));
    // Pairs: the one holding region column c is (x0 + c) >> 1 on its line; each
    // destination pair shows the source pair of its last pixel in the region.
    const int32_t jd0 = x0 >> 1, pairs = ((x0 + extent - 1) >> 1) - jd0 + 1;
    const int32_t p1 = (x0 + a1) >> 1, nc1 = n1 > 0 ? ((x0 + extent - 1) >> 1) - p1 + 1 : 0;
    const int32_t nc2 = n2 > 0 ? ((x0 + n2 - 1) >> 1) - jd0 + 1 : 0;
    uint16_t* const pairMap = b->pairMap;
    for (int32_t i = 0; i < pairs; ++i) {
        int32_t last = 2 * (jd0 + i) + 1 - x0;
        if (last > extent - 1)
            last = extent - 1;
        pairMap[i] =
            (uint16_t)(last < edge
                           ? ((x0 + stretchSource(&f.first, last)) >> 1) - p1
                           : nc1 + ((x0 + stretchSource(&f.second, last - edge)) >> 1) - jd0);
    }

    uint8_t* const t = b->transposed;  // luma, then Cb and Cr
    uint8_t* const spare = b->spare;
    uint8_t* const transposedCb = t;
    uint8_t* const transposedCr = t + 8 * (width + 2);
    uint8_t* splitCb[8];
    uint8_t* splitCr[8];
    for (int32_t l = 0; l < 8; ++l) {
        splitCb[l] = b->cb + l * b->pairLine;
        splitCr[l] = b->cr + l * b->pairLine;
    }
    const uint8_t* firstChroma = yuv8ChromaPlane(first);
    const uint8_t* secondChroma = yuv8ChromaPlane(second);
    uint8_t* chroma = yuv8ChromaPlane(destination);
    for (int32_t c = 0; c < region->h; c += 8) {
        const int32_t lines = region->h - c < 8 ? region->h - c : 8;
        int32_t base[8];  // pixel index of column x0; lines past the end repeat the last
        for (int32_t l = 0; l < 8; ++l)
            base[l] = (region->y0 + c + (l < lines ? l : lines - 1)) * width + x0;
        const uint8_t* in[8];
        uint8_t* out[8];

        // Luma: every source line is read before any destination line is written.
        for (int32_t l = 0; l < 8; ++l)
            in[l] = first->pixels + base[l] + a1;
        transposeIn(t, in, n1);
        for (int32_t l = 0; l < 8; ++l)
            in[l] = second->pixels + base[l];
        transposeIn(t + 8 * n1, in, n2);
        for (int32_t l = 0; l < 8; ++l)
            out[l] = l < lines ? destination->pixels + base[l] : spare;
        gatherOut(out, t, map, extent);

        // Chroma, in Cb and Cr lines of pairs; each face's pairs are split off, then
        // transposed.
        const uint8_t* inCr[8];
        if (nc1 > 0) {
            for (int32_t l = 0; l < 8; ++l) {
                const int32_t j0 = (base[l] + a1) >> 1;
                splitPairs(splitCb[l], splitCr[l], firstChroma, j0, j0 + nc1 - 1);
                in[l] = splitCb[l] + (j0 & 7);
                inCr[l] = splitCr[l] + (j0 & 7);
            }
            transposeIn(transposedCb, in, nc1);
            transposeIn(transposedCr, inCr, nc1);
        }
        if (nc2 > 0) {
            for (int32_t l = 0; l < 8; ++l) {
                const int32_t j0 = base[l] >> 1;
                splitPairs(splitCb[l], splitCr[l], secondChroma, j0, j0 + nc2 - 1);
                in[l] = splitCb[l] + (j0 & 7);
                inCr[l] = splitCr[l] + (j0 & 7);
            }
            transposeIn(transposedCb + 8 * nc1, in, nc2);
            transposeIn(transposedCr + 8 * nc1, inCr, nc2);
        }
        uint8_t* outCr[8];
        for (int32_t l = 0; l < 8; ++l) {
            out[l] = splitCb[l] + ((base[l] >> 1) & 7);
            outCr[l] = splitCr[l] + ((base[l] >> 1) & 7);
        }
        gatherOut(out, transposedCb, pairMap, pairs);
        gatherOut(outCr, transposedCr, pairMap, pairs);
        for (int32_t l = 0; l < lines; ++l)
            joinPairs(chroma, splitCb[l], splitCr[l], base[l] >> 1, (base[l] >> 1) + pairs - 1);
    }
}

// The positions of the repeats when nd destination positions show ns <= nd source
// positions (position k shows floor(k x ns / nd)): with d = nd - ns, the m-th repeat
// (m = 1..d) is at[m] = floor((m - 1) nd / d) + 1, where a position shows the same
// source position as the one before it. at[d + 1] is a bound no position reaches.
void repeatsOf(int32_t* at, int32_t nd, int32_t d)
{
    if (d > 0) {
        const int32_t step = nd / d, stepRest = nd % d;
        int32_t q = 0, rest = 0;
        for (int32_t m = 1; m <= d; ++m) {
            at[m] = q + 1;
            q += step;
            rest += stepRest;
            if (rest >= d) {
                rest -= d;
                ++q;
            }
        }
    }
    at[d + 1] = INT32_MAX;
}

// A widened line waiting to be copied out: its luma bytes and the Cb and Cr lines of
// its pairs j0..j1 (pair j at j - (j0 & ~7)).
struct WideLine {
    uint8_t* luma;  // width + 64
    uint8_t *cb, *cr;
    int32_t base, n;
};

// The line buffers of the perspective pass along the lines.
struct RowLines {
    WideLine wide;
    uint8_t* pairs;    // two lines of pairLine
    int32_t* repeats;  // width + 2
    int32_t pairLine;
};

RowLines rowLines(Carve* c, int32_t width)
{
    RowLines b;
    b.pairLine = pairLineBytes(width);
    b.wide.luma = carve<uint8_t>(c, width + 64);
    b.wide.cb = carve<uint8_t>(c, b.pairLine);
    b.wide.cr = carve<uint8_t>(c, b.pairLine);
    b.pairs = carve<uint8_t>(c, 2 * b.pairLine);
    b.repeats = carve<int32_t>(c, width + 2);
    return b;
}

void putWideLine(ImageView* destination, const WideLine* w)
{
    memcpy(destination->pixels + w->base, w->luma, (size_t)w->n);
    joinPairs(yuv8ChromaPlane(destination), w->cb, w->cr, w->base >> 1, (w->base + w->n - 1) >> 1);
}

// Line y, region columns x0 .. x0 + nd - 1, stretched from source columns
// x0 + first .. x0 + first + ns - 1 of the same line of source with ns <= nd, into
// *to: position k shows source position floor(k x ns / nd). pairs holds two lines
// of pairLine bytes, repeats room for nd + 2 positions.
void widenLine(const ImageView* source, int32_t y, int32_t x0, int32_t nd, int32_t first,
               int32_t ns, WideLine* wide, uint8_t* pairs, int32_t pairLine, int32_t* repeats)
{
    const int32_t base = y * source->width + x0, d = nd - ns;
    wide->base = base;
    wide->n = nd;
    repeatsOf(repeats, nd, d);

    // Luma: position k after m repeats shows source position k - m. Sixteen bytes at
    // a time from each repeat on; what spills past the next repeat is rewritten.
    const uint8_t* from = source->pixels + base + first;
    uint8_t* to = wide->luma;
    int32_t k = 0, m = 0, next = repeats[1];
    while (k + 16 <= nd) {
        store16(to + k, load16(from + k - m));
        if (next <= k + 16) {
            k = next;
            next = repeats[++m + 1];
        } else {
            k += 16;
        }
    }
    for (; k < nd; ++k) {
        if (k == next)
            next = repeats[++m + 1];
        to[k] = from[k - m];
    }

    // Chroma, in Cb and Cr lines of pairs numbered from jbase. A pair shows the source
    // pair of its last pixel in the region: its own number plus floorHalf(1 + first
    // - m), m the repeats up to that pixel. The shift drops by one at every repeat m
    // with m - first even, from the pair (base + at[m]) >> 1 on.
    const int32_t j0 = base >> 1, j1 = (base + nd - 1) >> 1, jbase = j0 & ~7;
    uint8_t *fromCb = pairs, *fromCr = pairs + pairLine;
    uint8_t *toCb = wide->cb, *toCr = wide->cr;
    splitPairs(fromCb, fromCr, yuv8ChromaPlane(source), j0, j1);
    const int32_t end = ((base + nd) >> 1) - jbase;
    int32_t j = j0 - jbase, shift = floorHalf(1 + first);
    m = (first & 1) ? 1 : 2;
    next = m <= d ? ((base + repeats[m]) >> 1) - jbase : INT32_MAX;
    while (j < end) {
        store16(toCb + j, load16(fromCb + j + shift));
        store16(toCr + j, load16(fromCr + j + shift));
        if (next <= j + 16) {
            j = next;
            --shift;
            m += 2;
            next = m <= d ? ((base + repeats[m]) >> 1) - jbase : INT32_MAX;
        } else {
            j += 16;
        }
    }
    // When the last pixel opens its pair, the pair's other pixel lies outside the
    // region: the pair shows the source pair of source position first + ns - 1.
    if (end + jbase == j1) {
        const int32_t js = ((base + first + ns - 1) >> 1) - jbase;
        toCb[j1 - jbase] = fromCb[js];
        toCr[j1 - jbase] = fromCr[js];
    }
}

int32_t apart(const ImageView* a, const ImageView* b)
{
    const uintptr_t size = (uint32_t)yuv8ImageSize(a->width, a->height);
    const uintptr_t pa = (uintptr_t)a->pixels, pb = (uintptr_t)b->pixels;
    return pa + size <= pb || pb + size <= pa;
}

// Three pictures of one size lying apart, an even width, a region inside them and
// a strength from 0 to 1000.
int32_t fastApplies(const ImageView* a, const ImageView* b, const ImageView* c,
                    const ImageRegion* region, int32_t strength)
{
    const int64_t width = a->width, height = a->height;
    if (b->width != width || b->height != height || c->width != width || c->height != height)
        return 0;
    if (width <= 0 || height <= 0 || (width & 1) != 0)
        return 0;
    if (strength < 0 || strength > 1000)
        return 0;
    const ImageRegion* r = region;
    if (r->w <= 0 || r->h <= 0 || r->x0 < 0 || r->y0 < 0 || r->x1 != (int64_t)r->x0 + r->w ||
        r->y1 != (int64_t)r->y0 + r->h || r->x1 > width || r->y1 > height ||
        r->right != width - r->x1 || r->bottom != height - r->y1)
        return 0;
    return apart(a, b) && apart(a, c) && apart(b, c);
}

// The perspective pass along the lines: line by line, the region line of out goes
// into scratch (the snapshot), then comes back widened.
void perspectiveRows(ImageView* scratch, ImageView* out, const ImageRegion* region, int32_t edge,
                     int32_t strength, RowLines* b)
{
    const PcubeWidening w = pcubeWideningFor(region->h, edge, strength);
    // Line r is widened from out itself, which holds the snapshot's bytes until the
    // widened line is put back.
    for (int32_t r = 0; r < region->h; ++r) {
        const int32_t s = pcubeShrink(region->w - 1, pcubeWideningAt(&w, r));
        const int32_t y = region->y0 + r;
        widenLine(out, y, region->x0, region->w, (region->w - s) / 2, s + 1, &b->wide, b->pairs,
                  b->pairLine, b->repeats);
        copyLine(out, y, scratch, y, region->x0, region->w);
        putWideLine(out, &b->wide);
    }
}

// The line buffers of the perspective pass along the columns.
struct ColumnLines {
    int32_t* start;                     // width + 1
    int16_t *lineLanes, *count, *rest;  // width + 16, width + 8, width + 8
    uint8_t *lumaLine, *chromaLine;     // width + 64 each
};

ColumnLines columnLines(Carve* c, int32_t width)
{
    ColumnLines b;
    b.start = carve<int32_t>(c, width + 1);
    b.lineLanes = carve<int16_t>(c, width + 16);
    b.count = carve<int16_t>(c, width + 8);
    b.rest = carve<int16_t>(c, width + 8);
    b.lumaLine = carve<uint8_t>(c, width + 64);
    b.chromaLine = carve<uint8_t>(c, width + 64);
    return b;
}

// The perspective pass along the columns, from a scratch picture that already holds
// the snapshot.
void perspectiveColumns(const ImageView* scratch, ImageView* out, const ImageRegion* region,
                        int32_t edge, int32_t strength, const ColumnLines* b)
{
    const int32_t width = out->width, x0 = region->x0, extent = region->w, lines = region->h;
    const PcubeWidening w = pcubeWideningFor(extent, edge, strength);
    // Neighbouring columns with the same stretch form one group: columns
    // start[g] .. start[g + 1] - 1 of output line k show source line
    // line[g] + floor(k x count[g] / lines). Sixteen bits a lane, eight groups at a
    // time.
    int32_t* const start = b->start;
    int16_t *const count = b->count, *const rest = b->rest;
    int16_t* const line = b->lineLanes + 8;
    int32_t groups = 0, previousFirst = -1, previousCount = -1;
    for (int32_t r = 0; r < extent; ++r) {
        const int32_t s = pcubeShrink(lines - 1, pcubeWideningAt(&w, r));
        const int32_t l = (lines - s) / 2;
        if (l == previousFirst && s + 1 == previousCount)
            continue;
        start[groups] = r;
        line[groups] = (int16_t)l;
        count[groups] = (int16_t)(s + 1);
        rest[groups] = 0;
        previousFirst = l;
        previousCount = s + 1;
        ++groups;
    }
    start[groups] = extent;
    const int32_t lanes = (groups + 7) & ~7;
    for (int32_t g = groups; g < lanes; ++g)
        line[g] = count[g] = rest[g] = 0;
    line[-1] = 0;

    const uint8_t* scratchChroma = yuv8ChromaPlane(scratch);
    uint8_t* outChroma = yuv8ChromaPlane(out);
    const int32_t aligned = (width & 15) == 0;
    const __m128i lineCount = _mm_set1_epi16((int16_t)lines);
    const __m128i lastRest = _mm_set1_epi16((int16_t)(lines - 1));
    // Each output line is put together in these and then copied out whole: loads from
    // the scratch picture never wait on stores to the output picture that only look
    // alike in the low address bits.
    uint8_t *const lumaLine = b->lumaLine, *const chromaLine = b->chromaLine;
    const int32_t lastSourceGroup =
        (yuv8ImageSize(width, scratch->height) - width * scratch->height) / 16 - 1;
    auto put = [&](int32_t k) {
        const int32_t base = (region->y0 + k) * width + x0;
        const int32_t j0 = base >> 1, j1 = (base + extent - 1) >> 1, g0Line = j0 >> 3;
        memcpy(out->pixels + base, lumaLine, (size_t)extent);
        if (aligned)
            storeGroups(outChroma, j0, j1,
                        [&](int32_t g) { return load16(chromaLine + 16 * (g - g0Line)); });
    };
    for (int32_t k = 0; k < lines; ++k) {
        const int32_t base = (region->y0 + k) * width + x0;
        const int32_t j0 = base >> 1, j1 = (base + extent - 1) >> 1, g0Line = j0 >> 3;
        // Columns start[ga] .. start[gb] - 1 from source line line[ga]; a pair shows
        // the source pair of its last pixel in the region. Runs come left to right,
        // so a run may spill up to 32 luma bytes and two chroma groups into the next
        // runs', which rewrite them.
        auto run = [&](int32_t ga, int32_t gb) __attribute__((always_inline))
        {
            const int32_t a = start[ga], e = start[gb], n = e - a, f = line[ga];
            const int32_t from = (region->y0 + f) * width + x0;
            uint8_t* to = lumaLine + a;
            const uint8_t* source = scratch->pixels + from + a;
            // The next line reads these columns mostly from the source line below.
            _mm_prefetch((const char*)(source + width), _MM_HINT_T0);
            _mm_prefetch((const char*)(source + width + n - 1), _MM_HINT_T0);
            if (a + 32 <= extent) {
                store16(to, load16(source));
                store16(to + 16, load16(source + 16));
                for (int32_t i = 32; i < n; i += 16)
                    store16(to + i, load16(source + i));
            } else {
                for (int32_t i = 0; i < n; i += 16)
                    store16(to + i, load16(source + i));
            }
            const int32_t ja = (base + a) >> 1;
            const int32_t jb = e == extent ? j1 : (base + e - 2) >> 1;
            const int32_t js = ja + (f - k) * (width / 2);
            if (!aligned) {
                copyPairs(outChroma, scratchChroma, ja, js, jb - ja + 1);
                return;
            }
            // Without pairs of its own (jb < ja) a run still writes from its first
            // pair on, which the next run rewrites.
            const uint8_t* sc = scratchChroma + (js >> 3) * 16;
            uint8_t* tc = chromaLine + ((ja >> 3) - g0Line) * 16;
            const int32_t more = (jb >> 3) - (ja >> 3);
            _mm_prefetch((const char*)(sc + width), _MM_HINT_T0);
            _mm_prefetch((const char*)(sc + width + 16 * more), _MM_HINT_T0);
            storeMasked(tc, load16(sc), pairsFrom(ja & 7));
            if ((js >> 3) + 2 <= lastSourceGroup) {
                store16(tc + 16, load16(sc + 16));
                store16(tc + 32, load16(sc + 32));
                for (int32_t g = 3; g <= more; ++g)
                    store16(tc + 16 * g, load16(sc + 16 * g));
            } else {
                for (int32_t g = 1; g <= more; ++g)
                    store16(tc + 16 * g, load16(sc + 16 * g));
            }
        };
        int32_t runStart = 0;
        for (int32_t v = 0; v < lanes; v += 8) {
            const __m128i here = _mm_loadu_si128((const __m128i*)(line + v));
            const __m128i before = _mm_loadu_si128((const __m128i*)(line + v - 1));
            uint32_t changes =
                ~(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi16(here, before)) & 0x5555u;
            if (v == 0)
                changes &= ~1u;
            if (groups - v < 8)
                changes &= (1u << 2 * (groups - v)) - 1;
            while (changes != 0) {
                const int32_t g = v + __builtin_ctz(changes) / 2;
                run(runStart, g);
                runStart = g;
                changes &= changes - 1;
            }
        }
        run(runStart, groups);
        put(k);
        // The next line: rest += count, and where it reaches lines, one more source line.
        for (int32_t v = 0; v < lanes; v += 8) {
            __m128i r = _mm_add_epi16(_mm_loadu_si128((const __m128i*)(rest + v)),
                                      _mm_loadu_si128((const __m128i*)(count + v)));
            const __m128i over =
                _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(r, lastRest), _mm_setzero_si128()),
                              _mm_set1_epi16(-1));
            r = _mm_sub_epi16(r, _mm_and_si128(over, lineCount));
            _mm_storeu_si128((__m128i*)(rest + v), r);
            __m128i* l = (__m128i*)(line + v);
            _mm_storeu_si128(l, _mm_sub_epi16(_mm_loadu_si128(l), over));
        }
    }
}

}  // namespace

PCUBE_ENTRY int32_t pcubeFastTurn(int32_t vertical, const ImageView* first, const ImageView* second,
                                  ImageView* scratch, ImageView* out, const ImageRegion* region,
                                  int32_t edge, int32_t strength)
{
    if (!fastApplies(first, second, out, region, strength))
        return 0;
    const int32_t width = out->width;
    Carve sizes[3] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
    columnFacesLines(&sizes[0], width);
    rowLines(&sizes[1], width);
    columnLines(&sizes[2], width);
    size_t bytes = sizes[0].used;
    for (const Carve& c : sizes)
        bytes = c.used > bytes ? c.used : bytes;
    alignas(64) uint8_t local[kStackBytes];
    uint8_t* block = bytes <= kStackBytes ? local : (uint8_t*)malloc(bytes);
    if (block == nullptr)
        return 0;
    Carve c = {block, 0};
    if (vertical) {
        facesAlongLines(first, second, out, region, edge);
        if (strength != 0) {
            // Each line's snapshot is taken just before that line is widened.
            RowLines b = rowLines(&c, width);
            perspectiveRows(scratch, out, region, edge, strength, &b);
        }
    } else if (strength == 0) {
        const ColumnFacesLines b = columnFacesLines(&c, width);
        facesAlongColumns(first, second, out, region, edge, &b);
    } else {
        // The faces go straight into the scratch picture: they are the snapshot, and
        // the perspective pass then writes every region pixel of out.
        const ColumnFacesLines faces = columnFacesLines(&c, width);
        facesAlongColumns(first, second, scratch, region, edge, &faces);
        c.used = 0;
        const ColumnLines columns = columnLines(&c, width);
        perspectiveColumns(scratch, out, region, edge, strength, &columns);
    }
    if (block != local)
        free(block);
    return 1;
}

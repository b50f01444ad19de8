// gridgen: draws the matte pattern grids (285 x 228 levels each), one for every
// entry of plugins/wipes/wipes.def, and writes into the folder named on the command
// line, for each: a PGM picture of the grid and the same grid as a 16-bit PNG
// (which is installed for users to start their own mattes from), the data unit that carries it (a zlib
// stream with its CompressedPattern, flyStream.cpp, for the compressed patterns; a
// plain constant array, rasterGrid.cpp, for the others) and the binding unit
// (flyBinding.cpp) that hands it to the pattern code of its plug-in (see
// matte/pattern.h). What a pattern looks like is its recipe below; how it is stored
// and run comes from its entry in wipes.def.
//
// Every grid is drawn the same way: a smooth field of the pattern's shape, then
// its levels handed out by rank from a histogram that has exactly the pattern's
// range, number of distinct levels and mean, with the telling levels (four corners
// and the middle) pinned. Swap1 and Swap2 are built row by row instead. Each grid
// is checked against its figures before anything is written; a miss fails the
// build, and so does an entry of wipes.def without a recipe. Everything is
// deterministic: no clock, no seed from outside.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "matte/greyPng.h"
#include "matte/pattern.h"

namespace {

const int W = 285;
const int H = 228;
const int N = W * H;
const double PI = 3.14159265358979323846;

// The published figures of a grid.
struct Figures {
    const char* name;
    int level;  // compression level of a compressed grid: 9 gives the header 78 DA, 6 78 9C
    uint8_t header[2];
    int lo, hi;
    int distinct;
    double mean;
    int telling[5];  // top-left, top-right, bottom-left, bottom-right, (142, 114)
};

// The wipes, as wipes.def declares them.
struct Wipe {
    const char* name;
    int variant;  // MATTE_PLAIN, MATTE_DECODED or MATTE_PREFILLED
};

#define WIPE(name, variant, ...) {#name, MATTE_##variant},
const Wipe WIPES[] = {
#include "plugins/wipes/wipes.def"
};
#undef WIPE

const int TELLING_X[5] = {0, W - 1, 0, W - 1, 142};
const int TELLING_Y[5] = {0, 0, H - 1, H - 1, 114};

typedef std::vector<double> Field;
typedef std::vector<uint8_t> Grid;

// ---- smooth noise, deterministic -------------------------------------------------

uint32_t hash2(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = (uint32_t)x * 0x8da6b343u ^ (uint32_t)y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

double lattice(int32_t x, int32_t y, uint32_t seed) { return hash2(x, y, seed) / 4294967295.0; }

double smooth(double t) { return t * t * (3 - 2 * t); }

double valueNoise(double x, double y, uint32_t seed)
{
    int32_t ix = (int32_t)floor(x), iy = (int32_t)floor(y);
    double fx = smooth(x - ix), fy = smooth(y - iy);
    double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// A few octaves of value noise, roughly 0..1.
double texture(double x, double y, double scale, uint32_t seed)
{
    double sum = 0, weight = 0, amplitude = 1;
    for (int octave = 0; octave < 4; octave++) {
        sum += amplitude * valueNoise(x / scale, y / scale, seed + octave);
        weight += amplitude;
        amplitude *= 0.5;
        scale *= 0.5;
    }
    return sum / weight;
}

// ---- fields of the five rank-mapped patterns -------------------------------------

// Diagonal bands from lower left to upper right: the level depends on u (0 at the
// top-left corner, 1 on the other diagonal, 2 at the bottom-right corner) and ramps
// across each band, rising in some, falling in others.
Field flyField()
{
    struct Band {
        double u0, u1, a, b;
    };
    const Band bands[] = {
        {0.00, 0.24, 0.985, 0.55}, {0.24, 0.47, 0.08, 0.72}, {0.47, 0.66, 0.88, 0.30},
        {0.66, 1.01, 0.18, 0.995}, {1.01, 1.28, 0.62, 0.06}, {1.28, 1.54, 0.34, 0.92},
        {1.54, 1.79, 0.74, 0.22},  {1.79, 2.01, 0.46, 0.0},
    };
    Field f(N);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            double u = x / 284.0 + y / 227.0;
            double along = x / 284.0 - y / 227.0;
            double level = 0;
            for (const Band& band : bands)
                if (u >= band.u0 && u < band.u1) {
                    double t = (u - band.u0) / (band.u1 - band.u0);
                    level = band.a + (band.b - band.a) * t;
                }
            // Nearly constant along the band: a slight drift orders equal levels.
            f[y * W + x] = level + 0.01 * along;
        }
    return f;
}

// Two arms winding about the middle of the grid.
Field swirl2Field()
{
    Field f(N);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            double dx = x - 142.0, dy = y - 113.5;
            double r = sqrt(dx * dx + dy * dy) / 142.0;
            double theta = atan2(dy, dx);
            f[y * W + x] = 0.5 + 0.5 * cos(2 * theta - 2 * PI * 1.4 * r);
        }
    return f;
}

// A screen of circular dots, 15 x 12 cells of 19 pixels, their levels following a
// diagonal gradient from the top left to the bottom right.
Field rasterField()
{
    Field f(N);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            double cx = (x % 19) - 9.0, cy = (y % 19) - 9.0;
            double d = sqrt(cx * cx + cy * cy) / (9.0 * sqrt(2.0));
            double g = (x / 284.0 + y / 227.0) / 2;
            f[y * W + x] = tanh(3.2 * (g - 0.5) + 1.2 * (d - 0.5));
        }
    return f;
}

// Streaks along the angle about the middle, textured: a sum of angular waves (swirl
// turns the angle with the radius) plus value noise, so mostly mid-grey.
Field streakField(double swirl, uint32_t seed)
{
    const int harmonics[] = {5, 9, 14, 22, 31, 43, 57, 76};
    double phase[8];
    for (int j = 0; j < 8; j++)
        phase[j] = 2 * PI * lattice(j, 7, seed);
    Field f(N);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            double dx = x - 142.0, dy = y - 113.5;
            double r = sqrt(dx * dx + dy * dy) / 142.0;
            double theta = atan2(dy, dx) + swirl * r;
            double s = 0;
            for (int j = 0; j < 8; j++)
                s += cos(harmonics[j] * theta + phase[j]) / sqrt((double)(j + 1));
            f[y * W + x] = s + 1.6 * (texture(x, y, 24.0, seed + 11) - 0.5);
        }
    return f;
}

// ---- rank mapping to exact figures ------------------------------------------------

int tellingIndex(int t) { return TELLING_Y[t] * W + TELLING_X[t]; }

// Levels by rank of the field: the histogram is the field's own (after a power
// curve that brings the mean close), corrected to have exactly the levels of
// lo..hi but the missing ones, at least one pixel each, and exactly the mean; the
// telling pixels take their levels and the rest go out in rank order.
Grid rankMapOnce(const Field& field, const Figures& fig, const std::vector<int>& missing, Field& v)
{
    double vmin = *std::min_element(field.begin(), field.end());
    double vmax = *std::max_element(field.begin(), field.end());
    v.assign(N, 0);
    for (int i = 0; i < N; i++)
        v[i] = (field[i] - vmin) / (vmax - vmin);

    bool inSet[256] = {};
    for (int level = fig.lo; level <= fig.hi; level++)
        inSet[level] = true;
    for (int m : missing)
        inSet[m] = false;

    int pinned[256] = {};
    for (int t = 0; t < 5; t++)
        pinned[fig.telling[t]]++;

    // The power curve whose mean comes closest.
    double span = fig.hi - fig.lo;
    double lowExp = -4, highExp = 4;
    for (int step = 0; step < 60; step++) {
        double e = (lowExp + highExp) / 2, sum = 0;
        for (int i = 0; i < N; i++)
            sum += fig.lo + span * pow(v[i], exp(e));
        if (sum / N > fig.mean)
            lowExp = e;
        else
            highExp = e;
    }
    double gamma = exp((lowExp + highExp) / 2);

    long count[256] = {};
    for (int i = 0; i < N; i++)
        count[lround(fig.lo + span * pow(v[i], gamma))]++;

    // Missing levels give their pixels to the next level present.
    for (int m : missing) {
        int to = m + 1;
        while (to <= fig.hi && !inSet[to])
            to++;
        if (to > fig.hi)
            for (to = m - 1; !inSet[to]; to--) {
            }
        count[to] += count[m];
        count[m] = 0;
    }
    auto need = [&](int level) { return inSet[level] ? 1 + pinned[level] : 0; };
    // Every level present: borrow from the nearest level with pixels to spare.
    for (int level = fig.lo; level <= fig.hi; level++) {
        while (inSet[level] && count[level] < need(level)) {
            for (int d = 1; d < 256; d++) {
                int a = level - d, b = level + d;
                if (a >= fig.lo && count[a] > need(a)) {
                    count[a]--;
                    count[level]++;
                    break;
                }
                if (b <= fig.hi && count[b] > need(b)) {
                    count[b]--;
                    count[level]++;
                    break;
                }
            }
        }
    }
    // Exactly the mean (to the nearest unit of the sum): shift rank boundaries by
    // one pixel at a time, round the levels, so the shape stays.
    std::vector<int> levels;
    for (int level = 0; level < 256; level++)
        if (inSet[level])
            levels.push_back(level);
    long target = lround(fig.mean * N), sum = 0;
    for (int level = 0; level < 256; level++)
        sum += count[level] * level;
    for (int round = 0; round < 100000 && sum != target; round++) {
        bool moved = false;
        for (size_t j = 0; j + 1 < levels.size() && sum != target; j++) {
            int a = levels[j], b = levels[j + 1];
            if (sum < target && b - a <= target - sum && count[a] > need(a)) {
                count[a]--;
                count[b]++;
                sum += b - a;
                moved = true;
            } else if (sum > target && b - a <= sum - target && count[b] > need(b)) {
                count[b]--;
                count[a]++;
                sum -= b - a;
                moved = true;
            }
        }
        if (!moved)
            break;
    }

    std::vector<bool> isPinned(N, false);
    for (int t = 0; t < 5; t++)
        isPinned[tellingIndex(t)] = true;
    std::vector<int> order;
    for (int i = 0; i < N; i++)
        if (!isPinned[i])
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return v[a] < v[b]; });

    Grid grid(N);
    size_t next = 0;
    for (int level = 0; level < 256; level++)
        for (long c = count[level] - pinned[level]; c > 0; c--)
            grid[order[next++]] = (uint8_t)level;
    for (int t = 0; t < 5; t++)
        grid[tellingIndex(t)] = (uint8_t)fig.telling[t];
    return grid;
}

// The same with the field bent near each telling pixel, so that its neighbours
// take levels close to its own instead of leaving it a lone dot: the field around
// it is shifted, fading out over a few pixels, by what the pinned level's field
// value differs from the pixel's.
Grid rankMap(const Field& field, const Figures& fig, const std::vector<int>& missing)
{
    Field v;
    Grid first = rankMapOnce(field, fig, missing, v);
    double vmin = *std::min_element(field.begin(), field.end());
    double vmax = *std::max_element(field.begin(), field.end());
    Field bent = field;
    const double sigma = 3.0;
    for (int t = 0; t < 5; t++) {
        std::vector<double> atLevel;
        for (int i = 0; i < N; i++)
            if (first[i] == fig.telling[t])
                atLevel.push_back(v[i]);
        std::sort(atLevel.begin(), atLevel.end());
        double shift = (atLevel[atLevel.size() / 2] - v[tellingIndex(t)]) * (vmax - vmin);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                double dx = x - TELLING_X[t], dy = y - TELLING_Y[t];
                double d2 = dx * dx + dy * dy;
                if (d2 < 16 * sigma * sigma)
                    bent[y * W + x] += shift * exp(-d2 / (2 * sigma * sigma));
            }
    }
    return rankMapOnce(bent, fig, missing, v);
}

// ---- Swap1 and Swap2, row by row --------------------------------------------------

// Two rows only: a rising row 1..255 close to the straight line 1 + 254 x / 284
// with 232 distinct levels (23 levels skipped, 53 repeated, both spread evenly),
// bowed a little upwards for the mean; odd rows are that row mirrored.
Grid swap1Grid(const Figures& fig)
{
    const int D = 232;
    for (int bowValues = 0; bowValues <= 40; bowValues++)
        for (int bowRepeats = 0; bowRepeats <= 40; bowRepeats++) {
            double bv = bowValues * 0.05, bj = bowRepeats * 0.05;
            int values[D];
            bool ok = true;
            for (int j = 0; j < D; j++) {
                values[j] = (int)lround(1 + 254.0 * j / (D - 1) + bv * sin(PI * j / (D - 1)));
                if (j > 0 && values[j] <= values[j - 1])
                    ok = false;
            }
            int row[W];
            for (int x = 0; x < W && ok; x++) {
                int j = (int)lround((D - 1) * x / 284.0 + bj * sin(PI * x / 284.0));
                j = std::min(std::max(j, 0), D - 1);
                row[x] = values[j];
                if (x > 0 && row[x] < row[x - 1])
                    ok = false;
                if (fabs(row[x] - (1 + 254.0 * x / 284)) > 2.2)
                    ok = false;
            }
            if (!ok || row[0] != 1 || row[W - 1] != 255 || row[142] != fig.telling[4])
                continue;
            bool seen[256] = {};
            int distinct = 0;
            long sum = 0;
            for (int x = 0; x < W; x++) {
                distinct += !seen[row[x]];
                seen[row[x]] = true;
                sum += row[x];
            }
            if (distinct != D || fabs((double)sum / W - fig.mean) > 0.1)
                continue;
            Grid grid(N);
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                    grid[y * W + x] = (uint8_t)(y % 2 == 0 ? row[x] : row[284 - x]);
            return grid;
        }
    fprintf(stderr, "gridgen: no rising row meets the swap1 figures\n");
    exit(1);
}

// 26 row shapes, each a straight ramp through level 128 or 129 at column 142: the
// full rising and falling ramps (3 to 255, 254 to 2) and twelve shallower rising and
// twelve shallower falling ones down to the nearly flat 124..133. One period of
// 114 rows: the full rising row, the rising rows flattening, the falling rows
// steepening, the full falling row; then the period again. Three levels no row
// uses (stepped over by one level, so every ramp stays within 2 of straight).
Grid swap2Grid()
{
    const int missing[3] = {5, 250, 252};
    auto ramp = [&](int first, int last, uint8_t* row) {
        for (int x = 0; x < W; x++) {
            int level = (int)lround(first + (last - first) * x / 284.0);
            for (int m : missing)
                if (level == m)
                    level += last > first ? 1 : -1;
            row[x] = (uint8_t)level;
        }
    };
    uint8_t shapes[26][W];
    ramp(3, 255, shapes[0]);
    // Ends 124 - A and 133 + A (+ 1 on every other shape, for the mean): the
    // middle, half their sum, stays 128.5 or 129 and rounds to 129.
    for (int k = 0; k < 12; k++) {
        int a = (int)lround(121 * (11 - k) / 12.0 * 0.9), e = k % 2 == 0;  // rising rows flatten
        ramp(124 - a, 133 + a + e, shapes[1 + k]);
    }
    for (int k = 0; k < 12; k++) {
        int a = (int)lround(121 * k / 12.0 * 0.9), e = k % 2 == 1;  // falling rows steepen
        ramp(133 + a + e, 124 - a, shapes[13 + k]);
    }
    ramp(254, 2, shapes[25]);

    Grid grid(N);
    for (int y = 0; y < H; y++) {
        int r = y % 114, shape;
        if (r == 0)
            shape = 0;
        else if (r == 113)
            shape = 25;
        else
            shape = 1 + (r - 1) * 24 / 112;
        memcpy(&grid[y * W], shapes[shape], W);
    }
    return grid;
}

// ---- checks ----------------------------------------------------------------------

bool check(bool ok, const char* name, const char* what)
{
    if (!ok)
        fprintf(stderr, "gridgen: %s misses its figures: %s\n", name, what);
    return ok;
}

bool checkFigures(const Grid& grid, const Figures& fig)
{
    bool seen[256] = {};
    int lo = 255, hi = 0, distinct = 0;
    long sum = 0;
    for (uint8_t level : grid) {
        lo = std::min(lo, (int)level);
        hi = std::max(hi, (int)level);
        distinct += !seen[level];
        seen[level] = true;
        sum += level;
    }
    double mean = (double)sum / N;
    bool ok = check(lo == fig.lo && hi == fig.hi, fig.name, "level range");
    ok &= check(distinct == fig.distinct, fig.name, "distinct levels");
    ok &= check(fabs(mean - fig.mean) <= 0.5, fig.name, "mean");
    for (int t = 0; t < 5; t++)
        ok &= check(grid[tellingIndex(t)] == fig.telling[t], fig.name, "telling values");
    printf("gridgen: %-6s levels %d..%d, %d distinct, mean %.2f\n", fig.name, lo, hi, distinct,
           mean);
    return ok;
}

bool checkSwap1(const Grid& g)
{
    bool ok = g[0] < g[284];
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int level = g[y * W + x];
            if (y % 2 == 0)
                ok &= level == g[x] && fabs(level - (1 + 254.0 * x / 284)) <= 2.3;
            else
                ok &= level == g[284 - x];
        }
    return check(ok, "swap1", "two mirrored rows, rising first");
}

bool checkSwap2(const Grid& g)
{
    bool ok = true;
    for (int y = 0; y + 114 < H; y++)
        ok &= memcmp(&g[y * W], &g[(y + 114) * W], W) == 0;
    int distinctRows = 0;
    for (int y = 0; y < H; y++) {
        bool seenBefore = false;
        for (int z = 0; z < y && !seenBefore; z++)
            seenBefore = memcmp(&g[y * W], &g[z * W], W) == 0;
        distinctRows += !seenBefore;
        int first = g[y * W], last = g[y * W + 284], middle = g[y * W + 142];
        ok &= middle == 128 || middle == 129;
        for (int x = 0; x < W; x++)
            ok &= fabs(g[y * W + x] - (first + (last - first) * x / 284.0)) <= 2.0;
    }
    return check(ok && distinctRows == 26, "swap2", "26 straight rows repeating every 114");
}

// ---- output ----------------------------------------------------------------------

bool writeFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

bool writePgm(const std::string& dir, const Figures& fig, const Grid& grid)
{
    std::string bytes = "P5\n285 228\n255\n";
    bytes.append((const char*)grid.data(), grid.size());
    return writeFile(dir + "/" + fig.name + ".pgm", bytes.data(), bytes.size());
}

// The grid at 16 bits (each level times 257, so it reads back as the same 8-bit
// levels), for users to open in an image editor and make their own from.
bool writePng(const std::string& dir, const Figures& fig, const Grid& grid)
{
    std::vector<uint16_t> levels(grid.begin(), grid.end());
    for (uint16_t& level : levels)
        level = (uint16_t)(level * 257);
    std::vector<uint8_t> png;
    return greyPngEncode16(levels.data(), MATTE_GRID_WIDTH, MATTE_GRID_HEIGHT, &png) &&
           writeFile(dir + "/" + fig.name + ".png", png.data(), png.size());
}

std::string byteArray(const uint8_t* data, size_t size)
{
    std::string text;
    char number[8];
    for (size_t i = 0; i < size; i++) {
        snprintf(number, sizeof number, "%u,", data[i]);
        text += (i % 20 == 0 ? "\n    " : " ");
        text += number;
    }
    return text + "\n";
}

bool writeCompressed(const std::string& dir, const Figures& fig, const Grid& grid)
{
    uLongf length = compressBound(N);
    std::vector<uint8_t> stream(length);
    if (compress2(stream.data(), &length, grid.data(), N, fig.level) != Z_OK)
        return check(false, fig.name, "compression failed");
    stream.resize(length);
    bool ok = check(stream[0] == fig.header[0] && stream[1] == fig.header[1], fig.name,
                    "zlib header bytes");
    std::vector<uint8_t> decoded(N + 1);
    uLongf decodedLength = N + 1;
    ok &= check(uncompress(decoded.data(), &decodedLength, stream.data(), length) == Z_OK &&
                    decodedLength == (uLongf)N && memcmp(decoded.data(), grid.data(), N) == 0,
                fig.name, "stream does not decode to the grid");
    std::string name = fig.name;
    std::string text = "// Generated by tools/gridgen: the " + name +
                       " matte grid as a zlib stream. Do not edit.\n"
                       "#include \"matte/pattern.h\"\n\n"
                       "extern const uint8_t " +
                       name + "Stream[" + std::to_string(length) +
                       "];\n"
                       "extern const CompressedPattern " +
                       name +
                       "Pattern;\n\n"
                       "const uint8_t " +
                       name + "Stream[" + std::to_string(length) + "] = {" +
                       byteArray(stream.data(), length) +
                       "};\n\n"
                       "const CompressedPattern " +
                       name + "Pattern = {" + std::to_string(N) + "u, " + std::to_string(length) +
                       "u, " + name + "Stream};\n";
    printf("gridgen: %-6s stream %lu bytes, header %02X %02X\n", fig.name, (unsigned long)length,
           stream[0], stream[1]);
    return ok && writeFile(dir + "/" + name + "Stream.cpp", text.data(), text.size());
}

bool writePlain(const std::string& dir, const Figures& fig, const Grid& grid)
{
    std::string name = fig.name;
    std::string text = "// Generated by tools/gridgen: the " + name +
                       " matte grid. Do not edit.\n"
                       "#include \"matte/pattern.h\"\n\n"
                       "extern const uint8_t " +
                       name +
                       "Grid[MATTE_GRID_SIZE];\n\n"
                       "const uint8_t " +
                       name + "Grid[MATTE_GRID_SIZE] = {" + byteArray(grid.data(), N) + "};\n";
    return writeFile(dir + "/" + name + "Grid.cpp", text.data(), text.size());
}

// The binding unit: the grid of this name is the plug-in's pattern, run as the
// entry's variant.
bool writeBinding(const std::string& dir, const Wipe& wipe)
{
    static const char* const variants[] = {"MATTE_PLAIN", "MATTE_DECODED", "MATTE_PREFILLED"};
    std::string name = wipe.name;
    std::string text = "// Generated by tools/gridgen: binds the " + name +
                       " grid to the pattern code of its plug-in. Do not edit.\n"
                       "#include \"matte/pattern.h\"\n\n";
    if (wipe.variant == MATTE_PLAIN)
        text += "extern const uint8_t " + name + "Grid[MATTE_GRID_SIZE];\n" +
                "const uint8_t* const patternPlainGrid = " + name + "Grid;\n";
    else
        text += "extern const CompressedPattern " + name + "Pattern;\n" +
                "const CompressedPattern* const patternStream = &" + name + "Pattern;\n";
    text += std::string("const int32_t patternVariant = ") + variants[wipe.variant] + ";\n";
    return writeFile(dir + "/" + name + "Binding.cpp", text.data(), text.size());
}

double quadrantMean(const Grid& g, int qx, int qy)
{
    long sum = 0, n = 0;
    for (int y = qy * 114; y < qy * 114 + 114; y++)
        for (int x = qx * 142; x < qx * 142 + 142; x++, n++)
            sum += g[y * W + x];
    return (double)sum / n;
}

// ---- recipes ---------------------------------------------------------------------

Grid drawFly(const Figures& fig) { return rankMap(flyField(), fig, {1, 254}); }
Grid drawSwap1(const Figures& fig) { return swap1Grid(fig); }
Grid drawSwap2(const Figures&) { return swap2Grid(); }
Grid drawSwirl2(const Figures& fig) { return rankMap(swirl2Field(), fig, {}); }
Grid drawRaster(const Figures& fig) { return rankMap(rasterField(), fig, {}); }
Grid drawPolar(const Figures& fig) { return rankMap(streakField(0.0, 101), fig, {}); }
Grid drawSwirl1(const Figures& fig) { return rankMap(streakField(3.0, 202), fig, {}); }

bool reportRaster(const Grid& grid)
{
    printf("gridgen: raster quadrant means %.1f (top left), %.1f (bottom right)\n",
           quadrantMean(grid, 0, 0), quadrantMean(grid, 1, 1));
    return true;
}

// A pattern: its figures, how to draw it, and what to check beyond the figures.
struct Recipe {
    Figures figures;
    Grid (*draw)(const Figures& fig);
    bool (*check)(const Grid& grid);  // or null
};

const Recipe RECIPES[] = {
    {{"fly", 9, {0x78, 0xDA}, 0, 255, 254, 127.6, {251, 251, 251, 4, 253}}, drawFly, nullptr},
    {{"swap1", 9, {0x78, 0xDA}, 1, 255, 232, 128.8, {1, 255, 255, 1, 129}}, drawSwap1, checkSwap1},
    {{"swap2", 6, {0x78, 0x9C}, 2, 255, 251, 128.8, {3, 255, 254, 2, 129}}, drawSwap2, checkSwap2},
    {{"swirl2", 9, {0x78, 0xDA}, 0, 237, 238, 117.7, {35, 2, 83, 107, 145}}, drawSwirl2, nullptr},
    {{"raster", 0, {0, 0}, 0, 255, 256, 125.6, {85, 168, 127, 102, 6}}, drawRaster, reportRaster},
    {{"polar", 0, {0, 0}, 3, 255, 253, 119.0, {25, 127, 177, 113, 89}}, drawPolar, nullptr},
    {{"swirl1", 0, {0, 0}, 1, 251, 251, 122.7, {101, 100, 102, 113, 212}}, drawSwirl1, nullptr},
};

const Recipe* recipeOf(const char* name)
{
    for (const Recipe& recipe : RECIPES)
        if (strcmp(recipe.figures.name, name) == 0)
            return &recipe;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: gridgen OUTPUT-FOLDER\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = true;
    for (const Wipe& wipe : WIPES) {
        const Recipe* recipe = recipeOf(wipe.name);
        if (recipe == nullptr) {
            fprintf(stderr, "gridgen: no recipe for the pattern %s of plugins/wipes/wipes.def\n",
                    wipe.name);
            ok = false;
            continue;
        }
        const Figures& fig = recipe->figures;
        Grid grid = recipe->draw(fig);
        bool gridOk = checkFigures(grid, fig);
        if (recipe->check != nullptr)
            gridOk &= recipe->check(grid);
        if (gridOk) {
            gridOk &= check(writePgm(dir, fig, grid), fig.name, "cannot write the picture");
            gridOk &= check(writePng(dir, fig, grid), fig.name, "cannot write the 16-bit PNG");
            gridOk &= wipe.variant == MATTE_PLAIN ? writePlain(dir, fig, grid)
                                                  : writeCompressed(dir, fig, grid);
            gridOk &= check(writeBinding(dir, wipe), fig.name, "cannot write the binding");
        }
        ok &= gridOk;
    }
    return ok ? 0 : 1;
}

// Matte patterns: the 285 x 228 grids of levels that drive the matte wipes.
//
// How the pieces link. Every matte wipe plug-in links the engine (matte/alpha.cpp),
// one pattern code unit and its pattern's two generated units. The code is
// compressedPattern.cpp for the grids stored as zlib streams and plainPattern.cpp
// for the grids stored plain; it defines patternGrid, patternDecode and
// patternRelease once, so one engine plus one pattern has no duplicate symbols.
//
// The generated units are written at build time by tools/gridgen for every entry
// of plugins/wipes/wipes.def: the data unit with the grid under names of its own
// (flyStream with flyPattern, rasterGrid, ...), and the binding unit
// (<name>Binding.cpp) that names that grid to the code (patternStream or
// patternPlainGrid) and gives the engine variant (patternVariant). A test can
// therefore link all the grids without any pattern code, bind a grid of its own
// to the code, and test the engine through alphaWipeGrid with any grid.
#pragma once
#include <stdint.h>

enum {
    MATTE_GRID_WIDTH = 285,
    MATTE_GRID_HEIGHT = 228,
    MATTE_GRID_SIZE = 285 * 228,  // 64980 bytes, row by row
};

// Engine variants. Plain and decoded render alike (the grid only comes from
// elsewhere); pre-filled leaves pixels at or above the band unwritten, because
// the render flow has already copied input 0 into out.
enum {
    MATTE_PLAIN = 0,
    MATTE_DECODED = 1,
    MATTE_PREFILLED = 2,
};

// A grid stored as a zlib stream (two header bytes, deflate data, Adler-32).
struct CompressedPattern {
    uint32_t decodedSize;   // 64980
    uint32_t streamLength;  // bytes of stream
    const uint8_t* stream;
};

// What a matte wipe keeps between fields, in a record that the pattern code and
// the engine (matte/alpha.h) are given: the pattern's grid once decoded, and the
// field matte built for the last field size. A zero-initialised context is empty.
// An operator object keeps one static context; a frei0r instance has its own.
struct MatteContext {
    uint8_t* decoded;  // compressed patterns: the decoded grid, or null
    uint8_t* matte;    // the field matte, width x height levels, or null
    int32_t width;     // the size the matte was built for; 0 x 0 when empty
    int32_t height;
};

// Defined by the pattern code.
// The grid the engine reads: the plain grid, or the context's decoded one (null
// while none is decoded, and the engine then fails the field).
const uint8_t* patternGrid(const MatteContext* context);
// The open message. A compressed pattern allocates a buffer of the decoded size
// and, when that succeeds, frees the context's grid (if any) and decodes the
// stream into the buffer. Only a decode that succeeds and yields the whole grid
// makes the buffer the context's grid; otherwise the buffer is freed and the
// context has no grid, so the renders fail until the next open. When the
// allocation fails the grid stays as it was. Returns the context's grid (possibly
// null). A plain pattern has nothing to do and returns its grid.
const uint8_t* patternDecode(MatteContext* context);
// The close message: frees the context's decoded grid, if any (nothing for a plain
// grid).
void patternRelease(MatteContext* context);

// Defined by the binding unit of the plug-in's pattern.
extern const int32_t patternVariant;
extern const CompressedPattern* const patternStream;  // compressed patterns
extern const uint8_t* const patternPlainGrid;         // plain patterns

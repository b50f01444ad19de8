// Matte patterns: the 285 x 228 grids of levels that drive the matte wipes.
//
// How the pieces link. Every matte wipe plug-in links the engine (matte/alpha.cpp)
// and exactly one pattern unit (fly, swap1, swap2, swirl2, raster, polar, swirl1).
// The engine's alphaWipe asks the linked pattern unit for its grid with
// patternGrid() and reads its variant from patternVariant; each pattern unit
// defines these two once, so one engine plus one pattern unit has no duplicate
// symbols. The compressed units (fly, swap1, swap2, swirl2) also define
// patternDecode and patternRelease and keep the decoded grid in a module static.
//
// The grid data live apart from that code, in generated data-only units with
// names of their own (flyStream with flyPattern, ..., rasterGrid, polarGrid,
// swirl1Grid), written at build time by tools/gridgen. A test can therefore link
// all seven grids without any pattern code, and test the engine through
// alphaWipeGrid with any grid.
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

// Defined by each pattern unit.
// The grid the engine reads: the plain grid, or the decoded one (null while none
// is decoded, and the engine then fails the field).
const uint8_t* patternGrid(void);
extern const int32_t patternVariant;

// Defined by the compressed pattern units only. patternDecode allocates a buffer
// of the decoded size and, when that succeeds, makes it the current pattern and
// uncompresses the stream into it; it returns the current pattern (unchanged,
// possibly null, when the allocation failed). patternRelease frees the current
// pattern, if any.
uint8_t* patternDecode(void);
void patternRelease(void);

// The stored grids (generated data units).
extern const uint8_t flyStream[];
extern const uint8_t swap1Stream[];
extern const uint8_t swap2Stream[];
extern const uint8_t swirl2Stream[];
extern const CompressedPattern flyPattern;
extern const CompressedPattern swap1Pattern;
extern const CompressedPattern swap2Pattern;
extern const CompressedPattern swirl2Pattern;
extern const uint8_t rasterGrid[MATTE_GRID_SIZE];
extern const uint8_t polarGrid[MATTE_GRID_SIZE];
extern const uint8_t swirl1Grid[MATTE_GRID_SIZE];

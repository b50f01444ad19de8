// Writing grey pictures as 16-bit PNG: the built-in grids are installed in this
// form for users to start their own from, and tests make 16-bit pictures with it.
#pragma once
#include <stdint.h>

#include <vector>

// Appends to png a PNG file of width x height 16-bit grey levels, row by row.
// False when zlib fails (nothing is appended then).
bool greyPngEncode16(const uint16_t* levels, int32_t width, int32_t height,
                     std::vector<uint8_t>* png);

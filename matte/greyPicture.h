// Grey pictures that a user gives as the grid of a matte wipe: PGM (binary P5 or
// plain P2, any maximum value up to 65535) and PNG (grey, grey with alpha, or
// colour whose pixels are all grey; any bit depth).
//
// Failure rule: a reader returns false with a message that names the picture and
// says what is wrong with it ("matte.png: has colour: ...", "matte.png:
// truncated: cut short after 12 of 300 rows"); the picture is then left empty.
// Nothing is printed.
//
// Levels: 0 switches first, the maximum last. A picture of 8 bits or less per
// level (PGM maximum up to 255, PNG up to 8 bits) has depth 8 and levels 0..255;
// deeper pictures have depth 16 and levels 0..65535. Maximum values other than 255
// and 65535 are scaled to them, rounded to nearest. A 16-bit picture whose levels
// are all multiples of 257 holds 8-bit levels exactly and is read as depth 8, so
// an 8-bit grid saved at 16 bits renders exactly as the 8-bit one.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

enum : int32_t {
    GREY_PICTURE_MAX_SIDE = 16384,      // pixels, either way
    GREY_PICTURE_MAX_PIXELS = 1 << 25,  // in all: 33554432, an 8K picture and more
};

struct GreyPicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;             // 8 or 16
    std::vector<uint16_t> levels;  // width x height, row by row
};

// Reads the picture file at path; messages name it by its path. Only a regular
// file is read: a named pipe, a device or a folder is refused before anything is
// read (nothing waits on a pipe), and so is a file larger than a picture can be.
// Safe to call from several threads at once: each call decodes on its own.
bool greyPictureRead(const char* path, GreyPicture* picture, std::string* error);
// Reads a picture from an open stream (a pipe, say); messages call it name. A PNG
// is decoded as it is read, row by row; a PGM is read to its end first.
bool greyPictureReadStream(FILE* f, const char* name, GreyPicture* picture, std::string* error);

// Reads a picture held in memory, told apart by its first bytes.
bool greyPictureDecode(const uint8_t* bytes, size_t size, const char* name, GreyPicture* picture,
                       std::string* error);

// The largest level of the picture's depth: 255 or 65535.
inline uint32_t greyPictureMaximum(const GreyPicture* picture)
{
    return picture->depth == 16 ? 65535u : 255u;
}

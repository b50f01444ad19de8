// Pictures fxhost writes, contact sheets and stills: RGB drawn from yuv8 fields,
// encoded as PNG, JPEG, BMP or TGA as the output's extension names (PNG without
// one).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/y4m/output.h"

// The largest picture made, a side and in all.
const int64_t kMaxPictureSide = 16384, kMaxPicturePixels = 32 << 20;

enum PictureFormat { PICTURE_PNG, PICTURE_JPEG, PICTURE_BMP, PICTURE_TGA };

// The format an output path's extension names: PNG when it has none; false with
// a message for an extension of another kind, naming what the command writes
// ("contact sheets").
bool pictureFormat(const std::string& path, const std::string& what, PictureFormat* format,
                   std::string* error);

struct RgbPicture {
    std::vector<uint8_t> pixels;  // R, G, B a pixel, rows of `width` pixels
    int32_t width = 0, height = 0;
};

// A rectangle of a picture, in pixels.
struct PictureBox {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

// Draws a yuv8 field of fieldWidth x fieldHeight into the box, scaled to it by
// nearest samples, into every `lineStep`th picture line from the box's top: with
// 1 the field fills the box (a field standing for its frame), with 2 the box's
// height counts field lines and the field lands on its own lines of a frame. The
// box lies inside the picture.
void pictureDrawField(RgbPicture* picture, const PictureBox* box, int32_t lineStep,
                      const uint8_t* field, int32_t fieldWidth, int32_t fieldHeight);

// Encodes the picture into an output opened with outputOpen and commits it; on
// any failure the output is abandoned and the result is false with a message.
bool pictureWrite(OutputFile* out, PictureFormat format, const RgbPicture* picture,
                  std::string* error);

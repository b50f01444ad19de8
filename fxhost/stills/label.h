// Captions drawn into pictures: white text in a small bitmap font on a dark
// strip, so that it reads over any picture.
#pragma once
#include <stdint.h>

#include "fxhost/stills/picture.h"

// Tiles at least this wide get their labels at twice the font's size.
const int32_t kLabelLargeTileWidth = 320;

// The size the font is drawn at on a tile of this width: 1 or 2.
int32_t labelScale(int32_t tileWidth);

// The strip a text (printable ASCII) takes at a scale, placed at the origin.
void labelStrip(const char* text, int32_t scale, PictureBox* strip);

// Draws the text's strip at the top left corner of the tile, then the text on it.
// Every pixel drawn lies in the tile and in the picture. Draws nothing and
// returns false when the strip is wider than the tile or taller than a third of
// it.
bool labelDraw(RgbPicture* picture, const PictureBox* tile, const char* text, int32_t scale);

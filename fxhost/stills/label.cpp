#include "fxhost/stills/label.h"

#include <string.h>

#include <vector>

#include <stb/stb_easy_font.h>

namespace {

// In font units: the height of a line from the tops of the capitals to the foot
// of the descenders, and the margin of the strip around the text.
const int32_t kTextHeight = 9, kMargin = 2;
const uint8_t kStrip[3] = {16, 16, 16}, kInk[3] = {255, 255, 255};
// The font's output for one character is at most twelve quads of 64 bytes.
const size_t kBytesPerCharacter = 12 * 64;

struct Quad {
    int32_t x0, y0, x1, y1;  // font units, x1 and y1 outside
};

// The text as the font draws it from the origin: axis-aligned quads.
std::vector<Quad> textQuads(const char* text)
{
    std::vector<char> chars(text, text + strlen(text) + 1);
    for (char& c : chars)
        if (c && (c < 32 || c > 126))
            c = '?';
    std::vector<char> vertices(chars.size() * kBytesPerCharacter);
    const int count =
        stb_easy_font_print(0, 0, chars.data(), nullptr, vertices.data(), (int)vertices.size());
    std::vector<Quad> quads((size_t)count);
    for (int i = 0; i < count; ++i) {
        // Four vertices of 16 bytes, x and y first; corners 0 and 2 are opposite.
        float corner[2][2];
        for (int k = 0; k < 2; ++k)
            memcpy(corner[k], &vertices[(size_t)(i * 4 + 2 * k) * 16], sizeof corner[k]);
        quads[(size_t)i] = {(int32_t)corner[0][0], (int32_t)corner[0][1], (int32_t)corner[1][0],
                            (int32_t)corner[1][1]};
    }
    return quads;
}

// The strip behind the text, at the origin.
void stripOf(const std::vector<Quad>& quads, int32_t scale, PictureBox* strip)
{
    int32_t textWidth = 0;
    for (const Quad& q : quads)
        textWidth = q.x1 > textWidth ? q.x1 : textWidth;
    strip->left = 0;
    strip->top = 0;
    strip->width = scale * (textWidth + 2 * kMargin);
    strip->height = scale * (kTextHeight + 2 * kMargin);
}

// Fills the rectangle, cut to the limit.
void fill(RgbPicture* picture, const PictureBox* limit, int32_t left, int32_t top, int32_t right,
          int32_t bottom, const uint8_t colour[3])
{
    const int32_t x0 = left > limit->left ? left : limit->left;
    const int32_t y0 = top > limit->top ? top : limit->top;
    const int32_t x1 = right < limit->left + limit->width ? right : limit->left + limit->width;
    const int32_t y1 = bottom < limit->top + limit->height ? bottom : limit->top + limit->height;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            memcpy(&picture->pixels[((size_t)y * picture->width + x) * 3], colour, 3);
}

}  // namespace

int32_t labelScale(int32_t tileWidth) { return tileWidth >= kLabelLargeTileWidth ? 2 : 1; }

void labelStrip(const char* text, int32_t scale, PictureBox* strip)
{
    stripOf(textQuads(text), scale, strip);
}

bool labelDraw(RgbPicture* picture, const PictureBox* tile, const char* text, int32_t scale)
{
    const std::vector<Quad> quads = textQuads(text);
    PictureBox strip;
    stripOf(quads, scale, &strip);
    if (strip.width > tile->width || 3 * strip.height > tile->height)
        return false;
    // Drawing stays within both the tile and the picture.
    PictureBox limit = *tile;
    if (limit.left < 0) {
        limit.width += limit.left;
        limit.left = 0;
    }
    if (limit.top < 0) {
        limit.height += limit.top;
        limit.top = 0;
    }
    if (limit.left + limit.width > picture->width)
        limit.width = picture->width - limit.left;
    if (limit.top + limit.height > picture->height)
        limit.height = picture->height - limit.top;
    const int32_t left = tile->left, top = tile->top;
    fill(picture, &limit, left, top, left + strip.width, top + strip.height, kStrip);
    const int32_t textLeft = left + scale * kMargin, textTop = top + scale * kMargin;
    for (const Quad& q : quads)
        fill(picture, &limit, textLeft + scale * q.x0, textTop + scale * q.y0,
             textLeft + scale * q.x1, textTop + scale * q.y1, kInk);
    return true;
}

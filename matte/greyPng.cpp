// A PNG of one IHDR, one IDAT and IEND: grey, 16 bits, not interlaced, each row
// filtered with Sub (the difference to the level on its left), which suits
// grids that change smoothly.
#include "matte/greyPng.h"

#include <zlib.h>

namespace {

void put32(std::vector<uint8_t>* out, uint32_t v)
{
    const uint8_t bytes[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8),
                              (uint8_t)v};
    out->insert(out->end(), bytes, bytes + 4);
}

void chunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data)
{
    put32(out, (uint32_t)data.size());
    const size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    put32(out, (uint32_t)crc32(0, out->data() + typeAt, (uInt)(4 + data.size())));
}

}  // namespace

bool greyPngEncode16(const uint16_t* levels, int32_t width, int32_t height,
                     std::vector<uint8_t>* png)
{
    const size_t rowBytes = 1 + 2 * (size_t)width;
    std::vector<uint8_t> raw(rowBytes * (size_t)height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = raw.data() + rowBytes * (size_t)y;
        const uint16_t* line = levels + (size_t)width * (size_t)y;
        row[0] = 1;  // Sub: each byte minus the byte two to its left
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t left = x > 0 ? line[x - 1] : 0;
            row[1 + 2 * x] = (uint8_t)((line[x] >> 8) - (left >> 8));
            row[2 + 2 * x] = (uint8_t)((line[x] & 0xFF) - (left & 0xFF));
        }
    }
    uLongf packedSize = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), (uLong)raw.size(), 9) != Z_OK)
        return false;
    packed.resize(packedSize);

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->insert(png->end(), signature, signature + 8);
    std::vector<uint8_t> header;
    put32(&header, (uint32_t)width);
    put32(&header, (uint32_t)height);
    const uint8_t rest[5] = {16, 0, 0, 0, 0};  // 16 bits, grey, deflate, adaptive, none
    header.insert(header.end(), rest, rest + 5);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return true;
}

// Picture files for the matte tests of the hosts: binary PGM and PNG (grey of 8
// or 16 bits, or 8-bit RGB), written from levels, and the levels of a built-in
// grid's PGM (build/matte/<name>.pgm) to write again in another form.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <zlib.h>

#include <string>
#include <vector>

// Binary PGM of maximum 255 or 65535 (levels big-endian at 16 bits).
inline bool writeTestPgm(const std::string& path, int32_t width, int32_t height, int32_t depth,
                         const std::vector<uint16_t>& levels)
{
    std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
                        (depth == 16 ? "65535" : "255") + "\n";
    for (uint16_t level : levels) {
        if (depth == 16)
            bytes += (char)(level >> 8);
        bytes += (char)(level & 0xFF);
    }
    FILE* f = fopen(path.c_str(), "wb");
    const bool ok = f != nullptr && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f != nullptr && fclose(f) == 0 && ok;
}

// PNG of grey levels (depth 8 or 16), or with rgb of 8-bit red, green, blue triples
// (levels then holds three values a pixel).
inline bool writeTestPng(const std::string& path, int32_t width, int32_t height, int32_t depth,
                         const std::vector<uint16_t>& levels, bool rgb = false)
{
    const int32_t channels = rgb ? 3 : 1, bytesPer = depth == 16 ? 2 : 1;
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < height; y++) {
        raw.push_back(0);  // no filter
        for (int32_t i = 0; i < width * channels; i++) {
            const uint16_t v = levels[(size_t)y * width * channels + i];
            if (bytesPer == 2)
                raw.push_back((uint8_t)(v >> 8));
            raw.push_back((uint8_t)v);
        }
    }
    uLongf packedSize = compressBound(raw.size());
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), raw.size()) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    auto chunk = [&png](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t n = (uint32_t)data.size();
        const uint8_t length[4] = {(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8),
                                   (uint8_t)n};
        png.append((const char*)length, 4);
        std::string body = std::string(type, 4) + std::string(data.begin(), data.end());
        png += body;
        const uint32_t crc = (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size());
        const uint8_t c[4] = {(uint8_t)(crc >> 24), (uint8_t)(crc >> 16), (uint8_t)(crc >> 8),
                              (uint8_t)crc};
        png.append((const char*)c, 4);
    };
    const uint32_t w = (uint32_t)width, h = (uint32_t)height;
    chunk("IHDR", {(uint8_t)(w >> 24), (uint8_t)(w >> 16), (uint8_t)(w >> 8), (uint8_t)w,
                   (uint8_t)(h >> 24), (uint8_t)(h >> 16), (uint8_t)(h >> 8), (uint8_t)h,
                   (uint8_t)depth, (uint8_t)(rgb ? 2 : 0), 0, 0, 0});
    chunk("IDAT", packed);
    chunk("IEND", {});
    FILE* f = fopen(path.c_str(), "wb");
    const bool ok = f != nullptr && fwrite(png.data(), 1, png.size(), f) == png.size();
    return f != nullptr && fclose(f) == 0 && ok;
}

// The levels of an 8-bit binary PGM as gridgen writes them (P5, maximum 255);
// empty when it cannot be read.
inline std::vector<uint16_t> readTestPgm8(const std::string& path, int32_t* width, int32_t* height)
{
    std::vector<uint16_t> levels;
    FILE* f = fopen(path.c_str(), "rb");
    int maximum = 0;
    if (f == nullptr)
        return levels;
    if (fscanf(f, "P5 %d %d %d", width, height, &maximum) == 3 && maximum == 255 &&
        fgetc(f) != EOF) {
        for (int c; (int32_t)levels.size() < *width * *height && (c = fgetc(f)) != EOF;)
            levels.push_back((uint16_t)c);
    }
    fclose(f);
    if ((int32_t)levels.size() != *width * *height)
        levels.clear();
    return levels;
}

// Reading grey pictures. PGM is read here; PNG by stb_image, from memory, after
// its header has been checked against the size limits.
#include "matte/greyPicture.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
// stb_image takes this limit when its source is compiled below, so the define has to stand before
// the include. It then refuses a PNG with a longer side by itself, already while reading the
// header.
#define STBI_MAX_DIMENSIONS GREY_PICTURE_MAX_SIDE
#include <stb/stb_image.h>

namespace {

// Files larger than this cannot be a picture within the limits: a plain PGM spends
// about six characters on a level.
const size_t kMaxFileBytes = (size_t)GREY_PICTURE_MAX_PIXELS * 6 + 65536;

// Ends a read that went wrong: whatever was stored in picture so far is dropped, so a failed read
// leaves an empty picture and a message led by name. It returns false so that a caller can return
// its result directly.
bool fail(const char* name, const std::string& why, GreyPicture* picture, std::string* error)
{
    *picture = GreyPicture();
    *error = std::string(name) + ": " + why;
    return false;
}

// True when the size is within the limits; else fails with a message.
bool sizeFits(int64_t width, int64_t height, const char* name, GreyPicture* picture,
              std::string* error)
{
    // The sides are tested before the product, and the product is worked out in 64 bits, so it
    // cannot overflow. Past this test, width times height can be used as a count.
    if (width >= 1 && height >= 1 && width <= GREY_PICTURE_MAX_SIDE &&
        height <= GREY_PICTURE_MAX_SIDE && width * height <= GREY_PICTURE_MAX_PIXELS)
        return true;
    return fail(name,
                "is " + std::to_string(width) + " x " + std::to_string(height) +
                    ": a matte picture is 1 to " + std::to_string(GREY_PICTURE_MAX_SIDE) +
                    " pixels each way and has at most " + std::to_string(GREY_PICTURE_MAX_PIXELS) +
                    " pixels",
                picture, error);
}

// Scales levels of maximum maxval to 0..255 (maxval up to 255) or 0..65535, and
// sets the depth, then reduces exact 8-bit levels held at 16 bits to depth 8.
void normalise(GreyPicture* picture, uint32_t maxval)
{
    // A maximum of 255 or less scales to 8 bits and anything above to 16: maximum 100 gives top
    // 255, maximum 1023 gives top 65535.
    const uint32_t top = maxval <= 255 ? 255u : 65535u;
    picture->depth = maxval <= 255 ? 8 : 16;
    // Half of maxval is added to round to nearest: with maximum 100, level 50 becomes (12750 + 50)
    // / 100 = 128. The result fits because the readers let no level above maxval through.
    if (maxval != top)
        for (uint16_t& level : picture->levels)
            level = (uint16_t)(((uint64_t)level * top + maxval / 2) / maxval);
    if (picture->depth != 16)
        return;
    // An 8-bit level v widened to 16 bits is 257 v, as 128 becomes 32896 (0x8080). A single level
    // that is not such a multiple keeps the whole picture at depth 16.
    for (uint16_t level : picture->levels)
        if (level % 257 != 0)
            return;
    // The division runs after every level has passed the test, so a picture is never left half
    // reduced.
    for (uint16_t& level : picture->levels)
        level = (uint16_t)(level / 257);
    picture->depth = 8;
}

// PGM header: white space and comments between tokens.
struct PgmReader {
    // The next unread byte. When pgmNumber fails it stays where the reading stopped, and readPgm
    // picks its message from that.
    const uint8_t* at;
    const uint8_t* end;
};

bool pgmSpace(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal number after white space and comments; false at the end or on a
// character that does not start one, or a value above limit.
bool pgmNumber(PgmReader* r, uint32_t limit, uint32_t* value)
{
    // Repeats because a comment can be followed by more white space and further comments. A
    // comment is skipped up to its line end, which the next pass takes as white space.
    for (;;) {
        while (r->at < r->end && pgmSpace(*r->at))
            ++r->at;
        if (r->at < r->end && *r->at == '#') {
            while (r->at < r->end && *r->at != '\n' && *r->at != '\r')
                ++r->at;
            continue;
        }
        break;
    }
    // At least one digit is required, so a sign or a letter fails here with the position still on
    // it.
    if (r->at == r->end || *r->at < '0' || *r->at > '9')
        return false;
    uint64_t v = 0;
    while (r->at < r->end && *r->at >= '0' && *r->at <= '9') {
        v = v * 10 + (uint64_t)(*r->at - '0');
        // Tested after each digit, so v stays far below the 64-bit range however long the number
        // is. The position is not moved past the digit that broke the limit: 256 at the very end
        // of a file with maximum 255 is reported as a bad level, not as a truncated file.
        if (v > limit)
            return false;
        ++r->at;
    }
    *value = (uint32_t)v;
    return true;
}

bool readPgm(const uint8_t* bytes, size_t size, const char* name, GreyPicture* picture,
             std::string* error)
{
    // The caller has checked that two bytes are there and that the second is 2 (levels as text) or
    // 5 (levels as bytes).
    const bool plain = bytes[1] == '2';
    PgmReader r = {bytes + 2, bytes + size};
    uint32_t width, height, maxval;
    if (!pgmNumber(&r, UINT32_MAX / 2, &width) || !pgmNumber(&r, UINT32_MAX / 2, &height) ||
        !pgmNumber(&r, UINT32_MAX / 2, &maxval))
        return fail(name, "not a PGM picture: its header (width, height, maximum) is incomplete",
                    picture, error);
    // Has to come before the count and the allocations below, which rely on the limits.
    if (!sizeFits(width, height, name, picture, error))
        return false;
    if (maxval < 1 || maxval > 65535)
        return fail(name, "PGM maximum " + std::to_string(maxval) + " is not 1 to 65535", picture,
                    error);
    const size_t count = (size_t)width * height;
    picture->width = (int32_t)width;
    picture->height = (int32_t)height;
    if (plain) {
        // Levels take two characters or more (the last one, one): a short file is
        // found truncated without first allocating for all that its header claims.
        picture->levels.resize(std::min(count, (size_t)(r.end - r.at) / 2 + 1));
        for (size_t i = 0; i < count; ++i) {
            uint32_t v;
            if (!pgmNumber(&r, maxval, &v))
                return fail(name,
                            r.at == r.end
                                ? "truncated: " + std::to_string(i) + " of " +
                                      std::to_string(count) + " levels"
                                : "level " + std::to_string(i) + " is not a number from 0 to " +
                                      std::to_string(maxval),
                            picture, error);
            if (i == picture->levels.size())
                picture->levels.resize(count);  // not reached: see above
            picture->levels[i] = (uint16_t)v;
        }
    } else {
        // One white-space character ends the header.
        if (r.at == r.end || !pgmSpace(*r.at))
            return fail(name, "truncated: no levels after the header", picture, error);
        // Exactly one character is skipped: the next byte is a level already, and a level of 10 or
        // 32 looks like white space.
        ++r.at;
        const size_t bytesPerLevel = maxval > 255 ? 2 : 1;
        const size_t have = (size_t)(r.end - r.at);
        // Bytes beyond the last level are ignored; too few are an error before the levels are
        // allocated.
        if (have < count * bytesPerLevel)
            return fail(name,
                        "truncated: " + std::to_string(have / bytesPerLevel) + " of " +
                            std::to_string(count) + " levels",
                        picture, error);
        picture->levels.resize(count);
        for (size_t i = 0; i < count; ++i) {
            // Two-byte levels have their high byte first: 0x01 0x02 is 258.
            uint32_t v =
                bytesPerLevel == 2 ? (uint32_t)r.at[2 * i] << 8 | r.at[2 * i + 1] : r.at[i];
            // normalise needs levels no higher than maxval: with maximum 100, a byte of 200 would
            // scale to 510, outside 8 bits.
            if (v > maxval)
                return fail(name,
                            "level " + std::to_string(i) + " is " + std::to_string(v) +
                                ", above the PGM maximum " + std::to_string(maxval),
                            picture, error);
            picture->levels[i] = (uint16_t)v;
        }
    }
    normalise(picture, maxval);
    return true;
}

// stb_image copies a chunk's data with memcpy even when the chunk is empty, into a
// null buffer for an empty first IDAT chunk. Empty IDAT chunks hold nothing: a
// PNG that has any is passed on without them (into keep), others as they are.
void dropEmptyDataChunks(const uint8_t** bytes, size_t* size, std::vector<uint8_t>* keep)
{
    const uint8_t* png = *bytes;
    bool any = false;
    // The eight signature bytes, which the caller has already matched, so they can be copied
    // without a length check.
    std::vector<uint8_t> out(png, png + 8);
    for (size_t at = 8; at < *size;) {
        const size_t rest = *size - at;
        const uint32_t length = rest < 12 ? 0
                                          : (uint32_t)png[at] << 24 | (uint32_t)png[at + 1] << 16 |
                                                (uint32_t)png[at + 2] << 8 | png[at + 3];
        // A chunk is 12 bytes (length, type, checksum) plus its data. Comparing length with rest -
        // 12, after rest is known to be at least 12, avoids any wrap from a huge length.
        if (rest < 12 || length > rest - 12) {
            out.insert(out.end(), png + at, png + *size);  // cut: stb_image reports it
            break;
        }
        if (length == 0 && memcmp(png + at + 4, "IDAT", 4) == 0)
            any = true;
        else
            out.insert(out.end(), png + at, png + at + 12 + length);
        // Moves on by at least 12 bytes, so the loop ends even on a row of empty chunks.
        at += 12 + (size_t)length;
    }
    if (!any)
        return;
    *keep = std::move(out);
    *bytes = keep->data();
    *size = keep->size();
}

bool readPng(const uint8_t* bytes, size_t size, const char* name, GreyPicture* picture,
             std::string* error)
{
    // Owns the bytes if chunks were dropped, so it has to outlive each stb_image call below.
    std::vector<uint8_t> kept;
    dropEmptyDataChunks(&bytes, &size, &kept);
    // stb_image takes its length as an int, so the size is tested before the cast.
    if (size > (size_t)INT32_MAX)
        return fail(name, "too large for a matte picture", picture, error);
    const int length = (int)size;
    int width, height, channels;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels))
        return fail(name, std::string("not a readable PNG picture (") + stbi_failure_reason() + ")",
                    picture, error);
    // Checked on the header's numbers, before stb_image allocates and decodes the pixels.
    if (!sizeFits(width, height, name, picture, error))
        return false;
    const bool deep = stbi_is_16_bit_from_memory(bytes, length) != 0;
    int w, h, n;
    // The final 0 asks for the channels the file has, with no conversion, so colour and
    // transparency can still be found below. One of the two loads runs, and the other pointer
    // stays null.
    stbi_us* pixels = deep ? stbi_load_16_from_memory(bytes, length, &w, &h, &n, 0) : nullptr;
    stbi_uc* pixels8 = deep ? nullptr : stbi_load_from_memory(bytes, length, &w, &h, &n, 0);
    if (pixels == nullptr && pixels8 == nullptr)
        return fail(name, std::string("cannot be read as PNG (") + stbi_failure_reason() + ")",
                    picture, error);
    const size_t count = (size_t)w * h;
    const uint32_t top = deep ? 65535u : 255u;
    auto sample = [&](size_t i) -> uint32_t { return deep ? pixels[i] : pixels8[i]; };
    std::string why;
    picture->width = w;
    picture->height = h;
    picture->levels.resize(count);
    // Two channels are grey and alpha, four are colour and alpha; colours is then 1 or 3, which is
    // also the offset of the alpha sample within a pixel.
    const bool alpha = n == 2 || n == 4;
    const int colours = alpha ? n - 1 : n;
    for (size_t i = 0; i < count && why.empty(); ++i) {
        const size_t at = i * (size_t)n;
        const uint32_t level = sample(at);
        // With four channels, pixel 5 starts at sample 20: samples 20 to 22 must be equal and
        // sample 23 must be top. The loop stops at the first pixel that breaks this.
        if (colours == 3 && (sample(at + 1) != level || sample(at + 2) != level))
            why = "has colour (pixel " + std::to_string(i % (size_t)w) + ", " +
                  std::to_string(i / (size_t)w) + "): a matte picture is grey";
        else if (alpha && sample(at + (size_t)colours) != top)
            why = "has transparent pixels (pixel " + std::to_string(i % (size_t)w) + ", " +
                  std::to_string(i / (size_t)w) + "): a matte picture is opaque grey";
        picture->levels[i] = (uint16_t)level;
    }
    // Both are freed before the result is judged, so the error return leaks nothing; freeing the
    // null one does nothing.
    stbi_image_free(pixels);
    stbi_image_free(pixels8);
    if (!why.empty())
        return fail(name, why, picture, error);
    // top is already the full range, so no level is rescaled here; what remains is setting the
    // depth and reducing 16-bit files that hold 8-bit levels.
    normalise(picture, top);
    return true;
}

}  // namespace

// The format is chosen by the leading bytes, not by the name, which serves the messages. Each test
// checks size before it reads, so an empty input may come with a null pointer.
bool greyPictureDecode(const uint8_t* bytes, size_t size, const char* name, GreyPicture* picture,
                       std::string* error)
{
    *picture = GreyPicture();
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '2'))
        return readPgm(bytes, size, name, picture, error);
    if (size >= 8 && memcmp(bytes, pngSignature, 8) == 0)
        return readPng(bytes, size, name, picture, error);
    if (size == 0)
        return fail(name, "empty file: not a picture", picture, error);
    return fail(name, "not a PGM or PNG picture (a matte is a grey PGM or PNG)", picture, error);
}

// Reads to the end of the stream without asking for its size, so it needs no seeking. The stream
// stays open; closing it is left to the caller.
bool greyPictureReadStream(FILE* f, const char* name, GreyPicture* picture, std::string* error)
{
    *picture = GreyPicture();
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before the chunk is appended, so an endless stream is given up at the limit
        // instead of filling memory.
        if (bytes.size() + got > kMaxFileBytes)
            return fail(name, "too large for a matte picture", picture, error);
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 both at the end and on an error; without this test a partly read file would
    // be decoded as if it were complete.
    if (ferror(f))
        return fail(name, std::string("cannot be read: ") + strerror(errno), picture, error);
    return greyPictureDecode(bytes.data(), bytes.size(), name, picture, error);
}

bool greyPictureRead(const char* path, GreyPicture* picture, std::string* error)
{
    *picture = GreyPicture();
    FILE* f = fopen(path, "rb");
    if (f == nullptr)
        return fail(path, strerror(errno), picture, error);
    const bool ok = greyPictureReadStream(f, path, picture, error);
    // Reached whether or not the read succeeded, since the result is held in ok.
    fclose(f);
    return ok;
}

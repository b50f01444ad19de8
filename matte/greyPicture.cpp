// Reading grey pictures. PGM is read here; PNG by libpng, row by row, after its
// header has been checked against the size limits.
#include "matte/greyPicture.h"

#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

// Where a PNG's bytes come from: first those in memory (a whole file, or the
// first bytes of a stream, read to tell its format), then the rest of the
// stream, if there is one.
struct PngSource {
    const uint8_t* at;
    const uint8_t* end;
    FILE* stream;       // null when the bytes in memory are all there is
    size_t taken;       // bytes given to the decoder so far
    bool cut;           // the bytes ended before the decoder had what it needed
    bool tooLarge;      // a stream went on past kMaxFileBytes
    int readError;      // errno of a failed read, else 0
    char message[160];  // the decoder's error message
    jmp_buf* jump;      // where an error goes back to
    int32_t rowsRead;   // rows decoded, counted over all passes
    int32_t rowsInAll;
};

// libpng's input: fails (through pngFailed) where the bytes end early.
void pngReadBytes(png_structp png, png_bytep out, size_t length)
{
    PngSource* s = (PngSource*)png_get_io_ptr(png);
    size_t got = std::min(length, (size_t)(s->end - s->at));
    memcpy(out, s->at, got);
    s->at += got;
    if (got < length && s->stream != nullptr) {
        got += fread(out + got, 1, length - got, s->stream);
        if (got < length && ferror(s->stream))
            s->readError = errno ? errno : EIO;
    }
    s->taken += got;
    if (s->taken > kMaxFileBytes)
        s->tooLarge = true;
    else if (got < length && s->readError == 0)
        s->cut = true;
    if (got < length || s->tooLarge)
        png_error(png, "the file ends early");
}

// libpng's error handler: keeps the message and goes back to the setjmp of the
// phase that was decoding. Warnings are not errors and say nothing.
[[noreturn]] void pngFailed(png_structp png, png_const_charp message)
{
    PngSource* s = (PngSource*)png_get_error_ptr(png);
    snprintf(s->message, sizeof s->message, "%s", message);
    longjmp(*s->jump, 1);
}

void pngWarned(png_structp, png_const_charp) { }

// What the decoder hands over, row by row: grey, grey with alpha, colour or
// colour with alpha (channels 1 to 4), of 8 or 16 bits a sample.
struct PngLayout {
    uint32_t width, height;
    int32_t channels, depth;
    bool interlaced;
};

// The first phase: the header, and the decoder set to give 8 or 16 bits a
// sample (palettes as colour, transparency as alpha). False on an error.
bool pngStart(png_structp png, png_infop info, PngSource* s, PngLayout* layout)
{
    jmp_buf jump;
    s->jump = &jump;
    if (setjmp(jump))
        return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_read_update_info(png, info);
    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    layout->channels = png_get_channels(png, info);
    layout->depth = png_get_bit_depth(png, info);
    layout->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

// One decoded row of count pixels, standing at (x0 + i * dx, y): its levels into
// the picture, or the first pixel that is not opaque grey into why.
void pngTakeRow(const uint8_t* row, const PngLayout* layout, uint32_t count, uint32_t x0,
                uint32_t dx, uint32_t y, GreyPicture* picture, std::string* why)
{
    const int32_t n = layout->channels;
    const bool deep = layout->depth == 16;
    const bool alpha = n == 2 || n == 4;
    const int32_t colours = alpha ? n - 1 : n;
    const uint32_t top = deep ? 65535u : 255u;
    uint16_t* levels = picture->levels.data() + (size_t)y * layout->width;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = row + (size_t)i * n * (deep ? 2 : 1);
        uint32_t sample[4];
        for (int32_t c = 0; c < n; ++c)
            sample[c] = deep ? (uint32_t)p[2 * c] << 8 | p[2 * c + 1] : p[c];
        const uint32_t x = x0 + i * dx;
        if (colours == 3 && (sample[1] != sample[0] || sample[2] != sample[0])) {
            *why = "has colour (pixel " + std::to_string(x) + ", " + std::to_string(y) +
                   "): a matte picture is grey";
            return;
        }
        if (alpha && sample[colours] != top) {
            *why = "has transparent pixels (pixel " + std::to_string(x) + ", " + std::to_string(y) +
                   "): a matte picture is opaque grey";
            return;
        }
        levels[x] = (uint16_t)sample[0];
    }
}

// The second phase: every row, pass by pass for an interlaced picture (each
// pass's pixels put where they stand), into the picture's levels; a pixel that
// is not opaque grey stops it with why said. False on a decoding error.
bool pngRows(png_structp png, PngSource* s, const PngLayout* layout, uint8_t* row,
             GreyPicture* picture, std::string* why)
{
    jmp_buf jump;
    s->jump = &jump;
    if (setjmp(jump))
        return false;
    const int passes = layout->interlaced ? 7 : 1;
    for (int pass = 0; pass < passes && why->empty(); ++pass) {
        const uint32_t columns =
            layout->interlaced ? PNG_PASS_COLS(layout->width, pass) : layout->width;
        const uint32_t rows =
            layout->interlaced ? PNG_PASS_ROWS(layout->height, pass) : layout->height;
        if (columns == 0 || rows == 0)
            continue;  // libpng skips an empty pass too
        const uint32_t x0 = layout->interlaced ? PNG_PASS_START_COL(pass) : 0;
        const uint32_t dx = layout->interlaced ? 1u << PNG_PASS_COL_SHIFT(pass) : 1;
        for (uint32_t r = 0; r < rows && why->empty(); ++r) {
            png_read_row(png, row, nullptr);
            ++s->rowsRead;
            const uint32_t y = layout->interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
            pngTakeRow(row, layout, columns, x0, dx, y, picture, why);
        }
    }
    return true;
}

// Rows the decoder hands over for a picture of this layout, over all passes.
int32_t pngRowsInAll(const PngLayout* layout)
{
    if (!layout->interlaced)
        return (int32_t)layout->height;
    int32_t rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS(layout->width, pass) != 0)
            rows += (int32_t)PNG_PASS_ROWS(layout->height, pass);
    return rows;
}

// A PNG from source, whose bytes in memory start with the signature. The size
// in its header is checked before the decoder is made; the decoder (one per
// picture) hands over one row at a time, into the levels the picture keeps.
bool readPng(PngSource* source, const char* name, GreyPicture* picture, std::string* error)
{
    const uint8_t* b = source->at;
    const size_t have = (size_t)(source->end - source->at);
    if (have >= 24 && memcmp(b + 8, "\0\0\0\15IHDR", 8) == 0) {
        const uint32_t width =
            (uint32_t)b[16] << 24 | (uint32_t)b[17] << 16 | (uint32_t)b[18] << 8 | b[19];
        const uint32_t height =
            (uint32_t)b[20] << 24 | (uint32_t)b[21] << 16 | (uint32_t)b[22] << 8 | b[23];
        if (!sizeFits(width, height, name, picture, error))
            return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, source, pngFailed, pngWarned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail(name, "cannot be read: out of memory", picture, error);
    }
    png_set_read_fn(png, source, pngReadBytes);
    png_set_user_limits(png, GREY_PICTURE_MAX_SIDE, GREY_PICTURE_MAX_SIDE);
    PngLayout layout = {};
    std::string why;
    std::vector<uint8_t> row;
    bool ok = pngStart(png, info, source, &layout);
    if (ok && !sizeFits(layout.width, layout.height, name, picture, error)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (ok) {
        source->rowsInAll = pngRowsInAll(&layout);
        row.resize((size_t)layout.width * layout.channels * (layout.depth / 8));
        picture->width = (int32_t)layout.width;
        picture->height = (int32_t)layout.height;
        picture->levels.resize((size_t)layout.width * layout.height);
        ok = pngRows(png, source, &layout, row.data(), picture, &why);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (source->readError != 0)
        return fail(name, std::string("cannot be read: ") + strerror(source->readError), picture,
                    error);
    if (source->tooLarge)
        return fail(name, "too large for a matte picture", picture, error);
    if (source->cut)
        return fail(name,
                    source->rowsInAll == 0
                        ? std::string("truncated: cut short before its first row")
                        : "truncated: cut short after " + std::to_string(source->rowsRead) +
                              " of " + std::to_string(source->rowsInAll) + " rows",
                    picture, error);
    if (!ok)
        return fail(name, std::string("not a readable PNG picture (") + source->message + ")",
                    picture, error);
    if (!why.empty())
        return fail(name, why, picture, error);
    normalise(picture, layout.depth == 16 ? 65535u : 255u);
    return true;
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What the first bytes say the picture is.
enum PictureForm { FORM_PGM, FORM_PNG, FORM_EMPTY, FORM_OTHER };

PictureForm formOf(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return FORM_EMPTY;
    if (size >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '2'))
        return FORM_PGM;
    if (size >= 8 && memcmp(bytes, kPngSignature, 8) == 0)
        return FORM_PNG;
    return FORM_OTHER;
}

bool refuseForm(PictureForm form, const char* name, GreyPicture* picture, std::string* error)
{
    return fail(name,
                form == FORM_EMPTY ? "empty file: not a picture"
                                   : "not a PGM or PNG picture (a matte is a grey PGM or PNG)",
                picture, error);
}

// What a file that is not a regular one is, for a message.
const char* fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// A regular file within the size a picture can have; else fails with a message.
bool fileFits(const struct stat* st, const char* path, GreyPicture* picture, std::string* error)
{
    if (!S_ISREG(st->st_mode))
        return fail(path, std::string("is ") + fileKind(st->st_mode) + ", not a picture file",
                    picture, error);
    if ((uint64_t)st->st_size > kMaxFileBytes)
        return fail(path,
                    "too large for a matte picture (" + std::to_string((uint64_t)st->st_size) +
                        " bytes)",
                    picture, error);
    return true;
}

}  // namespace

bool greyPictureDecode(const uint8_t* bytes, size_t size, const char* name, GreyPicture* picture,
                       std::string* error)
{
    *picture = GreyPicture();
    const PictureForm form = formOf(bytes, size);
    if (form == FORM_PGM)
        return readPgm(bytes, size, name, picture, error);
    if (form != FORM_PNG)
        return refuseForm(form, name, picture, error);
    PngSource source = {};
    source.at = bytes;
    source.end = bytes + size;
    return readPng(&source, name, picture, error);
}

bool greyPictureReadStream(FILE* f, const char* name, GreyPicture* picture, std::string* error)
{
    *picture = GreyPicture();
    // The first bytes tell the form, and hold a PNG's header: a PNG is decoded as
    // it is read, a PGM read whole first.
    uint8_t head[33];
    size_t got = 0, n;
    while (got < sizeof head && (n = fread(head + got, 1, sizeof head - got, f)) > 0)
        got += n;
    if (ferror(f))
        return fail(name, std::string("cannot be read: ") + strerror(errno), picture, error);
    const PictureForm form = formOf(head, got);
    if (form == FORM_PNG) {
        PngSource source = {};
        source.at = head;
        source.end = head + got;
        source.stream = f;
        return readPng(&source, name, picture, error);
    }
    if (form != FORM_PGM)
        return refuseForm(form, name, picture, error);
    std::vector<uint8_t> bytes(head, head + got);
    uint8_t chunk[65536];
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (bytes.size() + got > kMaxFileBytes)
            return fail(name, "too large for a matte picture", picture, error);
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (ferror(f))
        return fail(name, std::string("cannot be read: ") + strerror(errno), picture, error);
    return readPgm(bytes.data(), bytes.size(), name, picture, error);
}

bool greyPictureRead(const char* path, GreyPicture* picture, std::string* error)
{
    *picture = GreyPicture();
    // Only a regular file is opened, and without waiting: a named pipe or a
    // device is refused before anything is read (an open of a pipe would wait
    // for a writer), and a file larger than any picture before it is read.
    struct stat st;
    if (stat(path, &st) != 0)
        return fail(path, strerror(errno), picture, error);
    if (!fileFits(&st, path, picture, error))
        return false;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(path, strerror(errno), picture, error);
    // The file opened is checked again: it may have been replaced since the stat.
    // (O_NONBLOCK changes nothing for a regular file.)
    const bool opened = fstat(fd, &st) == 0;
    FILE* f = opened ? fdopen(fd, "rb") : nullptr;
    if (f == nullptr) {
        const int why = errno;
        close(fd);
        return fail(path, strerror(why), picture, error);
    }
    if (!fileFits(&st, path, picture, error)) {
        fclose(f);
        return false;
    }
    const bool ok = greyPictureReadStream(f, path, picture, error);
    fclose(f);
    return ok;
}

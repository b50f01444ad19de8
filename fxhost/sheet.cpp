/*
 * Renders a series of fields from one pair of inputs and lays them out as tiles in a single
 * picture. renderSheet settles the format and the size before it opens the output, then draws the
 * tiles into an RGB buffer in memory. Only when every tile has succeeded does the encoder run,
 * passing its bytes through writeToOutput to the output file, which is then committed, or
 * abandoned on failure.
 */
#include "fxhost/sheet.h"

#include <ctype.h>
#include <errno.h>

#include "fxhost/render.h"
#include "imagelib/rgbyuvtab.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

const int32_t kColumns = 4, kGap = 6;
const uint8_t kBackground = 40;
const int kJpegQuality = 90;

// The encoder's output, with the first failed write's errno kept for the message.
struct SheetWriter {
    OutputFile* out;
    // An errno value, or 0 while no write has failed.
    int failure;
};

// The encoder's callback returns nothing, so a failure is kept in the writer for renderSheet to
// look at, and later pieces are dropped.
void writeToOutput(void* context, void* data, int size)
{
    SheetWriter* w = (SheetWriter*)context;
    if (w->failure)
        return;
    // Cleared first, so that a short write that sets no errno is recorded as EIO and not as a
    // stale error or 0.
    errno = 0;
    if (fwrite(data, 1, (size_t)size, w->out->file) != (size_t)size)
        w->failure = errno ? errno : EIO;
}

// Draws a field into the sheet at (left, top), scaled to the tile by nearest
// samples; each field line stands for two frame lines.
void drawTile(std::vector<uint8_t>* rgb, int32_t sheetWidth, int32_t left, int32_t top,
              int32_t tileWidth, int32_t tileHeight, const std::vector<uint8_t>& field,
              int32_t width, int32_t fieldHeight)
{
    ImageView view = {(uint8_t*)field.data(), width, fieldHeight};
    for (int32_t ty = 0; ty < tileHeight; ++ty) {
        // Rounds down, so the sample stays inside the field: column 159 of a 160 wide tile over
        // 720 pixels reads column 715.
        const int32_t fy = (int32_t)((int64_t)ty * fieldHeight / tileHeight);
        for (int32_t tx = 0; tx < tileWidth; ++tx) {
            const int32_t fx = (int32_t)((int64_t)tx * width / tileWidth);
            Yuv8Pixel yuv;
            Rgb8Pixel px;
            yuv8GetPixel(&view, fy * width + fx, &yuv);
            yuv8ToRgb(&yuv, &px);
            uint8_t* dst = &(*rgb)[((size_t)(top + ty) * sheetWidth + left + tx) * 3];
            dst[0] = px.r;
            dst[1] = px.g;
            dst[2] = px.b;
        }
    }
}

bool encode(SheetFormat format, SheetWriter* writer, int32_t width, int32_t height,
            const uint8_t* rgb)
{
    switch (format) {
    case SHEET_JPEG:
        return stbi_write_jpg_to_func(writeToOutput, writer, width, height, 3, rgb, kJpegQuality);
    case SHEET_BMP:
        return stbi_write_bmp_to_func(writeToOutput, writer, width, height, 3, rgb);
    case SHEET_TGA:
        return stbi_write_tga_to_func(writeToOutput, writer, width, height, 3, rgb);
    default:
        return stbi_write_png_to_func(writeToOutput, writer, width, height, 3, rgb, width * 3);
    }
}

}  // namespace

bool sheetFormat(const std::string& path, SheetFormat* format, std::string* error)
{
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // The directory is cut off first, so a dot in "a.b/sheet" does not count. A name without an
    // extension, or one like ".jpg" with only a leading dot, falls to PNG.
    std::string ext = dot == std::string::npos || dot == 0 ? "" : base.substr(dot + 1);
    for (char& c : ext)
        c = (char)tolower((unsigned char)c);
    if (ext.empty() || ext == "png")
        *format = SHEET_PNG;
    else if (ext == "jpg" || ext == "jpeg")
        *format = SHEET_JPEG;
    else if (ext == "bmp")
        *format = SHEET_BMP;
    else if (ext == "tga")
        *format = SHEET_TGA;
    else {
        *error = path + ": fxhost writes contact sheets as .png, .jpg, .bmp or .tga, not ." + ext;
        return false;
    }
    return true;
}

bool renderSheet(const Plugin* plugin, const SheetJob* job, std::string* error)
{
    SheetFormat format;
    if (!sheetFormat(job->output, &format, error))
        return false;
    const bool transition = plugin->operatorClass == 0;
    // Tiles keep the frame's shape within tileWidth x 4 tileWidth; sizes in 64 bits.
    const int64_t count = job->count, frameHeight = 2 * (int64_t)job->fieldHeight;
    int64_t tileWidth = job->tileWidth, tileHeight = tileWidth * frameHeight / job->width;
    // A 100x1000 frame with tileWidth 160 would need a height of 1600, so the height is held to
    // 640 and the width shrinks to 64 to match.
    if (tileHeight > 4 * tileWidth) {
        tileHeight = 4 * tileWidth;
        tileWidth = tileHeight * job->width / frameHeight;
    }
    // The divisions above can reach 0 for a very long, thin frame.
    tileWidth = tileWidth < 1 ? 1 : tileWidth;
    tileHeight = tileHeight < 1 ? 1 : tileHeight;
    // Needs a count of at least 1, since columns is divided by. Ten tiles give 4 columns and (10 +
    // 3) / 4 = 3 rows.
    const int64_t columns = count < kColumns ? count : kColumns;
    const int64_t rows = (count + columns - 1) / columns;
    const int64_t sheetWidth = kGap + columns * (tileWidth + kGap);
    const int64_t sheetHeight = kGap + rows * (tileHeight + kGap);
    // The product is reached only when both sides are within their limit.
    if (sheetWidth > kMaxSheetSide || sheetHeight > kMaxSheetSide ||
        sheetWidth * sheetHeight > kMaxSheetPixels) {
        *error = "a contact sheet of " + std::to_string(count) + " tiles of a " +
                 std::to_string(job->width) + "x" + std::to_string(job->fieldHeight * 2) +
                 " frame would be " + std::to_string(sheetWidth) + "x" +
                 std::to_string(sheetHeight) + " pixels, more than fxhost makes (" +
                 std::to_string(kMaxSheetSide) + " a side, " +
                 std::to_string(kMaxSheetPixels >> 20) +
                 " M pixels in all); give fewer tiles "
                 "(--count) or a clip of a more usual shape";
        return false;
    }
    OutputFile out;
    if (!outputOpen(&out, job->output, &job->rules, error))
        return false;
    // The background stays visible in the gaps and in the unused cells of the last row.
    std::vector<uint8_t> rgb((size_t)(sheetWidth * sheetHeight * 3), kBackground);
    const int32_t span = 100;  // fields; tile i shows position i x span / (count - 1)
    const int16_t clip[4] = {0, 0, (int16_t)job->width, (int16_t)job->fieldHeight};
    bool ok = renderStart(plugin, error);
    if (ok) {
        std::vector<uint8_t> field, second;
        for (int32_t i = 0; i < count && ok; ++i) {
            // Copied for each tile, because renderField replaces input 0 with its result.
            field = job->fieldA;
            second = job->fieldB;  // the plug-in may use input 1 as scratch space
            // Five tiles of a transition stand at 0, 25, 50, 75 and 100, both ends included, and a
            // single tile at 0. An effect advances two fields a tile, in step with the constant
            // parity 0.
            const int32_t position =
                transition ? (count > 1 ? i * span / (int32_t)(count - 1) : 0) : 2 * i;
            ok = renderField(plugin, &field, transition ? &second : nullptr, job->width,
                             job->fieldHeight, clip, 0, span, position, error);
            if (ok)
                drawTile(&rgb, (int32_t)sheetWidth,
                         (int32_t)(kGap + (i % columns) * (tileWidth + kGap)),
                         (int32_t)(kGap + (i / columns) * (tileHeight + kGap)), (int32_t)tileWidth,
                         (int32_t)tileHeight, field, job->width, job->fieldHeight);
        }
        // Sent after a failed tile too, as the open message had succeeded.
        renderStop(plugin);
    }
    if (ok) {
        SheetWriter writer = {&out, 0};
        ok = encode(format, &writer, (int32_t)sheetWidth, (int32_t)sheetHeight, rgb.data());
        // A failed write outweighs what the encoder answered, and its errno is put back for
        // outputWriteFailed to report.
        if (writer.failure) {
            errno = writer.failure;
            ok = outputWriteFailed(&out, error);
        } else if (!ok) {
            *error = job->output + ": the picture could not be encoded";
        }
    }
    if (!ok) {
        outputAbandon(&out);
        return false;
    }
    return outputCommit(&out, error);
}

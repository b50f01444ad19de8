#include "fxhost/sheet.h"

#include "fxhost/render.h"
#include "imagelib/rgbyuvtab.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

const int32_t kColumns = 4, kGap = 6;
const uint8_t kBackground = 40;

void writeToOutput(void* context, void* data, int size)
{
    OutputFile* out = (OutputFile*)context;
    fwrite(data, 1, (size_t)size, out->file);
}

// Draws a field into the sheet at (left, top), scaled to the tile by nearest
// samples; each field line stands for two frame lines.
void drawTile(std::vector<uint8_t>* rgb, int32_t sheetWidth, int32_t left, int32_t top,
              int32_t tileWidth, int32_t tileHeight, const std::vector<uint8_t>& field,
              int32_t width, int32_t fieldHeight)
{
    ImageView view = {(uint8_t*)field.data(), width, fieldHeight};
    for (int32_t ty = 0; ty < tileHeight; ++ty) {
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

}  // namespace

bool renderSheet(const Plugin* plugin, const SheetJob* job, std::string* error)
{
    const bool transition = plugin->operatorClass == 0;
    const int32_t count = job->count, tileWidth = job->tileWidth;
    const int32_t tileHeight = (int32_t)((int64_t)tileWidth * job->fieldHeight * 2 / job->width);
    const int32_t columns = count < kColumns ? count : kColumns;
    const int32_t rows = (count + columns - 1) / columns;
    const int32_t sheetWidth = kGap + columns * (tileWidth + kGap);
    const int32_t sheetHeight = kGap + rows * (tileHeight + kGap);
    std::vector<uint8_t> rgb((size_t)sheetWidth * sheetHeight * 3, kBackground);
    const int32_t span = 100;  // fields; tile i shows position i x span / (count - 1)
    const int16_t clip[4] = {0, 0, (int16_t)job->width, (int16_t)job->fieldHeight};

    pluginMessage(plugin, OPMSG_OPEN, 0, 0, 0);
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        std::vector<uint8_t> field = job->fieldA;
        const int32_t position = transition ? (count > 1 ? i * span / (count - 1) : 0) : 2 * i;
        ok = renderField(plugin, &field, transition ? &job->fieldB : nullptr, job->width,
                         job->fieldHeight, clip, 0, span, position, error);
        if (ok)
            drawTile(&rgb, sheetWidth, kGap + (i % columns) * (tileWidth + kGap),
                     kGap + (i / columns) * (tileHeight + kGap), tileWidth, tileHeight, field,
                     job->width, job->fieldHeight);
    }
    pluginMessage(plugin, OPMSG_CLOSE, 0, 0, 0);
    if (!ok)
        return false;
    OutputFile out;
    if (!outputOpen(&out, job->output, error))
        return false;
    if (!stbi_write_png_to_func(writeToOutput, &out, sheetWidth, sheetHeight, 3, rgb.data(),
                                sheetWidth * 3)) {
        *error = job->output + ": PNG encoding failed";
        outputAbandon(&out);
        return false;
    }
    return outputCommit(&out, error);
}

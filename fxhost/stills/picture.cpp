/*
 * Turns yuv8 fields into RGB pictures and writes those out through the stb encoders. A caller
 * first has pictureFormat choose the encoder from the path, then fills an RgbPicture with
 * pictureDrawField, and at last hands it to pictureWrite. There the encoder passes its bytes to
 * writeToOutput, which notes a failed write in a PictureWriter for pictureWrite to look at
 * afterwards.
 */
#include "fxhost/stills/picture.h"

#include <ctype.h>
#include <errno.h>

#include "imagelib/rgbyuvtab.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// On stb's scale of 1 to 100.
const int kJpegQuality = 90;

// The encoder's output, with the first failed write's errno kept for the message.
struct PictureWriter {
    OutputFile* out;
    // An errno value, 0 as long as every write has succeeded.
    int failure;
};

// The encoder's callback returns nothing, so it cannot stop the encoder. After a failure the
// remaining data is dropped, which keeps the first errno.
void writeToOutput(void* context, void* data, int size)
{
    PictureWriter* w = (PictureWriter*)context;
    if (w->failure)
        return;
    // A short fwrite need not set errno; clearing it first avoids reporting a stale value, and EIO
    // keeps failure nonzero.
    errno = 0;
    if (fwrite(data, 1, (size_t)size, w->out->file) != (size_t)size)
        w->failure = errno ? errno : EIO;
}

bool encode(PictureFormat format, PictureWriter* writer, const RgbPicture* p)
{
    const uint8_t* rgb = p->pixels.data();
    switch (format) {
    case PICTURE_JPEG:
        return stbi_write_jpg_to_func(writeToOutput, writer, p->width, p->height, 3, rgb,
                                      kJpegQuality);
    case PICTURE_BMP:
        return stbi_write_bmp_to_func(writeToOutput, writer, p->width, p->height, 3, rgb);
    case PICTURE_TGA:
        return stbi_write_tga_to_func(writeToOutput, writer, p->width, p->height, 3, rgb);
    default:
        return stbi_write_png_to_func(writeToOutput, writer, p->width, p->height, 3, rgb,
                                      p->width * 3);
    }
}

}  // namespace

bool pictureFormat(const std::string& path, const std::string& what, PictureFormat* format,
                   std::string* error)
{
    // Only the last part of the path is searched, so "out.d/sheet" has no extension and becomes
    // PNG.
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".bmp" gives PNG, as does a name ending
    // in a dot.
    std::string ext = dot == std::string::npos || dot == 0 ? "" : base.substr(dot + 1);
    for (char& c : ext)
        c = (char)tolower((unsigned char)c);
    if (ext.empty() || ext == "png")
        *format = PICTURE_PNG;
    else if (ext == "jpg" || ext == "jpeg")
        *format = PICTURE_JPEG;
    else if (ext == "bmp")
        *format = PICTURE_BMP;
    else if (ext == "tga")
        *format = PICTURE_TGA;
    else {
        *error = path + ": fxhost writes " + what + " as .png, .jpg, .bmp or .tga, not ." + ext;
        return false;
    }
    return true;
}

void pictureDrawField(RgbPicture* picture, const PictureBox* box, int32_t lineStep,
                      const uint8_t* field, int32_t fieldWidth, int32_t fieldHeight)
{
    ImageView view = {(uint8_t*)field, fieldWidth, fieldHeight};
    for (int32_t by = 0; by < box->height; ++by) {
        const int32_t fy = (int32_t)((int64_t)by * fieldHeight / box->height);
        uint8_t* dst =
            &picture->pixels[((size_t)(box->top + by * lineStep) * picture->width + box->left) * 3];
        for (int32_t bx = 0; bx < box->width; ++bx, dst += 3) {
            const int32_t fx = (int32_t)((int64_t)bx * fieldWidth / box->width);
            Yuv8Pixel yuv;
            Rgb8Pixel px;
            yuv8GetPixel(&view, fy * fieldWidth + fx, &yuv);
            yuv8ToRgb(&yuv, &px);
            dst[0] = px.r;
            dst[1] = px.g;
            dst[2] = px.b;
        }
    }
}

bool pictureWrite(OutputFile* out, PictureFormat format, const RgbPicture* picture,
                  std::string* error)
{
    PictureWriter writer = {out, 0};
    bool ok = encode(format, &writer, picture);
    // Looked at before ok, because the encoder does not learn of failed writes and may report
    // success over them.
    if (writer.failure) {
        errno = writer.failure;
        ok = outputWriteFailed(out, error);
    } else if (!ok) {
        *error = out->path + ": the picture could not be encoded";
    }
    if (!ok) {
        outputAbandon(out);
        return false;
    }
    return outputCommit(out, error);
}

/*
 * Converts pictures between pixel formats and sizes with libswscale, one field at a time, and
 * moves 4:2:2 pictures between FFmpeg frames and one packed run of bytes. The scaler in
 * FieldConvert is kept from call to call until fieldConvertFree. Packed bytes are copied by
 * planarToFrame and frameToPlanar, or used in place through planarView.
 */
#include "fxhost/media/convert.h"

#include <string.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "fxhost/media/avtext.h"

namespace {

// The width is in bytes, not pixels; strides may be larger, so rows are copied singly and padding
// is left alone.
void copyPlane(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width,
               int height)
{
    for (int y = 0; y < height; ++y)
        memcpy(dst + (ptrdiff_t)y * dstStride, src + (ptrdiff_t)y * srcStride, (size_t)width);
}

}  // namespace

bool fieldConvert(FieldConvert* convert, const AVFrame* src, AVFrame* dst, std::string* error)
{
    if (!dst->data[0] && av_frame_get_buffer(dst, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get((AVPixelFormat)src->format);
    // With equal layout and size each line keeps its place, so the fields need no splitting.
    if (src->format == dst->format && src->width == dst->width && src->height == dst->height) {
        for (int p = 0; p < 4 && src->data[p]; ++p) {
            const int w = av_image_get_linesize((AVPixelFormat)src->format, src->width, p);
            // Chroma height rounds up: 4:2:0 at 576 lines has 288.
            const int h =
                p == 0 || p == 3 ? src->height : AV_CEIL_RSHIFT(src->height, d->log2_chroma_h);
            copyPlane(dst->data[p], dst->linesize[p], src->data[p], src->linesize[p], w, h);
        }
        return true;
    }
    const int fieldHeight = src->height / 2;
    // Sized for one field, so it serves both. The call may free the old context, so its result
    // must replace the pointer.
    convert->sws = sws_getCachedContext(
        convert->sws, src->width, fieldHeight, (AVPixelFormat)src->format, dst->width,
        dst->height / 2, (AVPixelFormat)dst->format, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT,
        nullptr, nullptr, nullptr);
    if (!convert->sws) {
        *error = "cannot convert " + pixFmtText(src->format) + " to " + pixFmtText(dst->format);
        return false;
    }
    for (int field = 0; field < 2; ++field) {
        const uint8_t* in[4] = {nullptr, nullptr, nullptr, nullptr};
        uint8_t* out[4] = {nullptr, nullptr, nullptr, nullptr};
        int inStride[4] = {0, 0, 0, 0}, outStride[4] = {0, 0, 0, 0};
        for (int p = 0; p < 4; ++p) {
            if (src->data[p]) {
                in[p] = src->data[p] + (ptrdiff_t)field * src->linesize[p];
                inStride[p] = 2 * src->linesize[p];
            }
            if (dst->data[p]) {
                out[p] = dst->data[p] + (ptrdiff_t)field * dst->linesize[p];
                outStride[p] = 2 * dst->linesize[p];
            }
        }
        sws_scale(convert->sws, in, inStride, 0, fieldHeight, out, outStride);
    }
    return true;
}

void fieldConvertFree(FieldConvert* convert)
{
    sws_freeContext(convert->sws);
    convert->sws = nullptr;
}

// At 720x576 the planes start at 0, 414720 and 622080, 829440 bytes in all; w / 2 matches these
// offsets only for even widths.
void frameToPlanar(const AVFrame* frame, uint8_t* planar)
{
    const int w = frame->width, h = frame->height;
    copyPlane(planar, w, frame->data[0], frame->linesize[0], w, h);
    copyPlane(planar + (size_t)w * h, w / 2, frame->data[1], frame->linesize[1], w / 2, h);
    copyPlane(planar + (size_t)w * h * 3 / 2, w / 2, frame->data[2], frame->linesize[2], w / 2, h);
}

void planarToFrame(const uint8_t* planar, AVFrame* frame)
{
    const int w = frame->width, h = frame->height;
    copyPlane(frame->data[0], frame->linesize[0], planar, w, w, h);
    copyPlane(frame->data[1], frame->linesize[1], planar + (size_t)w * h, w / 2, w / 2, h);
    copyPlane(frame->data[2], frame->linesize[2], planar + (size_t)w * h * 3 / 2, w / 2, w / 2, h);
}

// The bytes must outlive the frame. As data[0] is set, fieldConvert writes into them instead of
// allocating.
void planarView(uint8_t* planar, int width, int height, AVFrame* frame)
{
    frame->format = AV_PIX_FMT_YUV422P;
    frame->width = width;
    frame->height = height;
    const size_t luma = (size_t)width * height;
    frame->data[0] = planar;
    frame->data[1] = planar + luma;
    frame->data[2] = planar + luma * 3 / 2;
    frame->linesize[0] = width;
    frame->linesize[1] = frame->linesize[2] = width / 2;
}

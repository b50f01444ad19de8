/*
 * Serves decoders' picture buffers through libavcodec's get_buffer2 callback, from one pool per
 * plane. The first picture that qualifies fixes the format, dimensions and line sizes of the set
 * for good; later ones that match draw from the pools. A buffer returns to its pool when its last
 * reference is dropped, ready for whichever decoder asks next.
 */
#include "fxhost/media/framepool.h"

#include <string.h>

extern "C" {
#include <libavutil/imgutils.h>
}

struct SharedFrames {
    bool ready = false;
    int format = -1, width = 0, height = 0;
    int linesize[4] = {0, 0, 0, 0};
    AVBufferPool* pools[4] = {nullptr, nullptr, nullptr, nullptr};
};

namespace {

// Room past each plane and for aligning its start, as libavcodec's own buffers
// have.
const int kPadding = 16 + 64 - 1;

// The planes' line sizes and sizes for the decoder's pictures, as libavcodec lays
// them out: the dimensions aligned for the codec, the width grown until every
// line size is a multiple of its alignment.
bool layout(AVCodecContext* c, const AVFrame* f, int linesize[4], size_t size[4])
{
    int w = f->width, h = f->height, align[AV_NUM_DATA_POINTERS];
    avcodec_align_dimensions2(c, &w, &h, align);
    for (;;) {
        if (av_image_fill_linesizes(linesize, (AVPixelFormat)f->format, w) < 0)
            return false;
        int unaligned = 0;
        for (int i = 0; i < 4; ++i)
            unaligned |= linesize[i] % align[i];
        if (!unaligned)
            break;
        // Adds the lowest set bit of w, so the power of two dividing it at least doubles: 720
        // becomes 736, then 768.
        w += w & ~(w - 1);
    }
    ptrdiff_t linesizes[4];
    for (int i = 0; i < 4; ++i)
        linesizes[i] = linesize[i];
    return av_image_fill_plane_sizes(size, (AVPixelFormat)f->format, h, linesizes) >= 0;
}

int sharedGetBuffer(AVCodecContext* c, AVFrame* f, int flags)
{
    SharedFrames* s = static_cast<SharedFrames*>(c->opaque);
    int linesize[4];
    size_t size[4];
    if (!(c->codec->capabilities & AV_CODEC_CAP_DR1) || c->hw_frames_ctx ||
        !layout(c, f, linesize, size))
        return avcodec_default_get_buffer2(c, f, flags);
    if (!s->ready) {
        s->ready = true;
        s->format = f->format;
        s->width = f->width;
        s->height = f->height;
        memcpy(s->linesize, linesize, sizeof linesize);
        for (int i = 0; i < 4; ++i)
            if (size[i])
                s->pools[i] = av_buffer_pool_init(size[i] + kPadding, av_buffer_allocz);
    }
    // Line sizes are compared as well, since two codecs may align the same dimensions differently.
    if (f->format != s->format || f->width != s->width || f->height != s->height ||
        memcmp(linesize, s->linesize, sizeof linesize) != 0)
        return avcodec_default_get_buffer2(c, f, flags);
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        f->data[i] = nullptr;
        f->linesize[i] = 0;
    }
    for (int i = 0; i < 4 && s->pools[i]; ++i) {
        f->buf[i] = av_buffer_pool_get(s->pools[i]);
        if (!f->buf[i]) {
            // Gives back the planes already taken for this picture.
            av_frame_unref(f);
            return AVERROR(ENOMEM);
        }
        f->data[i] = f->buf[i]->data;
        f->linesize[i] = s->linesize[i];
    }
    f->extended_data = f->data;
    return 0;
}

}  // namespace

SharedFrames* sharedFramesNew() { return new SharedFrames; }

void sharedFramesAttach(SharedFrames* shared, AVCodecContext* decoder)
{
    // The callback finds the set through opaque, so the decoder's owner cannot keep other data
    // there.
    decoder->opaque = shared;
    decoder->get_buffer2 = sharedGetBuffer;
}

void sharedFramesFree(SharedFrames* shared)
{
    if (!shared)
        return;
    // A pool lives on until its last buffer comes back, so pictures still held stay valid. The
    // struct itself goes at once: no attached decoder may ask for a buffer after this.
    for (AVBufferPool*& pool : shared->pools)
        av_buffer_pool_uninit(&pool);
    delete shared;
}

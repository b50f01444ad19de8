// The media front's picture conversions and audio gains: a field's chroma stays
// in its field whatever the layout, and the crossfade's gains are FFmpeg's.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "fxhost/media/audio.h"
#include "fxhost/media/convert.h"

namespace {

AVFrame* makeFrame(AVPixelFormat format, int width, int height)
{
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    EXPECT_GE(av_frame_get_buffer(f, 0), 0);
    return f;
}

// Interlaced 4:2:0 and 4:1:1 frames whose top field's chroma is one colour and
// bottom field's another: converted to 4:2:2 and back, every line keeps its
// field's colour (a conversion over the whole frame would blend them).
TEST(FieldConvert, ChromaNeverCrossesFields)
{
    const AVPixelFormat layouts[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV411P,
                                     AV_PIX_FMT_YUV422P10LE};
    for (AVPixelFormat layout : layouts) {
        SCOPED_TRACE(layout);
        const int w = 64, h = 32;
        AVFrame* src = makeFrame(layout, w, h);
        const bool deep = layout == AV_PIX_FMT_YUV422P10LE;
        const int chromaLines = layout == AV_PIX_FMT_YUV420P ? h / 2 : h;
        for (int p = 0; p < 3; ++p) {
            const int lines = p == 0 ? h : chromaLines;
            for (int y = 0; y < lines; ++y) {
                // 4:2:0 interlaced: chroma line y belongs to field y % 2.
                const int top = p == 0 ? 128 : 60, bottom = p == 0 ? 128 : 200;
                const int v = y % 2 == 0 ? top : bottom;
                for (int x = 0; x < src->linesize[p] / (deep ? 2 : 1); ++x) {
                    if (deep)
                        reinterpret_cast<uint16_t*>(src->data[p] + y * src->linesize[p])[x] =
                            (uint16_t)(v << 2);
                    else
                        src->data[p][y * src->linesize[p] + x] = (uint8_t)v;
                }
            }
        }
        AVFrame* planar = makeFrame(AV_PIX_FMT_YUV422P, w, h);
        FieldConvert toPlanar, back;
        std::string error;
        ASSERT_TRUE(fieldConvert(&toPlanar, src, planar, &error)) << error;
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w / 2; ++x)
                    ASSERT_EQ(planar->data[p][y * planar->linesize[p] + x], y % 2 ? 200 : 60)
                        << "plane " << p << " line " << y << " x " << x;
        AVFrame* again = makeFrame(layout, w, h);
        ASSERT_TRUE(fieldConvert(&back, planar, again, &error)) << error;
        for (int y = 0; y < chromaLines; ++y) {
            const int v =
                deep ? reinterpret_cast<uint16_t*>(again->data[1] + y * again->linesize[1])[0] >> 2
                     : again->data[1][y * again->linesize[1]];
            ASSERT_EQ(v, y % 2 ? 200 : 60) << "back, line " << y;
        }
        fieldConvertFree(&toPlanar);
        fieldConvertFree(&back);
        av_frame_free(&src);
        av_frame_free(&planar);
        av_frame_free(&again);
    }
}

// Linear: A's gain (n-1-k)/n and B's k/n, as FFmpeg's acrossfade; equal power:
// their quarter sines, whose powers add up to about one.
TEST(AudioFade, GainsAreAcrossfadesCurves)
{
    const int64_t n = 1920;
    for (int64_t k : {int64_t(0), int64_t(1), n / 2, n - 1}) {
        double a, b;
        audioFadeGains(false, k, n, &a, &b);
        EXPECT_DOUBLE_EQ(a, (double)(n - 1 - k) / n);
        EXPECT_DOUBLE_EQ(b, (double)k / n);
        audioFadeGains(true, k, n, &a, &b);
        EXPECT_DOUBLE_EQ(a, sin((double)(n - 1 - k) / n * M_PI / 2));
        EXPECT_NEAR(a * a + b * b, 1.0, 2e-3);
    }
}

}  // namespace

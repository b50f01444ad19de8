/*
 * Makes two short DV clips with sound and renders them through a plug-in into a third file.
 * demoDvClip draws each picture as packed 4:2:2, converts it by fields to the encoder's 4:2:0 and
 * interleaves it with a sine tone in an AVI; encodeAndWrite carries both streams from encoder to
 * muxer. demoMedia then hands both paths to mediaRender as one job and reports the frame counts.
 */
#include "fxhost/media/democlips.h"

#include <math.h>
#include <stdio.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "fxhost/media/convert.h"
#include "fxhost/media/smart.h"
#include "fxhost/stills/testpictures.h"

namespace {

// Sends one frame and writes the packets the encoder has ready; a null frame drains it. The loop
// also ends when the encoder wants more input, which is not an error.
bool encodeAndWrite(AVCodecContext* c, AVFrame* frame, AVFormatContext* mux, AVStream* st)
{
    if (avcodec_send_frame(c, frame) < 0)
        return false;
    AVPacket* p = av_packet_alloc();
    bool ok = true;
    while (ok && avcodec_receive_packet(c, p) == 0) {
        // Writing the header may change the stream's time base, so the encoder's timestamps are
        // converted here.
        av_packet_rescale_ts(p, c->time_base, st->time_base);
        p->stream_index = st->index;
        // The muxer takes over the packet's data and leaves p blank, ready for the next receive.
        ok = av_interleaved_write_frame(mux, p) >= 0;
    }
    av_packet_free(&p);
    return ok;
}

}  // namespace

bool demoDvClip(const std::string& path, int clip, int frames, std::string* error)
{
    AVFormatContext* mux = nullptr;
    avformat_alloc_output_context2(&mux, nullptr, "avi", path.c_str());
    const AVCodec* dv = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    AVCodecContext* v = avcodec_alloc_context3(dv);
    AVCodecContext* a = avcodec_alloc_context3(pcm);
    v->width = 720;
    v->height = 576;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = AVRational{1, 25};
    // 720 * 16 / 15 = 768, so the picture shows as 768x576, which is 4:3.
    v->sample_aspect_ratio = AVRational{16, 15};
    v->field_order = AV_FIELD_BB;
    v->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    a->sample_rate = 48000;
    a->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&a->ch_layout, 2);
    a->time_base = AVRational{1, 48000};
    AVStream* vs = avformat_new_stream(mux, nullptr);
    AVStream* as = avformat_new_stream(mux, nullptr);
    bool ok = mux && avcodec_open2(v, dv, nullptr) >= 0 && avcodec_open2(a, pcm, nullptr) >= 0;
    if (ok) {
        avcodec_parameters_from_context(vs->codecpar, v);
        avcodec_parameters_from_context(as->codecpar, a);
        vs->time_base = v->time_base;
        vs->sample_aspect_ratio = v->sample_aspect_ratio;
        as->time_base = a->time_base;
        ok = avio_open(&mux->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(mux, nullptr) >= 0;
    }
    Y4mInfo info;
    info.width = 720;
    info.height = 576;
    info.order = FIELD_ORDER_BOTTOM_FIRST;
    std::vector<uint8_t> planar;
    AVFrame* p = av_frame_alloc();
    p->format = AV_PIX_FMT_YUV422P;
    p->width = 720;
    p->height = 576;
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = 720;
    f->height = 576;
    // Only p gets its buffer here; fieldConvert allocates f's on the first pass and later passes
    // reuse it.
    ok = ok && av_frame_get_buffer(p, 0) >= 0;
    FieldConvert convert;
    const double tone = clip == 0 ? 440 : 660;
    for (int i = 0; ok && i < frames; ++i) {
        testFrame(&info, clip, i, &planar);
        planarToFrame(planar.data(), p);
        ok = fieldConvert(&convert, p, f, error);
        f->pts = i;
        // Marks bottom field first, in agreement with v->field_order and info.order.
        f->interlaced_frame = 1;
        f->top_field_first = 0;
        ok = ok && encodeAndWrite(v, f, mux, vs);
        AVFrame* s = av_frame_alloc();
        // 48000 / 25 = 1920 samples for each picture, which keeps sound and video in step.
        s->nb_samples = 1920;
        s->format = AV_SAMPLE_FMT_S16;
        s->sample_rate = 48000;
        av_channel_layout_default(&s->ch_layout, 2);
        ok = ok && av_frame_get_buffer(s, 0) >= 0;
        for (int k = 0; ok && k < 1920; ++k) {
            // Time runs from the clip's start, so the sine continues unbroken across frames: frame
            // 1 begins at 1920 / 48000 = 0.04 s.
            const double t = (i * 1920 + k) / 48000.0;
            const int16_t x = (int16_t)lrint(8000 * sin(2 * M_PI * tone * t));
            reinterpret_cast<int16_t*>(s->data[0])[2 * k] = x;
            reinterpret_cast<int16_t*>(s->data[0])[2 * k + 1] = x;
        }
        s->pts = (int64_t)i * 1920;
        ok = ok && encodeAndWrite(a, s, mux, as);
        av_frame_free(&s);
    }
    // PCM holds nothing back, so only the video encoder is drained, before the trailer.
    ok = ok && encodeAndWrite(v, nullptr, mux, vs) && av_write_trailer(mux) >= 0;
    // A message already left by fieldConvert is kept.
    if (!ok && error->empty())
        *error = path + ": cannot write the demo's DV clip";
    fieldConvertFree(&convert);
    av_frame_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&v);
    avcodec_free_context(&a);
    // avformat_free_context does not close the file, so that comes first.
    if (mux && mux->pb)
        avio_closep(&mux->pb);
    avformat_free_context(mux);
    return ok;
}

bool demoMedia(const std::string& dir, const std::string& pluginDir, RenderEngine* engine,
               std::string* summary, std::string* error)
{
    const std::string a = dir + "/dv_bars.avi", b = dir + "/dv_ramp.avi", out = dir + "/dv_fly.avi";
    // 75 frames at 25 a second make three seconds each.
    if (!demoDvClip(a, 0, 75, error) || !demoDvClip(b, 1, 75, error))
        return false;
    Job job;
    job.plugin = "fly";
    job.pluginDir = pluginDir;
    job.clips = {a, b};
    job.output = out;
    job.overwrite = OVERWRITE_YES;
    job.quiet = true;
    Progress progress;
    if (!mediaRender(&job, true, engine, error, &progress))
        return false;
    char line[256];
    // The total includes progress.encoded, which has no figure of its own, so copied and rendered
    // may add up to less.
    snprintf(line, sizeof line,
             "\nDV smart render: dv_bars.avi to dv_ramp.avi (with their audio) through fly into "
             "dv_fly.avi: %lld frames, copied %lld, rendered %lld.\n",
             (long long)(progress.copied + progress.rendered + progress.encoded),
             (long long)progress.copied, (long long)progress.rendered);
    *summary = line;
    return true;
}

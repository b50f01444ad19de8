#include "fxhost/media/spanencode.h"

#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
}

#include "fxhost/media/avtext.h"

namespace {

struct Worker {
    AVCodecContext* encoder = nullptr;
    AVFrame* scratch = nullptr;  // the frame in the encoder's layout
    std::vector<AVPacket*> packets;
    bool busy = false, done = false, ok = true;
    std::string error;
    std::thread thread;
};

}  // namespace

struct EncodePool {
    std::mutex lock;
    std::condition_variable wake, finished;
    std::vector<Worker> workers;
    FieldOrder order = FIELD_ORDER_TOP_FIRST;
    int width = 0, height = 0;
    FieldConvert convert;      // the caller's: rendered frames to the encoders' layout
    int64_t put = 0, out = 0;  // frames put, frames handed out
    bool stop = false;
};

namespace {

void encodeOne(Worker* w)
{
    w->ok = encoderSend(w->encoder, w->scratch, &w->error);
    while (w->ok) {
        AVPacket* packet = av_packet_alloc();
        const int r = packet ? avcodec_receive_packet(w->encoder, packet) : AVERROR(ENOMEM);
        if (r < 0) {
            av_packet_free(&packet);
            if (r != AVERROR(EAGAIN)) {
                w->error = "cannot encode the video: " + avErrorText(r);
                w->ok = false;
            }
            break;
        }
        w->packets.push_back(packet);
    }
}

void work(EncodePool* pool, Worker* w)
{
    std::unique_lock<std::mutex> hold(pool->lock);
    for (;;) {
        pool->wake.wait(hold, [&] { return pool->stop || (w->busy && !w->done); });
        if (pool->stop)
            return;
        hold.unlock();
        encodeOne(w);
        hold.lock();
        w->done = true;
        pool->finished.notify_all();
    }
}

void freePackets(std::vector<AVPacket*>* packets)
{
    for (AVPacket*& p : *packets)
        av_packet_free(&p);
    packets->clear();
}

// The oldest frame's packets to the sink.
bool handOut(EncodePool* pool, EncodedSink* sink, std::string* error)
{
    Worker* w = &pool->workers[(size_t)(pool->out % (int64_t)pool->workers.size())];
    {
        std::unique_lock<std::mutex> hold(pool->lock);
        pool->finished.wait(hold, [&] { return w->done; });
    }
    bool ok = w->ok;
    if (ok)
        ok = sink->frame(sink->state, &w->packets, error);
    else
        *error = w->error;
    freePackets(&w->packets);
    w->busy = w->done = false;
    ++pool->out;
    return ok;
}

// What each encoder holds at most: the frame in the encoder's layout and the
// encoder's packet buffer, made for the largest packet it could write (ProRes's
// for 16 bytes a pixel, zeroed as the encoder takes its first frame).
int64_t bytesPerEncoder(AVCodecID codec, AVPixelFormat format, int width, int height)
{
    const int64_t frame = av_image_get_buffer_size(format, width, height, 64);
    const int64_t packet = codec == AV_CODEC_ID_PRORES
                               ? (int64_t)FFALIGN(width, 16) * FFALIGN(height, 16) * 16
                               : (int64_t)width * height * 2;
    return std::max<int64_t>(frame, 0) + packet;
}

}  // namespace

int encodePoolSize(const AVCodecContext* encoder)
{
    const AVCodec* codec = encoder->codec;
    // The codec's frames go to threads of their own in libavcodec too: it keeps
    // nothing from frame to frame.
    if (!encoderFramesStandAlone(codec->id) || !(codec->capabilities & AV_CODEC_CAP_FRAME_THREADS))
        return 1;
    if (const char* forced = getenv("FXHOST_ENCODERS")) {
        const int n = atoi(forced);
        if (n >= 1)
            return std::min(n, 16);
    }
    // Some 84 MB for the encoders, which gives 1080i ProRes two and keeps its
    // render under 150 MB; no more encoders than cores, and four at most (the
    // engine renders the frames no faster).
    const int64_t budget = 84LL << 20;
    const int byMemory = (int)(budget / bytesPerEncoder(codec->id, encoder->pix_fmt, encoder->width,
                                                        encoder->height));
    return std::max(1, std::min({av_cpu_count(), byMemory, 4}));
}

EncodePool* encodePoolOpen(const AVCodec* codec, const EncoderLike* like, int count, int width,
                           int height, FieldOrder order, std::string* error)
{
    EncodePool* pool = new EncodePool;
    pool->order = order;
    pool->workers.resize((size_t)count);
    // Each encoder on one thread, but one whose slices stand apart (ProRes), which
    // spreads its frame over the cores too, with the same bytes.
    EncoderLike one = *like;
    one.oneThread = !(codec->id == AV_CODEC_ID_PRORES &&
                      (codec->capabilities & AV_CODEC_CAP_SLICE_THREADS));
    pool->width = width;
    pool->height = height;
    for (Worker& w : pool->workers) {
        w.encoder = encoderOpenLike(codec, &one, error);
        w.scratch = av_frame_alloc();
        if (!w.encoder || !w.scratch) {
            if (w.encoder)
                *error = "out of memory";
            encodePoolClose(pool);
            return nullptr;
        }
        w.scratch->format = w.encoder->pix_fmt;
        w.scratch->width = w.encoder->width;
        w.scratch->height = w.encoder->height;
    }
    for (Worker& w : pool->workers)
        w.thread = std::thread(work, pool, &w);
    return pool;
}

bool encodePoolPut(EncodePool* pool, const uint8_t* planar, int64_t pts, EncodedSink* sink,
                   std::string* error)
{
    if (pool->put - pool->out == (int64_t)pool->workers.size() && !handOut(pool, sink, error))
        return false;
    Worker* w = &pool->workers[(size_t)(pool->put % (int64_t)pool->workers.size())];
    // Converted here, straight from the rendered bytes: the encoders' threads
    // hold no copy of them.
    AVFrame* view = av_frame_alloc();
    if (!view) {
        *error = "out of memory";
        return false;
    }
    planarView(const_cast<uint8_t*>(planar), pool->width, pool->height, view);
    const bool ok =
        encoderPrepare(w->encoder, &pool->convert, w->scratch, view, pts, pool->order, error);
    av_frame_free(&view);
    if (!ok)
        return false;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        w->busy = true;
        w->done = false;
    }
    pool->wake.notify_all();
    ++pool->put;
    return true;
}

bool encodePoolFinish(EncodePool* pool, EncodedSink* sink, std::string* error)
{
    while (pool->out < pool->put)
        if (!handOut(pool, sink, error))
            return false;
    return true;
}

void encodePoolClose(EncodePool* pool)
{
    if (!pool)
        return;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->stop = true;
    }
    pool->wake.notify_all();
    for (Worker& w : pool->workers) {
        if (w.thread.joinable())
            w.thread.join();
        freePackets(&w.packets);
        avcodec_free_context(&w.encoder);
        av_frame_free(&w.scratch);
    }
    fieldConvertFree(&pool->convert);
    delete pool;
}

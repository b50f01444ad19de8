#include "fxhost/media/smart.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <unistd.h>

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
}

#include "fxhost/media/advice.h"
#include "fxhost/media/audio.h"
#include "fxhost/media/avtext.h"
#include "fxhost/media/clip.h"
#include "fxhost/media/container.h"
#include "fxhost/media/convert.h"
#include "fxhost/media/encoder.h"
#include "fxhost/media/framehead.h"
#include "fxhost/media/framepool.h"
#include "fxhost/media/outputio.h"
#include "fxhost/media/spanencode.h"
#include "fxhost/render/progress.h"
#include "fxhost/render/renderplan.h"
#include "fxhost/y4m/output.h"

namespace {

struct Render {
    const Job* job = nullptr;
    bool transition = true;
    MediaClip a, b;
    int64_t offset = 0, span = 0, total = 0;
    bool copyA = false, copyB = false;  // outside the span, packets copied
    AVFormatContext* muxer = nullptr;
    OutputFile out;
    MuxerOutput output;  // the muxer's writes into out
    AVStream* video = nullptr;
    AVCodecContext* encoder = nullptr;
    EncoderLike like;               // how it was set up
    EncoderOptions encoderOptions;  // the user's
    int64_t frameBytes = 0;         // D-10's: every frame's size
    // The span's frames on encoders of their own, on threads; frames put to it.
    EncodePool* pool = nullptr;
    SharedFrames* frames = nullptr;  // the buffers of A's and B's decoded pictures
    int64_t spanPut = 0;
    AVRational frameTime{1, 25};  // the encoder's time base: one frame
    FieldConvert toEncoder, toPlanar;
    AVFrame* decoded = nullptr;  // for the feeding thread
    AVFrame* encoded = nullptr;  // the main thread's
    // The audio: a track for each audio stream of A or B (the more of the two),
    // each A's stream then B's of the same place, silence where a clip has none.
    AudioDemux demuxA, demuxB;
    // Compressed audio is copied where it is not mixed, from demuxers of its own:
    // A's packets before the crossfade, B's after it (all of A's in an effect),
    // and the stretch between encoded in A's codec, whole packets of it.
    AudioDemux copiedA, copiedB;
    struct Track {
        AudioIn a, b;
        AudioOut out;  // its stream; its encoder where any of it is encoded
        bool copy = false, copyB = false;
        AudioPackets packetsA, packetsB;
        int phase = 0;  // A's packets, the encoded stretch, B's packets
        // A's decoded samples of late, [historyEnd - their count, historyEnd), the
        // run-up of the encoded stretch.
        std::vector<std::vector<double>> history;
        int64_t historyEnd = 0;
        int64_t fed = 0;  // where the encoder's samples end
    };
    std::vector<Track> tracks;
    bool equalPower = false;
    int64_t written = 0;  // output frames
    Progress progress;
    Y4mInfo info;
    AVRational aspect{0, 1};  // A's pixel aspect, the container's or else the codec's
};

// The sample where output frame n begins.
int64_t sampleAt(const Render* r, int sampleRate, int64_t n)
{
    return av_rescale_rnd(n, (int64_t)sampleRate * r->a.rate.den, r->a.rate.num, AV_ROUND_NEAR_INF);
}

// Samples [s0, s1) of a track: A's, the crossfade, B's.
bool mixTrack(Render* r, Render::Track* t, int64_t s0, int64_t s1,
              std::vector<std::vector<double>>* all, std::string* error)
{
    const int rate = t->out.encoder->sample_rate;
    std::vector<std::vector<double>> mixed, other;
    const int64_t fadeStart = sampleAt(r, rate, r->offset),
                  fadeEnd = sampleAt(r, rate, r->offset + r->span);
    // Each part of the frame's samples from its clip.
    const int64_t cuts[4] = {s0, std::min(std::max(fadeStart, s0), s1),
                             std::min(std::max(fadeEnd, s0), s1), s1};
    all->assign((size_t)t->out.channels, std::vector<double>());
    for (int part = 0; part < 3; ++part) {
        const int len = (int)(cuts[part + 1] - cuts[part]);
        if (len <= 0)
            continue;
        if (part == 0 && !audioInRead(&t->a, &mixed, len, error))
            return false;
        if (part == 2 && !audioInRead(&t->b, &mixed, len, error))
            return false;
        if (part == 1) {
            if (!audioInRead(&t->a, &mixed, len, error) || !audioInRead(&t->b, &other, len, error))
                return false;
            for (int i = 0; i < len; ++i) {
                double ga, gb;
                audioFadeGains(r->equalPower, cuts[1] + i - fadeStart, fadeEnd - fadeStart, &ga,
                               &gb);
                for (size_t c = 0; c < mixed.size(); ++c)
                    mixed[c][(size_t)i] = mixed[c][(size_t)i] * ga + other[c][(size_t)i] * gb;
            }
        }
        for (size_t c = 0; c < all->size(); ++c)
            (*all)[c].insert((*all)[c].end(), mixed[c].begin(), mixed[c].end());
    }
    return true;
}

// Copies a clip's packets that start before `before`, while they end by `endBy`:
// 1 where one that ends later waits, 0 where none is left to copy before, -1
// on failure. Packets that end before the output starts are left out, but for
// those a decoder is told to skip (an encoder's priming, at the clip's start).
int copyPackets(Render* r, Render::Track* t, AudioPackets* p, int64_t before, int64_t endBy,
                std::string* error)
{
    for (;;) {
        int64_t start, end;
        const int got = audioPacketsPeek(p, &start, &end, error);
        if (got <= 0)
            return got;
        if (end <= 0 && !audioPacketsPriming(p)) {
            audioPacketsDrop(p);
            continue;
        }
        if (start >= before)
            return 0;
        if (end > endBy)
            return 1;
        if (!audioPacketsCopy(p, r->muxer, t->out.stream, error))
            return -1;
    }
}

// The encoded stretch of a transition's track begins: where A's copied packets
// end, at the latest where the crossfade starts, with a run-up of A's samples
// before it for the encoder whose packets are left out. It ends, where B's
// packets are copied, at the start of B's first packet after the crossfade,
// moved later by less than a packet so that the stretch is whole packets: B's
// audio is moved with it, in the crossfade too.
bool startEncoding(Render* r, Render::Track* t, std::string* error)
{
    AudioOut* out = &t->out;
    const int rate = out->encoder->sample_rate, size = out->encoder->frame_size;
    const int64_t fadeStart = sampleAt(r, rate, r->offset),
                  fadeEnd = sampleAt(r, rate, r->offset + r->span);
    int64_t from = fadeStart;
    if (t->packetsA.ended != AV_NOPTS_VALUE)
        from = std::min(from, t->packetsA.ended);
    else if (t->packetsA.held)
        from = std::min(from, t->packetsA.start);
    audioPacketsDrop(&t->packetsA);
    t->phase = 1;
    out->keepFrom = from;
    if (t->copyB) {
        int64_t start = 0, end;
        int got;
        while ((got = audioPacketsPeek(&t->packetsB, &start, &end, error)) > 0 && start < fadeEnd)
            audioPacketsDrop(&t->packetsB);
        if (got < 0)
            return false;
        t->copyB = got > 0;
        if (!t->copyB)
            audioDemuxLeave(&r->copiedB, t->packetsB.track);
        if (t->copyB) {
            const int64_t until = from + (start - from + size - 1) / size * size,
                          later = until - start;
            t->packetsB.place += later;
            t->packetsB.start += later;
            t->packetsB.end += later;
            t->b.delay = later;
            out->keepUntil = until;
        }
    }
    // The run-up, from A's samples of late (silence before them): the encoder's
    // packets stand its priming earlier than its samples, and the packet at
    // `from` comes after at least one whole packet of A's samples.
    const int64_t priming = out->encoder->initial_padding;
    const int64_t runUp = from + priming - size * (2 + priming / size);
    const int64_t have = t->history.empty() ? 0 : (int64_t)t->history[0].size();
    std::vector<std::vector<double>> planes((size_t)out->channels);
    for (size_t c = 0; c < planes.size(); ++c) {
        for (int64_t s = runUp; s < t->historyEnd; ++s) {
            const int64_t i = s - (t->historyEnd - have);
            planes[c].push_back(i >= 0 ? t->history[c][(size_t)i] : 0.0);
        }
    }
    t->history.clear();
    out->pts = runUp;
    t->fed = t->historyEnd;
    return audioOutWrite(out, r->muxer, &planes, (int)(t->historyEnd - runUp), error);
}

bool finishEncoding(Render* r, Render::Track* t, int64_t before, std::string* error);

// A track whose packets are copied, under output frame n.
bool writeCopiedTrack(Render* r, Render::Track* t, int64_t n, std::string* error)
{
    const int rate = t->out.stream->codecpar->sample_rate;
    const int64_t s0 = sampleAt(r, rate, n), s1 = sampleAt(r, rate, n + 1);
    if (!r->transition)
        return copyPackets(r, t, &t->packetsA, s1, INT64_MAX, error) >= 0;
    const int64_t fadeStart = sampleAt(r, rate, r->offset);
    if (t->phase == 0) {
        if (n < r->offset) {
            // A's samples kept for the run-up: a few packets' worth.
            std::vector<std::vector<double>> planes;
            if (!audioInRead(&t->a, &planes, (int)(s1 - s0), error))
                return false;
            const size_t keep = (size_t)(s1 - s0) + 4 * (size_t)t->out.encoder->frame_size +
                                2 * (size_t)t->out.encoder->initial_padding;
            t->history.resize(planes.size());
            for (size_t c = 0; c < planes.size(); ++c) {
                std::vector<double>* h = &t->history[c];
                h->insert(h->end(), planes[c].begin(), planes[c].end());
                if (h->size() > keep)
                    h->erase(h->begin(), h->end() - (std::ptrdiff_t)keep);
            }
            t->historyEnd = s1;
        }
        const int got = copyPackets(r, t, &t->packetsA, s1, fadeStart, error);
        if (got < 0)
            return false;
        if (got == 0 && n < r->offset)
            return true;
        if (!startEncoding(r, t, error))
            return false;
        if (t->fed >= s1)
            return true;
    }
    if (t->phase == 1) {
        std::vector<std::vector<double>> all;
        if (!mixTrack(r, t, s0, s1, &all, error) ||
            !audioOutWrite(&t->out, r->muxer, &all, (int)(s1 - s0), error))
            return false;
        t->fed = s1;
        // Once the encoder has had what its last packet before B's needs.
        const int64_t margin = t->out.encoder->initial_padding + 2 * t->out.encoder->frame_size;
        if (!t->copyB || t->fed < t->out.keepUntil + margin)
            return true;
        return finishEncoding(r, t, s1, error);
    }
    return copyPackets(r, t, &t->packetsB, s1, INT64_MAX, error) >= 0;
}

// A track's encoded stretch ends: B's packets follow, from `before` on.
bool finishEncoding(Render* r, Render::Track* t, int64_t before, std::string* error)
{
    if (!audioOutFinish(&t->out, r->muxer, error))
        return false;
    if (!t->copyB)
        return true;
    t->phase = 2;
    audioDemuxLeave(&r->demuxA, t->a.track);
    audioDemuxLeave(&r->demuxB, t->b.track);
    return copyPackets(r, t, &t->packetsB, before, INT64_MAX, error) >= 0;
}

// One track's audio under output frame n: A's, the crossfade, B's.
bool writeTrack(Render* r, Render::Track* t, int64_t n, std::string* error)
{
    if (t->copy)
        return writeCopiedTrack(r, t, n, error);
    const int rate = t->out.encoder->sample_rate;
    const int64_t s0 = sampleAt(r, rate, n), s1 = sampleAt(r, rate, n + 1);
    const int count = (int)(s1 - s0);
    std::vector<std::vector<double>> all;
    if (!r->transition)
        return audioInRead(&t->a, &all, count, error) &&
               audioOutWrite(&t->out, r->muxer, &all, count, error);
    return mixTrack(r, t, s0, s1, &all, error) &&
           audioOutWrite(&t->out, r->muxer, &all, count, error);
}

bool writeAudio(Render* r, int64_t n, std::string* error)
{
    for (Render::Track& t : r->tracks)
        if (!writeTrack(r, &t, n, error))
            return false;
    return true;
}

bool writeEncoded(Render* r, AVPacket* packet, std::string* error)
{
    // Pictures that stand alone are never reordered: each is decoded when shown,
    // as the copied ones around it are.
    if (r->copyA)
        packet->dts = packet->pts;
    // D-10's frames are all of one size: one short of it ends in zero bytes, which
    // MPEG-2 takes before a start code.
    const int size = packet->size;
    if (r->frameBytes > size) {
        if (av_grow_packet(packet, (int)(r->frameBytes - size)) < 0) {
            *error = "out of memory";
            return false;
        }
        memset(packet->data + size, 0, (size_t)(r->frameBytes - size));
    }
    av_packet_rescale_ts(packet, r->frameTime, r->video->time_base);
    packet->stream_index = r->video->index;
    const int e = av_interleaved_write_frame(r->muxer, packet);
    if (e < 0)
        *error = r->out.path + ": cannot write the video: " + avErrorText(e);
    return e >= 0;
}

bool writeVideoPackets(Render* r, std::string* error)
{
    AVPacket* packet = av_packet_alloc();
    int e;
    while ((e = avcodec_receive_packet(r->encoder, packet)) == 0)
        if (!writeEncoded(r, packet, error)) {
            av_packet_free(&packet);
            return false;
        }
    av_packet_free(&packet);
    if (e != AVERROR(EAGAIN) && e != AVERROR_EOF) {
        *error = "cannot encode the video: " + avErrorText(e);
        return false;
    }
    return true;
}

// Output frame n, from a picture in any layout: converted field by field to the
// encoder's, encoded.
bool encodeFrame(Render* r, const AVFrame* picture, std::string* error)
{
    return encoderPrepare(r->encoder, &r->toEncoder, r->encoded, picture, r->written, r->info.order,
                          error) &&
           encoderSend(r->encoder, r->encoded, error) && writeVideoPackets(r, error);
}

bool frameDone(Render* r, std::string* error)
{
    if (!writeAudio(r, r->written, error))
        return false;
    ++r->written;
    progressUpdate(&r->progress, r->written);
    return true;
}

bool copyPacket(Render* r, MediaClip* clip, std::string* error)
{
    AVPacket* packet = av_packet_alloc();
    const int got = mediaReadPacket(clip, packet, error);
    if (got == 0)
        *error = clip->name + " is cut short: it ends at " +
                 mediaFrameTime(clip, clip->packetsRead) + ", " +
                 frameCountText(clip->frames - clip->packetsRead) + " before its stated end";
    bool ok = got > 0;
    // Damage outside the span is copied as it is, with a warning.
    const std::string damage = ok ? packetDamage(&clip->check, packet) : "";
    if (!damage.empty())
        mediaDamageWarn(clip, clip->packetsRead - 1, damage, "copied");
    if (ok) {
        packet->stream_index = r->video->index;
        packet->pts = packet->dts = r->written;
        packet->duration = 1;
        packet->pos = -1;
        av_packet_rescale_ts(packet, r->frameTime, r->video->time_base);
        const int e = av_interleaved_write_frame(r->muxer, packet);
        if (e < 0) {
            *error = r->out.path + ": cannot write the video: " + avErrorText(e);
            ok = false;
        }
    }
    av_packet_free(&packet);
    if (ok)
        ++r->progress.copied;
    return ok && frameDone(r, error);
}

// A frame outside the span that cannot be copied: decoded, encoded again.
bool reencodeFrame(Render* r, MediaClip* clip, std::string* error)
{
    clip->refuseDamage = false;  // outside the span: decoded as it is, with a warning
    const int got = mediaDecodeFrame(clip, -1, r->decoded, error);
    clip->refuseDamage = true;
    if (got == 0)
        *error =
            clip->name + " is cut short: it ends at " + mediaFrameTime(clip, clip->framesDecoded);
    if (got <= 0)
        return false;
    const bool ok = encodeFrame(r, r->decoded, error);
    av_frame_unref(r->decoded);
    ++r->progress.encoded;
    return ok && frameDone(r, error);
}

// The span's frames for the engine, on its feeding thread: decoded, converted to
// 4:2:2 8-bit field by field.
struct SpanFeed {
    Render* r;
    int64_t limitA, limitB;
    FieldConvert convertA, convertB;
};

bool spanPicture(Render* r, MediaClip* clip, int64_t limit, FieldConvert* convert,
                 std::vector<uint8_t>* planar, std::string* error)
{
    const int got = mediaDecodeFrame(clip, limit, r->decoded, error);
    if (got == 0)
        *error = clip->name + " is cut short: it ends at " +
                 mediaFrameTime(clip, clip->framesDecoded) + ", inside the span";
    if (got <= 0)
        return false;
    // Converted straight into the bytes the engine takes.
    planar->resize(y4mFrameBytes(&r->info));
    AVFrame* view = av_frame_alloc();
    bool ok = view != nullptr;
    if (ok) {
        planarView(planar->data(), r->info.width, r->info.height, view);
        ok = fieldConvert(convert, r->decoded, view, error);
    } else {
        *error = "out of memory";
    }
    av_frame_free(&view);
    av_frame_unref(r->decoded);
    return ok;
}

bool spanNext(void* state, std::vector<uint8_t>* a, std::vector<uint8_t>* b, std::string* error)
{
    SpanFeed* feed = static_cast<SpanFeed*>(state);
    Render* r = feed->r;
    return spanPicture(r, &r->a, feed->limitA, &feed->convertA, a, error) &&
           (!b || spanPicture(r, &r->b, feed->limitB, &feed->convertB, b, error));
}

// A frame of the span encoded on the pool's threads: its packets, its audio.
bool pooledFrame(void* state, std::vector<AVPacket*>* packets, std::string* error)
{
    Render* r = static_cast<Render*>(state);
    for (AVPacket* p : *packets)
        if (!writeEncoded(r, p, error))
            return false;
    ++r->progress.rendered;
    return frameDone(r, error);
}

// A rendered frame: back to the encoder's layout, encoded, with its audio.
bool spanPut(void* state, const uint8_t* frame, std::string* error)
{
    Render* r = static_cast<Render*>(state);
    if (r->pool) {
        EncodedSink sink{r, pooledFrame};
        return encodePoolPut(r->pool, frame, r->offset + r->spanPut++, &sink, error);
    }
    AVFrame* p = av_frame_alloc();
    p->format = AV_PIX_FMT_YUV422P;
    p->width = r->info.width;
    p->height = r->info.height;
    bool ok = av_frame_get_buffer(p, 0) >= 0;
    if (ok) {
        planarToFrame(frame, p);
        ok = encodeFrame(r, p, error);
    } else {
        *error = "out of memory";
    }
    av_frame_free(&p);
    if (ok)
        ++r->progress.rendered;
    return ok && frameDone(r, error);
}

bool renderSpan(Render* r, RenderEngine* engine, std::string* error)
{
    SpanJob job;
    job.job = r->job;
    job.info = r->info;
    job.transition = r->transition;
    job.frames = r->span;
    SpanFeed feed;
    feed.r = r;
    // Copied frames follow the span: its decoding takes only the span's packets.
    feed.limitA = r->copyA ? r->offset + r->span : -1;
    feed.limitB = r->copyB ? r->span : -1;
    SpanSource source{&feed, spanNext};
    SpanSink sink{r, spanPut};
    // A's frame and B's are decoded in turn and let go once converted: one set of
    // buffers serves both.
    if (r->transition) {
        r->frames = sharedFramesNew();
        sharedFramesAttach(r->frames, r->a.decoder);
        sharedFramesAttach(r->frames, r->b.decoder);
    }
    // Frames that stand alone, between copied ones, are encoded on threads, each
    // with an encoder of its own.
    const int encoders = r->copyA ? encodePoolSize(r->encoder) : 1;
    if (encoders > 1) {
        r->pool = encodePoolOpen(r->encoder->codec, &r->like, encoders, r->info.width,
                                 r->info.height, r->info.order, error);
        if (!r->pool)
            return false;
    }
    bool ok = engine->open(engine, &job, error);
    r->progress.engine = engine->name;
    if (ok)
        ok = engine->render(engine, &source, &sink, error);
    engine->close(engine);
    fieldConvertFree(&feed.convertA);
    fieldConvertFree(&feed.convertB);
    if (r->pool) {
        EncodedSink pooled{r, pooledFrame};
        ok = ok && encodePoolFinish(r->pool, &pooled, error);
        encodePoolClose(r->pool);
        r->pool = nullptr;
        return ok;
    }
    // Copied packets come next: every encoded one goes out first.
    const bool copyNext = r->transition ? r->copyB : r->copyA;
    if (ok && copyNext) {
        avcodec_send_frame(r->encoder, nullptr);
        ok = writeVideoPackets(r, error);
    }
    return ok;
}

// A track's packets from A (and from B where they are copied too), each placed
// against its clip's video.
bool openCopy(Render* r, Render::Track* t, int track, std::string* error)
{
    const AVCodecParameters* par = t->out.stream->codecpar;
    const AVRational sample{1, par->sample_rate};
    if (!r->copiedA.format && !audioDemuxOpen(&r->copiedA, r->a.path, error))
        return false;
    t->packetsA.demux = &r->copiedA;
    t->packetsA.track = track;
    t->packetsA.rate = par->sample_rate;
    t->packetsA.frameSize = par->frame_size;
    t->packetsA.place =
        -av_rescale_q_rnd(r->copiedA.videoStart, r->copiedA.videoBase, sample, AV_ROUND_NEAR_INF);
    if (!t->copyB)
        return true;
    if (!r->copiedB.format && !audioDemuxOpen(&r->copiedB, r->b.path, error))
        return false;
    t->packetsB = t->packetsA;
    t->packetsB.demux = &r->copiedB;
    t->packetsB.keepSkip = false;
    t->packetsB.place =
        sampleAt(r, par->sample_rate, r->offset) -
        av_rescale_q_rnd(r->copiedB.videoStart, r->copiedB.videoBase, sample, AV_ROUND_NEAR_INF);
    return true;
}

// A D-10 clip's output in MXF stays D-10 (FFmpeg's mxf_d10 muxer: its label, every
// frame of one size) where that muxer holds what the output carries: A's codec
// and at most one audio stream, of 16- or 24-bit PCM. Else the generic muxer, with
// a line that says why.
const AVOutputFormat* d10Format(Render* r, const AVOutputFormat* format)
{
    const Job* job = r->job;
    if (strcmp(format->name, "mxf") || !mxfIsD10(r->a.path))
        return format;
    std::vector<AVStream*> audio = audioStreams(r->a.format);
    if (r->transition && audioStreams(r->b.format).size() > audio.size())
        audio = audioStreams(r->b.format);
    const AVCodec* named = avcodec_find_encoder_by_name(job->audioCodec.c_str());
    const AVCodecID codec = named            ? named->id
                            : !audio.empty() ? audio[0]->codecpar->codec_id
                                             : AV_CODEC_ID_NONE;
    const char* why =
        audio.size() > 1 ? "D-10 holds one audio stream"
        : !audio.empty() && codec != AV_CODEC_ID_PCM_S16LE && codec != AV_CODEC_ID_PCM_S24LE
            ? "D-10 holds only 16- or 24-bit PCM audio"
            : nullptr;
    if (!why)
        return av_guess_format("mxf_d10", nullptr, nullptr);
    fprintf(stderr, "fxhost: %s: written as generic MXF, not D-10 as %s is: %s\n",
            job->output.c_str(), r->a.name.c_str(), why);
    return format;
}

bool openOutput(Render* r, RenderEngine* engine, std::string* error)
{
    const Job* job = r->job;
    const AVOutputFormat* format = av_guess_format(nullptr, job->output.c_str(), nullptr);
    if (!format) {
        *error = job->output + ": its name tells no container (give it an extension: .mov, "
                               ".mkv, .avi, .mxf...)";
        return false;
    }
    const AVCodecParameters* par = r->a.format->streams[r->a.video]->codecpar;
    const AVCodec* codec = nullptr;
    if (!job->videoCodec.empty()) {
        codec = avcodec_find_encoder_by_name(job->videoCodec.c_str());
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
            *error = "unknown video codec '" + job->videoCodec +
                     "' (FFmpeg's encoder names: ffmpeg -encoders lists them)";
            return false;
        }
    } else {
        codec = encoderFindLike(par, &r->a.firstPacket);
        if (!codec) {
            *error = r->a.name + ": FFmpeg has no encoder for its video (" +
                     avcodec_get_name(par->codec_id) + "): give another with -c:v";
            return false;
        }
    }
    if (!containerHolds(format, codec->id)) {
        const std::string others = encoderChoices(format);
        *error = job->output + ": " + format->name + " cannot hold " + avcodec_get_name(codec->id) +
                 " video; give " + (others.empty() ? "" : others + " or ") + "another container";
        return false;
    }
    const bool sameCodec = job->videoCodec.empty();
    if (sameCodec && codec->id == AV_CODEC_ID_MPEG2VIDEO)
        format = d10Format(r, format);
    const bool d10 = !strcmp(format->name, "mxf_d10");
    if (d10)
        r->frameBytes = encoderFrameBytes(par->bit_rate, r->a.rate);
    r->copyA = sameCodec && r->a.intraOnly;
    if (sameCodec && !r->a.intraOnly)
        fprintf(stderr,
                "fxhost: %s is long-GOP video (%s): the whole video is re-encoded this time\n",
                r->a.name.c_str(), avcodec_get_name(par->codec_id));
    if (r->transition && r->copyA) {
        std::string why = r->b.intraOnly
                              ? encoderDiffers(par, r->b.format->streams[r->b.video]->codecpar)
                              : "it is long-GOP video";
        // D-10's frames are all of one size, which only D-10's own are sure to be.
        if (why.empty() && d10 && !mxfIsD10(r->b.path))
            why = "it is not D-10, as the output is";
        r->copyB = why.empty();
        if (!r->copyB)
            fprintf(stderr, "fxhost: %s: its frames are re-encoded, as %s\n", r->b.name.c_str(),
                    why.c_str());
    }
    // The output file: checked and opened before anything is written.
    OutputRules rules = jobOutputRules(job);
    if (!outputOpen(&r->out, job->output, &rules, error))
        return false;
    avformat_alloc_output_context2(&r->muxer, format, nullptr, nullptr);
    if (!r->muxer || !muxerOutputOpen(&r->output, &r->out, r->muxer, error))
        return false;
    r->video = avformat_new_stream(r->muxer, nullptr);
    EncoderLike like;
    like.name = r->a.name;
    like.par = par;
    like.rate = r->a.rate;
    like.aspect = r->aspect;
    like.order = r->info.order;
    like.intraOnly = r->a.intraOnly;
    like.firstPacketSize = r->a.firstPacketSize;
    like.sameCodec = sameCodec;
    like.globalHeader = (format->flags & AVFMT_GLOBALHEADER) != 0;
    if (!encoderOptionsRead(codec, &job->encoderOptions, &r->encoderOptions, error))
        return false;
    like.options = &r->encoderOptions;
    like.gop = r->a.gopKnown ? &r->a.gop : nullptr;
    like.averageRate = r->a.averageRate;
    if (sameCodec) {
        like.firstFrame = &r->a.firstPacket;
        like.startFrame = r->copyA ? r->offset : 0;
    }
    r->like = like;
    r->encoder = encoderOpenLike(codec, &like, error);
    if (!r->encoder)
        return false;
    r->frameTime = r->encoder->time_base;
    r->encoded = av_frame_alloc();
    r->encoded->format = r->encoder->pix_fmt;
    r->encoded->width = r->encoder->width;
    r->encoded->height = r->encoder->height;
    // Packets of A's stream and encoded ones stand together only under one stream
    // header.
    const AVCodecContext* e = r->encoder;
    if (r->copyA && !encoderSameHeader(e, par)) {
        fprintf(stderr,
                "fxhost: %s: the encoder's stream header differs from the clip's: the whole "
                "video is re-encoded\n",
                r->a.name.c_str());
        r->copyA = r->copyB = false;
    }
    if (r->copyA) {
        avcodec_parameters_copy(r->video->codecpar, par);
        unsigned tag = 0;
        if (format->codec_tag &&
            av_codec_get_id(format->codec_tag, par->codec_tag) != par->codec_id)
            r->video->codecpar->codec_tag = 0;
        else if (!format->codec_tag || !av_codec_get_tag2(format->codec_tag, par->codec_id, &tag))
            r->video->codecpar->codec_tag = 0;
    } else {
        avcodec_parameters_from_context(r->video->codecpar, e);
    }
    r->video->time_base = r->frameTime;
    r->video->avg_frame_rate = r->video->r_frame_rate = r->a.rate;
    r->video->sample_aspect_ratio = r->video->codecpar->sample_aspect_ratio = r->aspect;
    const AVStream* source = r->a.format->streams[r->a.video];
    av_dict_copy(&r->video->metadata, source->metadata, 0);
    av_dict_copy(&r->muxer->metadata, r->a.format->metadata, 0);
    av_dict_set(&r->muxer->metadata, "encoder", nullptr, 0);
    av_dict_set(&r->video->metadata, "encoder", nullptr, 0);
    // The audio: A's streams, each crossing to B's of the same place, then B's
    // beyond A's count, from silence; each output stream in its reference's codec
    // and parameters, with its metadata.
    std::vector<AVStream*> references = audioStreams(r->a.format);
    const size_t ofA = references.size();
    if (r->transition) {
        const std::vector<AVStream*> ofB = audioStreams(r->b.format);
        for (size_t k = ofA; k < ofB.size(); ++k)
            references.push_back(ofB[k]);
    }
    // -c:a: every stream in that codec.
    const AVCodec* audioCodec = nullptr;
    const int64_t audioBitRate = job->audioBitRate;
    if (!job->audioCodec.empty() && !(audioCodec = audioEncoderNamed(job->audioCodec, error)))
        return false;
    // Where the container does not say it holds such a stream of B's codec, the
    // stream is made like A's first (its codec, rate and layout), with B's metadata.
    std::vector<const AVStream*> audioLike(references.begin(), references.end());
    for (size_t k = ofA; !audioCodec && ofA && k < references.size(); ++k) {
        const AVCodecID own = references[k]->codecpar->codec_id;
        if (own == references[0]->codecpar->codec_id || containerHolds(format, own))
            continue;
        audioLike[k] = references[0];
        fprintf(stderr,
                "fxhost: %s: its audio stream %zu is written as %s's first is (%s): %s does not "
                "say it holds %s\n",
                r->b.name.c_str(), k + 1, r->a.name.c_str(),
                avcodec_get_name(references[0]->codecpar->codec_id), format->name,
                avcodec_get_name(own));
    }
    // A codec the container says it cannot hold is refused before anything is
    // written, naming one it holds.
    for (const AVStream* like : audioLike) {
        const AVCodecID id = audioCodec ? audioCodec->id : like->codecpar->codec_id;
        if (containerHolds(format, id))
            continue;
        const AVCodec* fits = avcodec_find_encoder(format->audio_codec);
        *error = job->output + ": " + format->name + " cannot hold " + avcodec_get_name(id) +
                 " audio" +
                 (fits && containerHolds(format, fits->id)
                      ? std::string("; give -c:a ") + fits->name
                      : std::string("; give -c:a with a codec it holds"));
        return false;
    }
    if (!references.empty()) {
        if (!audioDemuxOpen(&r->demuxA, r->a.path, error) ||
            (r->transition && !audioDemuxOpen(&r->demuxB, r->b.path, error)))
            return false;
    }
    r->tracks.resize(references.size());
    for (size_t k = 0; k < references.size(); ++k) {
        Render::Track* t = &r->tracks[k];
        // A's compressed audio in its own codec: its packets copied.
        const AVStream* own = references[k];
        t->copy = !audioCodec && k < ofA && audioCopies(own->codecpar);
        if (t->copy && !r->transition) {
            t->out.stream = audioCopyStream(r->muxer, own, own->metadata);
            if (!t->out.stream) {
                *error = "out of memory";
                return false;
            }
            if (!openCopy(r, t, (int)k, error))
                return false;
            audioDemuxLeave(&r->demuxA, (int)k);
            continue;
        }
        if (!audioOutOpen(&t->out, r->muxer, audioLike[k], audioCodec, audioBitRate,
                          references[k]->metadata, error))
            return false;
        if (t->copy && r->transition) {
            // Across a transition only where the encoder makes packets of the same
            // kind and fixed size, for the stretch between A's and B's packets.
            const AVCodecContext* e = t->out.encoder;
            const AVCodecParameters* pa = own->codecpar;
            t->copy = e->codec_id == pa->codec_id && e->frame_size > 0 &&
                      !(e->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
                      (pa->profile == FF_PROFILE_UNKNOWN || e->profile == pa->profile);
            const std::vector<AVStream*> ofB = audioStreams(r->b.format);
            const AVCodecParameters* pb = k < ofB.size() ? ofB[k]->codecpar : nullptr;
            t->copyB = t->copy && pb && pb->codec_id == pa->codec_id &&
                       pb->sample_rate == pa->sample_rate && pb->profile == pa->profile &&
                       !av_channel_layout_compare(&pb->ch_layout, &pa->ch_layout);
            if (t->copy && (avcodec_parameters_copy(t->out.stream->codecpar, pa) < 0 ||
                            !openCopy(r, t, (int)k, error)))
                return false;
            if (t->copy)
                t->out.stream->codecpar->codec_tag = 0;  // the output container's own
            // AAC that A carries in ADTS frames (MPEG-TS) is encoded into them too.
            int64_t start, end;
            const int got = t->copy && pa->codec_id == AV_CODEC_ID_AAC
                                ? audioPacketsPeek(&t->packetsA, &start, &end, error)
                                : 0;
            if (got < 0)
                return false;
            const AVPacket* first = t->packetsA.held;
            if (got > 0 && first->size >= 2 && (AV_RB16(first->data) & 0xfff6) == 0xfff0 &&
                !audioOutAdts(&t->out, error))
                return false;
        }
        if (!audioInOpen(&t->a, &r->demuxA, (int)k, t->out.stream->codecpar, error) ||
            (r->transition &&
             !audioInOpen(&t->b, &r->demuxB, (int)k, t->out.stream->codecpar, error)))
            return false;
    }
    // Each demuxer reads only the streams its readers take.
    for (size_t k = 0; k < r->tracks.size(); ++k) {
        if (!r->tracks[k].copy)
            audioDemuxLeave(&r->copiedA, (int)k);
        if (!r->tracks[k].copyB)
            audioDemuxLeave(&r->copiedB, (int)k);
    }
    (void)engine;
    const int err = avformat_write_header(r->muxer, nullptr);
    if (err < 0) {
        *error = job->output + ": cannot write its header: " + avErrorText(err);
        return false;
    }
    return true;
}

bool run(Render* r, RenderEngine* engine, std::string* error)
{
    const Job* job = r->job;
    const AVCodecParameters* par = r->a.format->streams[r->a.video]->codecpar;
    r->info.width = par->width;
    r->info.height = par->height;
    r->info.rateNum = r->a.rate.num;
    r->info.rateDen = r->a.rate.den;
    r->info.order = r->a.order;
    r->aspect =
        av_guess_sample_aspect_ratio(r->a.format, r->a.format->streams[r->a.video], nullptr);
    if (r->aspect.num > 0) {
        r->info.aspectNum = r->aspect.num;
        r->info.aspectDen = r->aspect.den;
    }
    if (par->color_range != AVCOL_RANGE_UNSPECIFIED)
        r->info.tags =
            par->color_range == AVCOL_RANGE_JPEG ? "XCOLORRANGE=FULL" : "XCOLORRANGE=LIMITED";
    RenderPlan plan;
    if (!planRender(job, &r->info, r->transition, r->a.frames, r->transition ? r->b.frames : -1,
                    r->a.name, r->transition ? r->b.name : "", &plan, error))
        return false;
    if (r->transition) {
        r->offset = plan.timeline.offset;
        r->span = plan.timeline.duration;
        r->total = r->offset + r->b.frames;
    } else {
        r->offset = plan.span.offset;
        r->span = plan.span.frames;
        r->total = r->a.frames;
    }
    if (!openOutput(r, engine, error))
        return false;
    r->decoded = av_frame_alloc();
    r->progress.copied = 0;
    progressStart(&r->progress, progressModeFor(job->quiet, job->progress, isatty(2)), r->total,
                  av_q2d(r->a.rate));
    // Before the span: A.
    for (int64_t n = 0; n < r->offset; ++n)
        if (!(r->copyA ? copyPacket(r, &r->a, error) : reencodeFrame(r, &r->a, error)))
            return false;
    if (!renderSpan(r, engine, error))
        return false;
    // After it: the rest of B, or of A.
    MediaClip* rest = r->transition ? &r->b : &r->a;
    const bool copyRest = r->transition ? r->copyB : r->copyA;
    while (r->written < r->total)
        if (!(copyRest ? copyPacket(r, rest, error) : reencodeFrame(r, rest, error)))
            return false;
    if (!copyRest) {
        avcodec_send_frame(r->encoder, nullptr);
        if (!writeVideoPackets(r, error))
            return false;
    }
    mediaDamageSummary(&r->a);
    if (r->transition)
        mediaDamageSummary(&r->b);
    // The encoders' last packets, and B's that follow where the video ended
    // before they were due.
    for (Render::Track& t : r->tracks)
        if (!(t.copy && t.phase == 1
                  ? finishEncoding(r, &t, sampleAt(r, t.out.encoder->sample_rate, r->total), error)
                  : audioOutFinish(&t.out, r->muxer, error)))
            return false;
    const int err = av_write_trailer(r->muxer);
    if (err < 0) {
        *error = job->output + ": cannot finish it: " + avErrorText(err);
        return false;
    }
    return muxerOutputFlush(&r->output, error);
}

}  // namespace

bool mediaRender(const Job* job, bool transition, RenderEngine* engine, std::string* error,
                 Progress* counts)
{
    Render* r = new Render;
    r->job = job;
    r->transition = transition;
    r->equalPower = job->audioFade == AUDIO_FADE_EQUAL_POWER;
    bool ok = mediaClipOpen(&r->a, job->clips[0], job->fieldOrder, error) &&
              (!transition || adviceOpenB(&r->b, &r->a, job->clips[1], job->fieldOrder, error));
    ok = ok && run(r, engine, error);
    if (!ok)
        muxerOutputFailure(&r->output, error);
    muxerOutputClose(&r->output);
    if (ok && outputCommit(&r->out, error)) {
        progressFinish(&r->progress, r->written);
    } else {
        progressAbandon(&r->progress);
        if (!ok)
            outputAbandon(&r->out);
        ok = false;
    }
    if (counts)
        *counts = r->progress;
    avformat_free_context(r->muxer);
    encodePoolClose(r->pool);
    avcodec_free_context(&r->encoder);
    encoderOptionsFree(&r->encoderOptions);
    av_frame_free(&r->decoded);
    av_frame_free(&r->encoded);
    fieldConvertFree(&r->toEncoder);
    fieldConvertFree(&r->toPlanar);
    for (Render::Track& t : r->tracks) {
        audioPacketsDrop(&t.packetsA);
        audioPacketsDrop(&t.packetsB);
        audioInClose(&t.a);
        audioInClose(&t.b);
        audioOutClose(&t.out);
    }
    audioDemuxClose(&r->demuxA);
    audioDemuxClose(&r->demuxB);
    audioDemuxClose(&r->copiedA);
    audioDemuxClose(&r->copiedB);
    mediaClipClose(&r->a);
    mediaClipClose(&r->b);
    sharedFramesFree(r->frames);
    delete r;
    return ok;
}

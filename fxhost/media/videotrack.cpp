/*
 * Turns copied packets, single pictures and rendered span frames into timed packets of one muxed
 * stream. Times start as output frame numbers in units of the encoder's time base and are rescaled
 * just before each packet goes to the muxer. Encoded frames take one of two ways, the track's own
 * encoder or the span's pool, and both end in writeEncoded. videoTrackStream must come before
 * videoTrackSpanOpen, since it sets the flag that decides whether a pool is considered.
 */
#include "fxhost/media/videotrack.h"

#include <string.h>

#include "fxhost/media/avtext.h"

bool videoTrackOpen(VideoTrack* v, MuxerOutput* output, AVFormatContext* muxer,
                    const AVCodec* codec, const EncoderLike* like,
                    const std::vector<ParamSetting>* given, std::string* error)
{
    v->output = output;
    v->order = like->order;
    v->stream = avformat_new_stream(muxer, nullptr);
    if (!encoderOptionsRead(codec, given, &v->options, error))
        return false;
    v->like = *like;
    // This points into the track itself, and the pool is later opened from the same settings, so
    // the track must stay at one address while it is in use.
    v->like.options = &v->options;
    v->encoder = encoderOpenLike(codec, &v->like, error);
    if (!v->encoder)
        return false;
    v->frameTime = v->encoder->time_base;
    v->encoded = av_frame_alloc();
    v->encoded->format = v->encoder->pix_fmt;
    v->encoded->width = v->encoder->width;
    v->encoded->height = v->encoder->height;
    return true;
}

void videoTrackStream(VideoTrack* v, const OutputPlan* plan, const AVOutputFormat* format,
                      const AVCodecParameters* par, AVRational rate, AVRational aspect,
                      const AVStream* source)
{
    v->standAlone = plan->copyA;
    v->frameBytes = plan->frameBytes;
    AVStream* s = v->stream;
    if (plan->copyA) {
        avcodec_parameters_copy(s->codecpar, par);
        unsigned tag = 0;
        // The source's tag is kept only if the container's table maps it to the same codec and has
        // a tag for that codec. In the other cases it becomes 0, which leaves the choice to the
        // muxer.
        if (format->codec_tag &&
            av_codec_get_id(format->codec_tag, par->codec_tag) != par->codec_id)
            s->codecpar->codec_tag = 0;
        else if (!format->codec_tag || !av_codec_get_tag2(format->codec_tag, par->codec_id, &tag))
            s->codecpar->codec_tag = 0;
    } else {
        avcodec_parameters_from_context(s->codecpar, v->encoder);
    }
    s->time_base = v->frameTime;
    s->avg_frame_rate = s->r_frame_rate = rate;
    s->sample_aspect_ratio = s->codecpar->sample_aspect_ratio = aspect;
    av_dict_copy(&s->metadata, source->metadata, 0);
    // A null value deletes the entry, which was copied from the source and speaks of how that file
    // was made.
    av_dict_set(&s->metadata, "encoder", nullptr, 0);
}

namespace {

bool writeEncoded(VideoTrack* v, AVPacket* packet, std::string* error)
{
    // Pictures that stand alone are never reordered: each is decoded when shown,
    // as the copied ones around it are.
    if (v->standAlone)
        packet->dts = packet->pts;
    // D-10's frames are all of one size: one short of it ends in zero bytes, which
    // MPEG-2 takes before a start code.
    const int size = packet->size;
    // The old size is kept because av_grow_packet changes packet->size. With frameBytes 1000 and a
    // packet of 940, bytes 940 to 999 are zeroed; a larger packet passes unchanged.
    if (v->frameBytes > size) {
        if (av_grow_packet(packet, (int)(v->frameBytes - size)) < 0) {
            *error = "out of memory";
            return false;
        }
        memset(packet->data + size, 0, (size_t)(v->frameBytes - size));
    }
    // The stream's time base is read here, not stored, as the muxer may change it when it writes
    // the header. Frame 3 at 1/25 becomes 1536 in a base of 1/12800.
    av_packet_rescale_ts(packet, v->frameTime, v->stream->time_base);
    packet->stream_index = v->stream->index;
    return muxerWritePacket(v->output, packet, "video", error);
}

// Takes out whatever the encoder has ready. EAGAIN (it wants another frame) and EOF (it is
// drained) are the normal ends of the loop; other codes are failures.
bool writePackets(VideoTrack* v, std::string* error)
{
    AVPacket* packet = av_packet_alloc();
    int e;
    while ((e = avcodec_receive_packet(v->encoder, packet)) == 0)
        if (!writeEncoded(v, packet, error)) {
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

// A frame of the span encoded on the pool's threads: its packets, then what
// follows them.
struct Pooled {
    VideoTrack* v;
    const VideoFrameDone* done;
};

bool pooledFrame(void* state, std::vector<AVPacket*>* packets, std::string* error)
{
    Pooled* p = static_cast<Pooled*>(state);
    for (AVPacket* packet : *packets)
        if (!writeEncoded(p->v, packet, error))
            return false;
    return p->done->done(p->done->state, error);
}

}  // namespace

bool videoTrackCopy(VideoTrack* v, AVPacket* packet, int64_t n, std::string* error)
{
    packet->stream_index = v->stream->index;
    // Equal times hold only for packets whose decoding order is their display order.
    packet->pts = packet->dts = n;
    packet->duration = 1;
    packet->pos = -1;
    av_packet_rescale_ts(packet, v->frameTime, v->stream->time_base);
    return muxerWritePacket(v->output, packet, "video", error);
}

bool videoTrackEncode(VideoTrack* v, const AVFrame* picture, int64_t n, std::string* error)
{
    return encoderPrepare(v->encoder, &v->toEncoder, v->encoded, picture, n, v->order, error) &&
           encoderSend(v->encoder, v->encoded, error) && writePackets(v, error);
}

bool videoTrackSpanOpen(VideoTrack* v, int width, int height, std::string* error)
{
    const int encoders = v->standAlone ? encodePoolSize(v->encoder) : 1;
    if (encoders <= 1)
        return true;
    v->pool = encodePoolOpen(v->encoder->codec, &v->like, encoders, width, height, v->order, error);
    return v->pool != nullptr;
}

bool videoTrackSpanPut(VideoTrack* v, const uint8_t* planar, int width, int height, int64_t n,
                       const VideoFrameDone* done, std::string* error)
{
    if (v->pool) {
        // The sink lives only for this call. The packets it gets may be those of an earlier frame,
        // yet they are followed by the `done` given now, so `done` must not depend on which frame
        // it is for.
        Pooled state{v, done};
        EncodedSink sink{&state, pooledFrame};
        return encodePoolPut(v->pool, planar, n, &sink, error);
    }
    AVFrame* p = av_frame_alloc();
    p->format = AV_PIX_FMT_YUV422P;
    p->width = width;
    p->height = height;
    bool ok = av_frame_get_buffer(p, 0) >= 0;
    if (ok) {
        planarToFrame(planar, p);
        ok = videoTrackEncode(v, p, n, error);
    } else {
        *error = "out of memory";
    }
    av_frame_free(&p);
    return ok && done->done(done->state, error);
}

bool videoTrackSpanEnd(VideoTrack* v, bool ok, bool flush, const VideoFrameDone* done,
                       std::string* error)
{
    if (v->pool) {
        Pooled state{v, done};
        EncodedSink sink{&state, pooledFrame};
        // After a failure the waiting frames are dropped, but the pool is still closed. Without a
        // pool `done` is not used here, as videoTrackSpanPut has already called it for each frame.
        ok = ok && encodePoolFinish(v->pool, &sink, error);
        encodePoolClose(v->pool);
        v->pool = nullptr;
        return ok;
    }
    return ok && (!flush || videoTrackFlush(v, error));
}

bool videoTrackFlush(VideoTrack* v, std::string* error)
{
    // The null frame starts the encoder's draining, so no more frames may be sent after it.
    avcodec_send_frame(v->encoder, nullptr);
    return writePackets(v, error);
}

void videoTrackClose(VideoTrack* v)
{
    // The pool goes first: its threads must have ended before the options it was opened with are
    // freed.
    encodePoolClose(v->pool);
    v->pool = nullptr;
    avcodec_free_context(&v->encoder);
    encoderOptionsFree(&v->options);
    av_frame_free(&v->encoded);
    fieldConvertFree(&v->toEncoder);
}

// The audio's reading: the clips' streams demuxed, decoded and converted to the
// output's rate and layout, placed against the video; the packets that are copied.
#include "fxhost/media/audio.h"

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "fxhost/media/avtext.h"

namespace {

// A read that the system asks to try again: tried this many times, this far apart.
const int kReadRetries = 50;
const int kReadRetryMicroseconds = 20000;

// Converted samples into the fifo; false with a message.
bool pushConverted(AudioIn* in, const uint8_t** data, int count, std::string* error)
{
    const int room = swr_get_out_samples(in->swr, count);
    if (room < 0) {
        *error = in->name + ": cannot convert its audio";
        return false;
    }
    std::vector<std::vector<double>> buf((size_t)in->channels,
                                         std::vector<double>((size_t)room + 1));
    std::vector<uint8_t*> out((size_t)in->channels);
    for (int c = 0; c < in->channels; ++c)
        out[(size_t)c] = reinterpret_cast<uint8_t*>(buf[(size_t)c].data());
    const int got = swr_convert(in->swr, out.data(), room, data, count);
    if (got < 0) {
        *error = in->name + ": cannot convert its audio: " + avErrorText(got);
        return false;
    }
    if (got > 0 && av_audio_fifo_write(in->fifo, reinterpret_cast<void**>(out.data()), got) < got) {
        *error = "out of memory";
        return false;
    }
    // Samples before the video's start are trimmed as they come.
    const int trim = (int)std::min<int64_t>(in->skip, av_audio_fifo_size(in->fifo));
    av_audio_fifo_drain(in->fifo, trim);
    in->skip -= trim;
    return true;
}

// A frame's time in its own samples (AV_NOPTS_VALUE where it has none).
int64_t frameSample(const AudioIn* in, const AVFrame* frame)
{
    const int64_t t = frame->best_effort_timestamp;
    if (t == AV_NOPTS_VALUE)
        return t;
    return av_rescale_q_rnd(t, in->demux->format->streams[in->stream]->time_base,
                            AVRational{1, frame->sample_rate}, AV_ROUND_NEAR_INF);
}

// The first frame's time against the video's start: silence to lead with, or
// samples to trim, in the output's rate.
void placeStart(AudioIn* in, const AVFrame* frame)
{
    in->started = true;
    const int64_t t = frame->best_effort_timestamp;
    in->next = frameSample(in, frame);
    if (in->next != AV_NOPTS_VALUE)
        in->next += frame->nb_samples;
    int64_t lead = in->delay;
    if (t != AV_NOPTS_VALUE) {
        const AVRational sample{1, in->rate};
        const AudioDemux* d = in->demux;
        lead += av_rescale_q_rnd(t, d->format->streams[in->stream]->time_base, sample,
                                 AV_ROUND_NEAR_INF) -
                av_rescale_q_rnd(d->videoStart, d->videoBase, sample, AV_ROUND_NEAR_INF);
    }
    if (lead > 0)
        in->pad = lead;
    else
        in->skip = -lead;
}

// A later frame against where the audio so far ends: a gap in the timestamps is
// filled with silence (`silence` samples before the frame), and samples before
// the time already reached are dropped (`drop` of the frame's), so that every
// sound stays at its time. Differences within the timestamps' own precision
// are no gap.
void placeFrame(AudioIn* in, const AVFrame* frame)
{
    const int64_t at = frameSample(in, frame);
    if (at == AV_NOPTS_VALUE || in->next == AV_NOPTS_VALUE) {
        if (in->next != AV_NOPTS_VALUE)
            in->next += frame->nb_samples;
        return;
    }
    const AVRational own{1, frame->sample_rate};
    const int64_t tick =
        av_rescale_q_rnd(1, in->demux->format->streams[in->stream]->time_base, own, AV_ROUND_UP);
    const int64_t tolerance = std::max<int64_t>(2 * tick, frame->sample_rate / 1000);
    const int64_t gap = at - in->next;
    if (gap > tolerance) {
        in->silence = gap;
        in->next = at;
    } else if (gap < -tolerance) {
        in->drop = (int)std::min<int64_t>(-gap, frame->nb_samples);
    }
    in->next += frame->nb_samples - in->drop;
}

// Up to `count` samples of the silence that fills a gap, converted.
bool pushSilence(AudioIn* in, int64_t count, std::string* error)
{
    const AVSampleFormat format = in->decoder->sample_fmt;
    const int channels = in->decoder->ch_layout.nb_channels;
    const int n = (int)std::min<int64_t>(std::min(count, in->silence), 1 << 14);
    uint8_t** silence = nullptr;
    if (av_samples_alloc_array_and_samples(&silence, nullptr, channels, n, format, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    av_samples_set_silence(silence, 0, n, channels, format);
    const bool ok = pushConverted(in, const_cast<const uint8_t**>(silence), n, error);
    av_freep(&silence[0]);
    av_freep(&silence);
    in->silence -= n;
    return ok;
}

// The decoded frame that waited for the silence before it, but for the samples
// it drops.
bool pushFrame(AudioIn* in, std::string* error)
{
    AVFrame* f = in->frame;
    const AVSampleFormat format = (AVSampleFormat)f->format;
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = f->ch_layout.nb_channels;
    const size_t step = (size_t)in->drop * (size_t)av_get_bytes_per_sample(format) *
                        (size_t)(planar ? 1 : channels);
    std::vector<const uint8_t*> data((size_t)(planar ? channels : 1));
    for (size_t c = 0; c < data.size(); ++c)
        data[c] = f->extended_data[c] + step;
    const bool ok = in->drop >= f->nb_samples ||
                    pushConverted(in, data.data(), f->nb_samples - in->drop, error);
    in->drop = 0;
    in->waiting = false;
    av_frame_unref(f);
    return ok;
}

}  // namespace

// A read that fails is never taken for the file's end. A read the system asks
// to try again is tried again a few times, a moment apart.
int audioDemuxNext(AudioDemux* d, int track, AVPacket* packet)
{
    std::deque<AVPacket*>* queue = &d->queues[(size_t)track];
    int retries = 0;
    for (;;) {
        if (!queue->empty()) {
            AVPacket* p = queue->front();
            queue->pop_front();
            av_packet_move_ref(packet, p);
            av_packet_free(&p);
            return 0;
        }
        if (d->ended)
            return d->error;
        int r = av_read_frame(d->format, packet);
        if (r == AVERROR(EAGAIN) && retries < kReadRetries) {
            ++retries;
            usleep(kReadRetryMicroseconds);
            continue;
        }
        retries = 0;
        if (r == AVERROR_EOF && d->format->pb && d->format->pb->error < 0 &&
            d->format->pb->error != AVERROR_EOF)
            r = d->format->pb->error;  // the demuxer saw an end where the read failed
        if (r < 0) {
            d->ended = true;
            d->error = r;
            continue;
        }
        for (size_t t = 0; t < d->streams.size(); ++t)
            if (packet->stream_index == d->streams[t]) {
                AVPacket* p = av_packet_alloc();
                av_packet_move_ref(p, packet);
                d->queues[t].push_back(p);
                break;
            }
        av_packet_unref(packet);
    }
}

namespace {

// Decodes until the fifo holds `count` samples or the audio ends.
bool fill(AudioIn* in, int count, std::string* error)
{
    while (!in->ended && av_audio_fifo_size(in->fifo) < count) {
        // A gap's silence, then the frame after it: only as much as is asked for,
        // however long the gap.
        if (in->silence > 0) {
            if (!pushSilence(in, count - av_audio_fifo_size(in->fifo), error))
                return false;
            continue;
        }
        if (in->waiting) {
            if (!pushFrame(in, error))
                return false;
            continue;
        }
        int r = avcodec_receive_frame(in->decoder, in->frame);
        if (r == 0) {
            if (!in->started)
                placeStart(in, in->frame);
            else
                placeFrame(in, in->frame);
            in->waiting = true;
            continue;
        }
        if (r == AVERROR_EOF) {
            // What the resampler still holds.
            if (!pushConverted(in, nullptr, 0, error))
                return false;
            in->ended = true;
            break;
        }
        if (r != AVERROR(EAGAIN)) {
            // Damaged audio: what is left of it is silence, with a warning.
            fprintf(stderr,
                    "fxhost: warning: %s: audio cannot be decoded (%s); silence from here\n",
                    in->name.c_str(), avErrorText(r).c_str());
            in->ended = true;
            break;
        }
        r = audioDemuxNext(in->demux, in->track, in->packet);
        if (r < 0 && r != AVERROR_EOF) {
            *error = in->name + ": read failed: " + avErrorText(r);
            return false;
        }
        if (r < 0) {
            avcodec_send_packet(in->decoder, nullptr);
            continue;
        }
        r = avcodec_send_packet(in->decoder, in->packet);
        av_packet_unref(in->packet);
        if (r < 0 && r != AVERROR(EAGAIN))
            fprintf(stderr, "fxhost: warning: %s: a damaged audio packet is skipped (%s)\n",
                    in->name.c_str(), avErrorText(r).c_str());
    }
    return true;
}

}  // namespace

std::vector<AVStream*> audioStreams(AVFormatContext* format)
{
    std::vector<AVStream*> streams;
    for (unsigned i = 0; format && i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            streams.push_back(format->streams[i]);
    return streams;
}

bool audioDemuxOpen(AudioDemux* demux, const std::string& path, std::string* error)
{
    demux->name = path;
    // A read the system asks to try again is tried again for so long at the most
    // (FFmpeg's file reader tries at once a few times, then a millisecond apart).
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rw_timeout", "2000000", 0);
    int r = avformat_open_input(&demux->format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0 || (r = avformat_find_stream_info(demux->format, nullptr)) < 0) {
        *error = path + ": cannot open: " + avErrorText(r);
        return false;
    }
    for (AVStream* st : audioStreams(demux->format))
        demux->streams.push_back(st->index);
    demux->queues.resize(demux->streams.size());
    for (unsigned i = 0; i < demux->format->nb_streams; ++i)
        demux->format->streams[i]->discard =
            demux->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO
                ? AVDISCARD_DEFAULT
                : AVDISCARD_ALL;
    demux->ended = demux->streams.empty();
    const int video = av_find_best_stream(demux->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVStream* st = demux->format->streams[video];
        demux->videoBase = st->time_base;
        demux->videoStart = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    }
    return true;
}

void audioDemuxClose(AudioDemux* demux)
{
    for (std::deque<AVPacket*>& q : demux->queues)
        for (AVPacket* p : q)
            av_packet_free(&p);
    demux->queues.clear();
    avformat_close_input(&demux->format);
}

void audioDemuxLeave(AudioDemux* demux, int track)
{
    if (!demux->format || track >= (int)demux->streams.size())
        return;
    demux->format->streams[demux->streams[(size_t)track]]->discard = AVDISCARD_ALL;
    for (AVPacket* p : demux->queues[(size_t)track])
        av_packet_free(&p);
    demux->queues[(size_t)track].clear();
}

bool audioInOpen(AudioIn* in, AudioDemux* demux, int track, const AVCodecParameters* target,
                 std::string* error)
{
    const std::string& path = demux->name;
    in->name = path;
    in->demux = demux;
    in->track = track;
    in->channels = target->ch_layout.nb_channels;
    in->rate = target->sample_rate;
    in->fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_DBLP, in->channels, 4096);
    in->frame = av_frame_alloc();
    in->packet = av_packet_alloc();
    int r;
    if (track >= (int)demux->streams.size()) {
        in->ended = true;  // no such audio: silence
        return true;
    }
    in->stream = demux->streams[(size_t)track];
    const AVCodecParameters* par = demux->format->streams[in->stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        *error = path + ": no decoder for its audio (" + avcodec_get_name(par->codec_id) + ")";
        return false;
    }
    in->decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(in->decoder, par);
    in->decoder->pkt_timebase = demux->format->streams[in->stream]->time_base;
    if ((r = avcodec_open2(in->decoder, codec, nullptr)) < 0) {
        *error = path + ": cannot decode its audio: " + avErrorText(r);
        return false;
    }
    AVChannelLayout source = {};
    if (in->decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&source, in->decoder->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&source, &in->decoder->ch_layout);
    AVChannelLayout layout = {};
    av_channel_layout_copy(&layout, &target->ch_layout);
    r = swr_alloc_set_opts2(&in->swr, &layout, AV_SAMPLE_FMT_DBLP, target->sample_rate, &source,
                            in->decoder->sample_fmt, in->decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&source);
    av_channel_layout_uninit(&layout);
    if (r < 0 || (r = swr_init(in->swr)) < 0) {
        *error = path + ": cannot convert its audio to the output's: " + avErrorText(r);
        return false;
    }
    in->ended = false;
    return true;
}

bool audioInRead(AudioIn* in, std::vector<std::vector<double>>* planes, int count,
                 std::string* error)
{
    planes->assign((size_t)in->channels, std::vector<double>((size_t)count, 0.0));
    // The first frame tells where the audio starts; the silence it leads with
    // comes first.
    if (!in->started && !fill(in, 1, error))
        return false;
    const int lead = (int)std::min<int64_t>(in->pad, count);
    in->pad -= lead;
    if (!fill(in, count - lead, error))
        return false;
    std::vector<void*> out((size_t)in->channels);
    for (int c = 0; c < in->channels; ++c)
        out[(size_t)c] = (*planes)[(size_t)c].data() + lead;
    av_audio_fifo_read(in->fifo, out.data(), count - lead);  // the rest stays silent
    return true;
}

void audioInClose(AudioIn* in)
{
    swr_free(&in->swr);
    avcodec_free_context(&in->decoder);
    if (in->fifo)
        av_audio_fifo_free(in->fifo);
    in->fifo = nullptr;
    av_frame_free(&in->frame);
    av_packet_free(&in->packet);
}

int audioPacketsPeek(AudioPackets* p, int64_t* start, int64_t* end, std::string* error)
{
    if (!p->held) {
        AVPacket* packet = av_packet_alloc();
        const int r = packet ? audioDemuxNext(p->demux, p->track, packet) : AVERROR(ENOMEM);
        if (r < 0) {
            av_packet_free(&packet);
            if (r == AVERROR_EOF)
                return 0;
            *error = p->demux->name + ": read failed: " + avErrorText(r);
            return -1;
        }
        const AVRational base = p->demux->format->streams[packet->stream_index]->time_base,
                         sample{1, p->rate};
        // A packet without a time follows the one before.
        p->start = packet->pts != AV_NOPTS_VALUE
                       ? av_rescale_q_rnd(packet->pts, base, sample, AV_ROUND_NEAR_INF) + p->place
                   : p->ended != AV_NOPTS_VALUE ? p->ended
                                                : p->place;
        const int64_t length = packet->duration > 0 ? av_rescale_q_rnd(packet->duration, base,
                                                                       sample, AV_ROUND_NEAR_INF)
                                                    : p->frameSize;
        p->end = p->start + length;
        p->held = packet;
    }
    *start = p->start;
    *end = p->end;
    return 1;
}

bool audioPacketsPriming(const AudioPackets* p)
{
    size_t size = 0;
    const uint8_t* skip =
        p->held ? av_packet_get_side_data(p->held, AV_PKT_DATA_SKIP_SAMPLES, &size) : nullptr;
    return skip && size >= 4 && AV_RL32(skip) > 0;
}

void audioPacketsDrop(AudioPackets* p) { av_packet_free(&p->held); }

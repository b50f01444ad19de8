// The audio's writing: the output's streams, encoded (whole packets, ADTS where A
// has it) or copied.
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

// An encoded AAC packet in an ADTS frame, as FFmpeg's ADTS muxer writes it.
bool frameAdts(AudioOut* out, AVPacket* packet, std::string* error)
{
    AVFormatContext* adts = out->adts;
    uint8_t* bytes = nullptr;
    // Each packet gets a memory buffer of its own, so what the muxer writes there is this one
    // frame.
    int r = avio_open_dyn_buf(&adts->pb);
    if (r >= 0) {
        AVPacket* raw = av_packet_clone(packet);
        raw->stream_index = 0;
        r = raw ? av_write_frame(adts, raw) : AVERROR(ENOMEM);
        av_packet_free(&raw);
        const int size = avio_close_dyn_buf(adts->pb, &bytes);
        adts->pb = nullptr;
        if (r >= 0)
            r = av_packet_from_data(packet, bytes, size);  // the packet's times kept
        else
            av_free(bytes);
    }
    if (r < 0)
        *error = "cannot frame the audio as ADTS: " + avErrorText(r);
    return r >= 0;
}

// Takes out the packets the encoder has ready, drops those outside the kept range, frames the rest
// as ADTS where `out->adts` is set and hands them to the muxer. encodeFifo calls it after each
// frame sent, audioOutFinish once more after the flush.
bool writePackets(AudioOut* out, MuxerOutput* muxer, std::string* error)
{
    AVPacket* packet = av_packet_alloc();
    int r;
    while ((r = avcodec_receive_packet(out->encoder, packet)) == 0) {
        // The range is half open and in the encoder's time base, so the test comes before the
        // rescale. With keepFrom 2048 and keepUntil 4096, packets at 2048 and 3072 stay, while
        // those at 1024 and 4096 go.
        if (packet->pts < out->keepFrom || packet->pts >= out->keepUntil) {
            av_packet_unref(packet);
            continue;
        }
        if (out->adts && !frameAdts(out, packet, error)) {
            av_packet_free(&packet);
            return false;
        }
        av_packet_rescale_ts(packet, out->encoder->time_base, out->stream->time_base);
        packet->stream_index = out->stream->index;
        if (!muxerWritePacket(muxer, packet, "audio", error)) {
            av_packet_free(&packet);
            return false;
        }
    }
    av_packet_free(&packet);
    // EAGAIN means the encoder wants more input and EOF that it is drained; both are the normal
    // end of the loop.
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
        *error = "cannot encode the audio: " + avErrorText(r);
        return false;
    }
    return true;
}

// Encodes the fifo's samples a frame at a time (all of them at the end).
bool encodeFifo(AudioOut* out, MuxerOutput* muxer, bool last, std::string* error)
{
    // Such encoders take a frame of any length, so the whole fifo goes in as one; the others need
    // exactly frame_size samples, save in the last frame.
    const bool variable = out->encoder->frame_size <= 0 ||
                          (out->encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    for (;;) {
        const int have = av_audio_fifo_size(out->fifo);
        int take = variable ? have : out->encoder->frame_size;
        // A part frame waits in the fifo for later samples. With a frame_size of 1024 and 2500
        // samples held, two frames go out and 452 samples stay, to be sent as a short frame when
        // `last` is set.
        if (have == 0 || (!last && have < take))
            return true;
        if (take > have)
            take = have;
        AVFrame* frame = av_frame_alloc();
        frame->nb_samples = take;
        frame->format = out->encoder->sample_fmt;
        frame->sample_rate = out->encoder->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &out->encoder->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) {
            av_frame_free(&frame);
            *error = "out of memory";
            return false;
        }
        av_audio_fifo_read(out->fifo, reinterpret_cast<void**>(frame->extended_data), take);
        // The time base is one sample, so the running count of samples sent is the frame's time.
        frame->pts = out->pts;
        out->pts += take;
        const int r = avcodec_send_frame(out->encoder, frame);
        av_frame_free(&frame);
        if (r < 0) {
            *error = "cannot encode the audio: " + avErrorText(r);
            return false;
        }
        // Draining after each frame keeps room in the encoder, so the next send is not turned away
        // with EAGAIN.
        if (!writePackets(out, muxer, error))
            return false;
    }
}

}  // namespace

const AVCodec* audioEncoderNamed(const std::string& name, std::string* error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    // The lookup finds video encoders by name too, hence the check of the type.
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) {
        *error = "unknown audio codec '" + name +
                 "' (FFmpeg's encoder names: ffmpeg -encoders lists them)";
        return nullptr;
    }
    return codec;
}

namespace {

// Of the formats an encoder takes, the one that keeps a depth of `bytes` a sample:
// the smallest as deep, else the deepest; planar or not as the encoder lists it.
AVSampleFormat sampleFormatFor(const AVCodec* codec, AVSampleFormat own)
{
    // An encoder that lists no formats gives nothing to choose from, so the source's own is tried.
    if (!codec->sample_fmts)
        return own;
    const int bytes = av_get_bytes_per_sample(own);
    AVSampleFormat best = AV_SAMPLE_FMT_NONE;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == own)
            return own;
        const int b = av_get_bytes_per_sample(*f), was = av_get_bytes_per_sample(best);
        // For a 4-byte float source and a list of S16 then S32, S16 is taken first as better than
        // nothing, then S32 replaces it because 4 bytes reach the depth and 2 did not. For a
        // 2-byte source, S16P would replace S32 as the smaller that is deep enough.
        if (best == AV_SAMPLE_FMT_NONE || (b >= bytes && (was < bytes || b < was)) ||
            (b < bytes && was < b))
            best = *f;
    }
    return best;
}

}  // namespace

// Sets up the encoder from the source stream's parameters, then the output stream, the converter
// and the fifo that audioOutWrite uses. On failure, what was already made stays in `out` for
// audioOutClose to free.
bool audioOutOpen(AudioOut* out, AVFormatContext* muxer, const AVStream* reference,
                  const AVCodec* chosen, int64_t bitRate, const AVDictionary* metadata,
                  std::string* error)
{
    const AVCodecParameters* par = reference->codecpar;
    const AVCodec* codec = chosen ? chosen : avcodec_find_encoder(par->codec_id);
    if (!codec) {
        *error = std::string("no encoder for the audio codec ") + avcodec_get_name(par->codec_id) +
                 ": give another with -c:a";
        return false;
    }
    const bool sameCodec = codec->id == par->codec_id;
    out->encoder = avcodec_alloc_context3(codec);
    AVCodecContext* e = out->encoder;
    e->sample_rate = par->sample_rate;
    av_channel_layout_copy(&e->ch_layout, &par->ch_layout);
    // A bare channel count becomes the default layout for that count, 2 giving stereo. The count
    // is read first because uninit clears it.
    if (e->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int n = e->ch_layout.nb_channels;
        av_channel_layout_uninit(&e->ch_layout);
        av_channel_layout_default(&e->ch_layout, n);
    }
    e->sample_fmt = sampleFormatFor(codec, (AVSampleFormat)par->format);
    // The source's bit rate means something only in its own codec; for another, with no rate asked
    // for, none is stated.
    e->bit_rate = bitRate ? bitRate : sameCodec ? par->bit_rate : 0;
    const int depth = par->bits_per_raw_sample
                          ? par->bits_per_raw_sample
                          : av_get_bytes_per_sample((AVSampleFormat)par->format) * 8;
    // Another codec is told the source's depth only where its sample format can hold it: 24 bits
    // fit S32, but 32-bit float going to S16 leaves the field unset.
    if (sameCodec || depth <= av_get_bytes_per_sample(e->sample_fmt) * 8)
        e->bits_per_raw_sample = sameCodec ? par->bits_per_raw_sample : depth;
    // The converter changes the sample format and not the rate, so a rate missing from the
    // encoder's zero-ended list is refused here.
    if (codec->supported_samplerates) {
        bool takes = false;
        for (const int* rate = codec->supported_samplerates; *rate; ++rate)
            takes = takes || *rate == e->sample_rate;
        if (!takes) {
            *error = std::string("the ") + codec->name + " encoder does not take audio of " +
                     std::to_string(e->sample_rate) + " Hz";
            return false;
        }
    }
    e->time_base = AVRational{1, par->sample_rate};
    // Containers with this flag keep the codec's headers in the stream's parameters. It has to be
    // set before avcodec_open2, which makes those headers.
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(e, codec, nullptr);
    if (r < 0) {
        *error = std::string("cannot encode the audio as ") + codec->name + ": " + avErrorText(r);
        return false;
    }
    out->stream = avformat_new_stream(muxer, nullptr);
    // Copied after the encoder is opened, so that what opening filled in, such as its extradata,
    // reaches the stream.
    avcodec_parameters_from_context(out->stream->codecpar, e);
    out->stream->time_base = e->time_base;
    av_dict_copy(&out->stream->metadata, metadata, 0);
    out->channels = e->ch_layout.nb_channels;
    r = swr_alloc_set_opts2(&out->swr, &e->ch_layout, e->sample_fmt, e->sample_rate, &e->ch_layout,
                            AV_SAMPLE_FMT_DBLP, e->sample_rate, 0, nullptr);
    if (r < 0 || swr_init(out->swr) < 0) {
        *error = "cannot convert the audio for its encoder";
        return false;
    }
    // 4096 is just the starting size: av_audio_fifo_write grows the fifo when it needs to.
    out->fifo = av_audio_fifo_alloc(e->sample_fmt, out->channels, 4096);
    return true;
}

// Converts `count` samples of each channel, doubles with full scale at 1.0, to the encoder's
// format, queues them and encodes the whole frames now held. `planes` needs a plane of at least
// `count` samples for each of out->channels.
bool audioOutWrite(AudioOut* out, MuxerOutput* muxer,
                   const std::vector<std::vector<double>>* planes, int count, std::string* error)
{
    if (count <= 0)
        return true;
    uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, out->channels, count,
                                           out->encoder->sample_fmt, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    const AVSampleFormat format = out->encoder->sample_fmt;
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    bool ok = true;
    if (packed == AV_SAMPLE_FMT_S16 || packed == AV_SAMPLE_FMT_S32) {
        // Integer samples are rounded once, to the codec's depth (24-bit PCM is
        // carried in 32 bits): what the crossfade's formula gives, nothing else.
        int bits = av_get_bits_per_sample(out->encoder->codec_id);
        if (bits <= 0)  // a codec of any depth (FLAC): the depth it was opened with
            bits = out->encoder->bits_per_raw_sample;
        const int width = packed == AV_SAMPLE_FMT_S16 ? 16 : 32;
        if (bits <= 0 || bits > width)
            bits = width;
        // At 24 bits scale is 8388608 and top 8388607, so a sample of 1.0 is clamped to 8388607
        // while -1.0 fits as it is.
        const double scale = ldexp(1.0, bits - 1), top = scale - 1;
        const bool planar = av_sample_fmt_is_planar(format);
        for (int c = 0; c < out->channels; ++c)
            for (int i = 0; i < count; ++i) {
                double v = nearbyint((*planes)[(size_t)c][(size_t)i] * scale);
                v = v < -scale ? -scale : v > top ? top : v;
                // Moves the value to the top of its container: at 24 bits in 32, 0.5 becomes
                // 4194304, then times 256. It multiplies because shifting a negative number left
                // is not defined in older C++.
                const int64_t sample = (int64_t)v * ((int64_t)1 << (width - bits));
                // Packed channels alternate in one buffer: in stereo, sample 2 of channel 1 is at
                // index 5.
                const size_t at = planar ? (size_t)i : (size_t)i * out->channels + c;
                if (width == 16)
                    reinterpret_cast<int16_t*>(converted[planar ? c : 0])[at] = (int16_t)sample;
                else
                    reinterpret_cast<int32_t*>(converted[planar ? c : 0])[at] = (int32_t)sample;
            }
    } else {
        std::vector<const uint8_t*> in((size_t)out->channels);
        for (int c = 0; c < out->channels; ++c)
            in[(size_t)c] = reinterpret_cast<const uint8_t*>((*planes)[(size_t)c].data());
        // Rate and layout are equal on both sides, so the converter must give as many samples as
        // it took; any other count is an error.
        ok = swr_convert(out->swr, converted, count, in.data(), count) == count;
    }
    ok = ok && av_audio_fifo_write(out->fifo, reinterpret_cast<void**>(converted), count) == count;
    // The samples of all channels are one block that starts at converted[0]; the array of pointers
    // is freed separately.
    av_freep(&converted[0]);
    av_freep(&converted);
    if (!ok) {
        *error = "cannot convert the audio for its encoder";
        return false;
    }
    return encodeFifo(out, muxer, false, error);
}

// Ends the encoded audio. A second call, or a track without an encoder, does nothing and succeeds.
bool audioOutFinish(AudioOut* out, MuxerOutput* muxer, std::string* error)
{
    if (out->finished || !out->encoder)
        return true;
    // Set before the work, so a failed finish is not run again.
    out->finished = true;
    if (!encodeFifo(out, muxer, true, error))
        return false;
    // A null frame starts the encoder's draining and no samples can follow it, so the fifo has
    // been emptied first.
    avcodec_send_frame(out->encoder, nullptr);
    return writePackets(out, muxer, error);
}

// Prepares the context frameAdts writes through. It reads the opened encoder, so audioOutOpen must
// have succeeded before.
bool audioOutAdts(AudioOut* out, std::string* error)
{
    const AVOutputFormat* format = av_guess_format("adts", nullptr, nullptr);
    int r = avformat_alloc_output_context2(&out->adts, format, nullptr, nullptr);
    AVStream* st = r >= 0 ? avformat_new_stream(out->adts, nullptr) : nullptr;
    if (!st) {
        *error = "cannot frame the audio as ADTS: out of memory";
        return false;
    }
    avcodec_parameters_from_context(st->codecpar, out->encoder);
    st->time_base = out->encoder->time_base;
    r = avio_open_dyn_buf(&out->adts->pb);
    if (r >= 0) {
        r = avformat_write_header(out->adts, nullptr);
        uint8_t* header = nullptr;
        // Whatever the header wrote is thrown away; frameAdts gives each packet a new buffer.
        avio_close_dyn_buf(out->adts->pb, &header);
        av_free(header);
        out->adts->pb = nullptr;
    }
    if (r < 0) {
        *error = "cannot frame the audio as ADTS: " + avErrorText(r);
        return false;
    }
    return true;
}

// Pointers are cleared as they are freed, so closing twice is harmless. `out->stream` is left
// alone because it belongs to the muxer's context.
void audioOutClose(AudioOut* out)
{
    avformat_free_context(out->adts);
    out->adts = nullptr;
    swr_free(&out->swr);
    avcodec_free_context(&out->encoder);
    if (out->fifo)
        av_audio_fifo_free(out->fifo);
    out->fifo = nullptr;
}

// Writes the held packet, which must not be null, at the place worked out for it. The packet is
// taken from `p` and freed whether or not the write succeeds.
bool audioPacketsCopy(AudioPackets* p, MuxerOutput* muxer, AVStream* stream, std::string* error)
{
    AVPacket* packet = p->held;
    p->held = nullptr;
    p->ended = p->end;
    size_t size = 0;
    uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    // This side data tells a decoder how many samples to drop; zeros ask for none.
    if (skip && !p->keepSkip)
        memset(skip, 0, size);
    packet->pts = packet->dts = p->start;
    packet->duration = p->end - p->start;
    packet->pos = -1;
    packet->stream_index = stream->index;
    // Start and end count samples. At 48000 Hz, in a stream of 1/90000, a start of 48000 becomes
    // 90000 and a length of 1024 becomes 1920.
    av_packet_rescale_ts(packet, AVRational{1, p->rate}, stream->time_base);
    const bool ok = muxerWritePacket(muxer, packet, "audio", error);
    av_packet_free(&packet);
    return ok;
}

AVStream* audioCopyStream(AVFormatContext* muxer, const AVStream* reference,
                          const AVDictionary* metadata)
{
    AVStream* st = avformat_new_stream(muxer, nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, reference->codecpar) < 0)
        return nullptr;
    st->codecpar->codec_tag = 0;  // the output container's own
    // A muxer may choose another time base when it writes its header, which is why
    // audioPacketsCopy rescales to the stream's.
    st->time_base = AVRational{1, reference->codecpar->sample_rate};
    av_dict_copy(&st->metadata, metadata, 0);
    return st;
}

// True for codecs marked lossy, such as AAC, and false for PCM. The sample rate must be known
// because audioCopyStream divides by it for its time base.
bool audioCopies(const AVCodecParameters* par)
{
    const AVCodecDescriptor* d = avcodec_descriptor_get(par->codec_id);
    return d && (d->props & AV_CODEC_PROP_LOSSY) && par->sample_rate > 0;
}

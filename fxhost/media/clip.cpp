#include "fxhost/media/clip.h"

#include <fcntl.h>
#include <math.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fxhost/media/avtext.h"

namespace {

FieldOrder orderOf(AVFieldOrder order, bool* known)
{
    *known = true;
    switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_TB:  // FFmpeg's encoders write TB for top field first
        return FIELD_ORDER_TOP_FIRST;
    case AV_FIELD_BB:
    case AV_FIELD_BT:
        return FIELD_ORDER_BOTTOM_FIRST;
    default:
        *known = false;
        return FIELD_ORDER_TOP_FIRST;
    }
}

bool openDecoder(MediaClip* clip, std::string* error)
{
    const AVCodecParameters* par = clip->format->streams[clip->video]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        *error =
            clip->name + ": no decoder for its video (" + avcodec_get_name(par->codec_id) + ")";
        return false;
    }
    clip->decoder = avcodec_alloc_context3(codec);
    if (!clip->decoder || avcodec_parameters_to_context(clip->decoder, par) < 0) {
        *error = "out of memory";
        return false;
    }
    clip->decoder->pkt_timebase = clip->format->streams[clip->video]->time_base;
    // Damage is an error, not a picture patched up: a frame the plug-in renders
    // is refused with its time rather than rendered from concealed pixels.
    clip->decoder->err_recognition |= AV_EF_EXPLODE | AV_EF_CRCCHECK;
    // Slices, not frames, on threads: a frame comes out for each packet that goes in.
    clip->decoder->thread_type = FF_THREAD_SLICE;
    clip->decoder->thread_count = 4;
    const int r = avcodec_open2(clip->decoder, codec, nullptr);
    if (r < 0) {
        *error = clip->name + ": cannot decode its video: " + avErrorText(r);
        return false;
    }
    return true;
}

// Only the video is demuxed: the audio has readers of its own.
void demuxVideoOnly(MediaClip* clip)
{
    for (unsigned i = 0; i < clip->format->nb_streams; ++i)
        clip->format->streams[i]->discard =
            (int)i == clip->video ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

// The container opened and its streams read.
bool openReader(MediaClip* clip, std::string* error)
{
    int r = avformat_open_input(&clip->format, clip->path.c_str(), nullptr, nullptr);
    if (r < 0) {
        *error = clip->path + ": cannot open: " + avErrorText(r);
        return false;
    }
    r = avformat_find_stream_info(clip->format, nullptr);
    if (r < 0) {
        *error = clip->path + ": cannot read its streams: " + avErrorText(r);
        return false;
    }
    return true;
}

bool samePacket(const MediaClip* clip, const AVPacket* p)
{
    return p->size == clip->firstPacketSize && p->dts == clip->firstPacketDts &&
           (p->pos < 0 || clip->firstPacketPos < 0 || p->pos == clip->firstPacketPos);
}

// Back to the first packet. A seek to the start can report success and land
// elsewhere (some demuxers, for some codecs), so the packet it lands on is read
// and checked; where it is not the first, the file is opened anew.
bool rewind(MediaClip* clip, std::string* error)
{
    clip->packetsRead = 0;
    if (!clip->pending)
        clip->pending = av_packet_alloc();
    if (!clip->pending) {
        *error = "out of memory";
        return false;
    }
    av_packet_unref(clip->pending);
    std::string ignored;
    if ((av_seek_frame(clip->format, clip->video, INT64_MIN, AVSEEK_FLAG_BACKWARD) >= 0 ||
         avformat_seek_file(clip->format, -1, INT64_MIN, 0, 0, 0) >= 0) &&
        mediaReadPacket(clip, clip->pending, &ignored) > 0) {
        clip->packetsRead = 0;
        if (samePacket(clip, clip->pending))
            return true;
        av_packet_unref(clip->pending);
    }
    clip->packetsRead = 0;
    avformat_close_input(&clip->format);
    if (!openReader(clip, error))
        return false;
    if ((int)clip->format->nb_streams <= clip->video) {
        *error = clip->name + ": cannot go back to its start: its streams changed";
        return false;
    }
    demuxVideoOnly(clip);
    return true;
}

// The length and the rhythm: every packet is read once (the streams but the video
// skipped), to count the frames where the container does not say, to see whether
// every picture stands alone, and whether the frames come at one rate.
bool surveyPackets(MediaClip* clip, bool count, bool checkKeys, std::string* error)
{
    AVStream* st = clip->format->streams[clip->video];
    AVPacket* packet = av_packet_alloc();
    int64_t frames = 0, first = AV_NOPTS_VALUE;
    bool allKeys = true, steady = true;
    const double frameTicks = av_q2d(av_inv_q(clip->rate)) / av_q2d(st->time_base);
    std::string readError;
    int r;
    while ((r = mediaReadPacket(clip, packet, &readError)) > 0) {
        if (frames == 0 && !clip->firstPacketSize) {
            clip->firstPacketSize = packet->size;
            clip->firstPacketDts = packet->dts;
            clip->firstPacketPos = packet->pos;
        }
        if (!(packet->flags & AV_PKT_FLAG_KEY))
            allKeys = false;
        if (packet->pts != AV_NOPTS_VALUE && allKeys) {
            if (first == AV_NOPTS_VALUE)
                first = packet->pts;
            // Intra-only video comes in display order: the n-th packet's time is n frames.
            if (fabs((double)(packet->pts - first) / frameTicks - (double)frames) > 0.5)
                steady = false;
        }
        ++frames;
        av_packet_unref(packet);
        if (!count && !checkKeys)
            break;
    }
    av_packet_free(&packet);
    if (r < 0) {
        *error = readError;
        return false;
    }
    if (count)
        clip->frames = frames;
    if (checkKeys)
        clip->intraOnly = allKeys;
    if (clip->intraOnly && !steady) {
        *error = clip->name +
                 " has a variable frame rate; fxhost takes clips of one rate: ffmpeg -i " +
                 clip->path + " -vf fps=" + rateText(clip->rate) + " ... converts it";
        return false;
    }
    return rewind(clip, error);
}

}  // namespace

bool mediaIsY4m(const std::string& path)
{
    if (path == "-")
        return true;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;  // what fxhost's reader says of it
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char magic[10];
    const ssize_t n = read(fd, magic, sizeof magic);
    close(fd);
    return n == (ssize_t)sizeof magic && !memcmp(magic, "YUV4MPEG2 ", sizeof magic);
}

bool mediaClipOpen(MediaClip* clip, const std::string& path, const std::string& fieldOrder,
                   std::string* error)
{
    clip->path = path;
    clip->name = path;
    // A smart render reads a clip more than once (its length and damage first,
    // then the packets it copies), which a stream cannot give.
    struct stat file;
    if (path == "-" || (stat(path.c_str(), &file) == 0 && !S_ISREG(file.st_mode))) {
        const char* what = path == "-"              ? "is standard input"
                           : S_ISFIFO(file.st_mode) ? "is a named pipe"
                           : S_ISDIR(file.st_mode)  ? "is a folder"
                           : S_ISSOCK(file.st_mode) ? "is a socket"
                                                    : "is a device";
        *error = path + " " + what +
                 ": a media clip is read more than once and must be a file (only YUV4MPEG2 "
                 "clips and outputs may be streams)";
        return false;
    }
    if (!openReader(clip, error))
        return false;
    clip->video = av_find_best_stream(clip->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (clip->video < 0) {
        *error = path + " has no video stream";
        return false;
    }
    for (unsigned i = 0; i < clip->format->nb_streams; ++i)
        if (clip->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            clip->hasAudio = true;
    demuxVideoOnly(clip);
    AVStream* st = clip->format->streams[clip->video];
    const AVCodecParameters* par = st->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->height % 2) {
        *error = path + ": its video has no size fxhost can render (" + std::to_string(par->width) +
                 "x" + std::to_string(par->height) + ")";
        return false;
    }
    clip->rate = st->r_frame_rate.num > 0 ? st->r_frame_rate : st->avg_frame_rate;
    if (clip->rate.num <= 0 || clip->rate.den <= 0) {
        *error = path + " states no frame rate";
        return false;
    }
    av_reduce(&clip->rate.num, &clip->rate.den, clip->rate.num, clip->rate.den, INT32_MAX);
    if (!openDecoder(clip, error))
        return false;
    packetCheckInit(&clip->check, par, clip->rate);
    const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
    clip->intraOnly = desc && (desc->props & AV_CODEC_PROP_INTRA_ONLY);
    const bool count = st->nb_frames <= 0;
    if (!count)
        clip->frames = st->nb_frames;
    if (!surveyPackets(clip, count, !clip->intraOnly, error))
        return false;
    if (clip->frames <= 0) {
        *error = path + " has no video frames";
        return false;
    }
    // The field order: the option's, else the stream's, else the first frame's (the
    // stream read anew: going back to the start may have opened the file again).
    const AVFieldOrder stated = clip->format->streams[clip->video]->codecpar->field_order;
    bool known = false;
    clip->order = orderOf(stated, &known);
    if (fieldOrder == "tff" || fieldOrder == "bff") {
        clip->order = fieldOrder == "tff" ? FIELD_ORDER_TOP_FIRST : FIELD_ORDER_BOTTOM_FIRST;
        return true;
    }
    // A stream that says its fields are coded in one order and shown in the other
    // (TB, BT) may mean either: FFmpeg's own encoders state TB for top field first,
    // and its MXF reading turns a bottom-first stream's BT into TB. The first
    // frame's own flags decide, where it has them.
    const bool crossed = stated == AV_FIELD_TB || stated == AV_FIELD_BT;
    if ((!known && stated != AV_FIELD_PROGRESSIVE) || crossed) {
        AVFrame* frame = av_frame_alloc();
        const int got = mediaDecodeFrame(clip, 1, frame, error);
        if (got > 0 && frame->interlaced_frame) {
            known = true;
            clip->order = frame->top_field_first ? FIELD_ORDER_TOP_FIRST : FIELD_ORDER_BOTTOM_FIRST;
        }
        av_frame_free(&frame);
        avcodec_flush_buffers(clip->decoder);
        clip->decoderFlushed = false;
        clip->framesDecoded = 0;
        if (got < 0 || !surveyPackets(clip, false, false, error))
            return false;
    }
    if (!known) {
        *error = path +
                 (stated == AV_FIELD_PROGRESSIVE ? " is progressive" : " states no field order") +
                 "; fxhost renders interlaced video field by field: give --field-order tff (or "
                 "bff) to take its frames as interlaced";
        return false;
    }
    return true;
}

void mediaClipClose(MediaClip* clip)
{
    av_packet_free(&clip->pending);
    packetCheckFree(&clip->check);
    avcodec_free_context(&clip->decoder);
    avformat_close_input(&clip->format);
}

int mediaReadPacket(MediaClip* clip, AVPacket* packet, std::string* error)
{
    if (clip->pending && clip->pending->data) {
        av_packet_move_ref(packet, clip->pending);
        ++clip->packetsRead;
        return 1;
    }
    for (;;) {
        const int r = av_read_frame(clip->format, packet);
        if (r == AVERROR_EOF)
            return 0;
        if (r < 0) {
            *error = clip->name + ": read failed: " + avErrorText(r);
            return -1;
        }
        if (packet->stream_index == clip->video) {
            ++clip->packetsRead;
            return 1;
        }
        av_packet_unref(packet);
    }
}

bool mediaSkipPackets(MediaClip* clip, int64_t count, std::string* error)
{
    AVPacket* packet = av_packet_alloc();
    int r = 1;
    for (int64_t i = 0; i < count && r > 0; ++i) {
        r = mediaReadPacket(clip, packet, error);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (r == 0)
        *error =
            clip->name + " is cut short: it ends at frame " + std::to_string(clip->packetsRead);
    return r > 0;
}

int mediaDecodeFrame(MediaClip* clip, int64_t packetLimit, AVFrame* frame, std::string* error)
{
    AVPacket* packet = av_packet_alloc();
    int result = 0;
    for (;;) {
        int r = avcodec_receive_frame(clip->decoder, frame);
        if (r == 0) {
            if ((frame->flags & AV_FRAME_FLAG_CORRUPT) || frame->decode_error_flags) {
                *error =
                    clip->name + ": damaged video at " + mediaFrameTime(clip, clip->framesDecoded);
                av_frame_unref(frame);
                result = -1;
                break;
            }
            ++clip->framesDecoded;
            result = 1;
            break;
        }
        if (r == AVERROR_EOF)
            break;
        if (r != AVERROR(EAGAIN)) {
            *error = clip->name + ": cannot decode the frame at " +
                     mediaFrameTime(clip, clip->framesDecoded) + ": " + avErrorText(r);
            result = -1;
            break;
        }
        if (clip->decoderFlushed)
            break;
        const bool more = packetLimit < 0 || clip->packetsRead < packetLimit;
        const int got = more ? mediaReadPacket(clip, packet, error) : 0;
        if (got < 0) {
            result = -1;
            break;
        }
        if (got == 0) {
            avcodec_send_packet(clip->decoder, nullptr);
            clip->decoderFlushed = true;
            continue;
        }
        const std::string damage = packetDamage(&clip->check, packet);
        if (!damage.empty() && clip->refuseDamage) {
            *error = clip->name + ": damaged video at " +
                     mediaFrameTime(clip, clip->packetsRead - 1) + ": " + damage;
            result = -1;
            break;
        }
        if (!damage.empty())
            mediaDamageWarn(clip, clip->packetsRead - 1, damage, "decoded");
        r = avcodec_send_packet(clip->decoder, packet);
        av_packet_unref(packet);
        if (r < 0 && r != AVERROR(EAGAIN)) {
            *error = clip->name + ": damaged video at " +
                     mediaFrameTime(clip, clip->packetsRead - 1) + ": " + avErrorText(r);
            result = -1;
            break;
        }
    }
    av_packet_free(&packet);
    return result;
}

namespace {
const int kDamageWarnings = 5;
}

void mediaDamageWarn(MediaClip* clip, int64_t frame, const std::string& damage, const char* kept)
{
    if (++clip->damaged <= kDamageWarnings)
        fprintf(stderr, "fxhost: warning: %s: damaged video at %s, %s as it is: %s\n",
                clip->name.c_str(), mediaFrameTime(clip, frame).c_str(), kept, damage.c_str());
}

void mediaDamageSummary(const MediaClip* clip)
{
    if (clip->damaged > kDamageWarnings)
        fprintf(stderr, "fxhost: warning: %s: %lld damaged video packets in all\n",
                clip->name.c_str(), (long long)clip->damaged);
}

std::string mediaFrameTime(const MediaClip* clip, int64_t frame)
{
    const double seconds = (double)frame * clip->rate.den / clip->rate.num;
    const int64_t whole = (int64_t)seconds;
    char text[64];
    snprintf(text, sizeof text, "%02d:%02d:%05.2f (frame %lld)", (int)(whole / 3600),
             (int)(whole / 60 % 60), seconds - (double)(whole / 60 * 60), (long long)frame);
    return text;
}

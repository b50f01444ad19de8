#include "fxhost/media/clip.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "fxhost/job/timeline.h"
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

// The file's bytes for FFmpeg: a read interrupted or that would block is tried
// again (a bounded number of times, a short sleep between), and one that fails
// is kept to be told from the file's end.
const int kReadRetries = 50, kRetrySleepUs = 20000;

int readClip(void* opaque, uint8_t* buf, int size)
{
    MediaClip* clip = static_cast<MediaClip*>(opaque);
    for (int tries = 0;;) {
        const ssize_t n = read(clip->fd, buf, (size_t)size);
        if (n > 0)
            return (int)n;
        if (n == 0)
            return AVERROR_EOF;
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && ++tries <= kReadRetries) {
            usleep(kRetrySleepUs);
            continue;
        }
        clip->readErrno = errno;
        return AVERROR(errno);
    }
}

int64_t seekClip(void* opaque, int64_t offset, int whence)
{
    const MediaClip* clip = static_cast<const MediaClip*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        return fstat(clip->fd, &st) == 0 ? (int64_t)st.st_size : AVERROR(errno);
    }
    const off_t at = lseek(clip->fd, (off_t)offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : (int64_t)at;
}

void closeReader(MediaClip* clip)
{
    avformat_close_input(&clip->format);
    if (clip->io)
        av_freep(&clip->io->buffer);
    avio_context_free(&clip->io);
    if (clip->fd >= 0)
        close(clip->fd);
    clip->fd = -1;
}

// A read that failed, as the message that names the file and the cause.
bool readFailed(const MediaClip* clip, std::string* error)
{
    if (!clip->readErrno)
        return false;
    *error = clip->name + ": read failed: " + strerror(clip->readErrno);
    return true;
}

// The container opened and its streams read.
bool openReader(MediaClip* clip, std::string* error)
{
    clip->readErrno = 0;
    clip->fd = open(clip->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (clip->fd < 0) {
        *error = clip->path + ": cannot open: " + strerror(errno);
        return false;
    }
    const int bufferSize = 1 << 15;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
    clip->io = buffer ? avio_alloc_context(buffer, bufferSize, 0, clip, readClip, nullptr, seekClip)
                      : nullptr;
    clip->format = clip->io ? avformat_alloc_context() : nullptr;
    if (!clip->format) {
        if (!clip->io)
            av_free(buffer);
        *error = "out of memory";
        return false;
    }
    clip->format->pb = clip->io;
    int r = avformat_open_input(&clip->format, clip->path.c_str(), nullptr, nullptr);
    if (r < 0) {
        if (!readFailed(clip, error))
            *error = clip->path + ": cannot open: " + avErrorText(r);
        return false;
    }
    r = avformat_find_stream_info(clip->format, nullptr);
    if (readFailed(clip, error))
        return false;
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
    if (readFailed(clip, error))
        return false;
    closeReader(clip);
    if (!openReader(clip, error))
        return false;
    if ((int)clip->format->nb_streams <= clip->video) {
        *error = clip->name + ": cannot go back to its start: its streams changed";
        return false;
    }
    demuxVideoOnly(clip);
    return true;
}

// Whether a packet's pictures all stand alone, by their own types: MPEG-1 and -2
// by each picture header's coding type (a frame, or both its fields), other
// codecs by what libavcodec's parser finds (H.264: the slice type).
struct PictureTypes {
    bool tried = false;  // the parser looked for
    AVCodecParserContext* parser = nullptr;
    AVCodecContext* parsed = nullptr;
};

bool mpegAllIntra(const uint8_t* data, int size)
{
    bool any = false;
    // Each picture header: 00 00 01 00, ten bits of temporal reference, the type.
    for (int i = 2; i + 3 < size;) {
        const uint8_t* one = static_cast<const uint8_t*>(memchr(data + i, 1, size - i - 3));
        if (!one)
            break;
        i = (int)(one - data) + 1;
        if (one[-1] || one[-2] || one[1])
            continue;
        any = true;
        if (((one[3] >> 3) & 7) != AV_PICTURE_TYPE_I)
            return false;
    }
    return any;
}

bool picturesIntra(PictureTypes* types, const AVCodecParameters* par, const AVPacket* packet)
{
    if (par->codec_id == AV_CODEC_ID_MPEG2VIDEO || par->codec_id == AV_CODEC_ID_MPEG1VIDEO)
        return mpegAllIntra(packet->data, packet->size);
    if (!types->tried) {
        types->tried = true;
        types->parser = av_parser_init(par->codec_id);
        types->parsed = types->parser ? avcodec_alloc_context3(nullptr) : nullptr;
        if (types->parsed && avcodec_parameters_to_context(types->parsed, par) < 0)
            avcodec_free_context(&types->parsed);
        if (types->parsed)
            types->parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    }
    if (!types->parsed)
        return true;  // no parser: the key flags say
    uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(types->parser, types->parsed, &out, &outSize, packet->data, packet->size,
                     packet->pts, packet->dts, packet->pos);
    return types->parser->pict_type == AV_PICTURE_TYPE_I;
}

void pictureTypesFree(PictureTypes* types)
{
    av_parser_close(types->parser);
    avcodec_free_context(&types->parsed);
}

// The frames the demuxer's index holds for display (a MOV's after its edit list),
// counted before the packets are read.
int64_t indexedFrames(AVStream* st)
{
    const int entries = avformat_index_get_entries_count(st);
    int64_t shown = 0;
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        if (e && !(e->flags & AVINDEX_DISCARD_FRAME))
            ++shown;
    }
    return shown;
}

// The frames the clip ought to give: the index's where it holds as many as were
// read (an index built as the file is read holds fewer), else the most that the
// container's header states (its frame count, or its stream's duration); -1 where
// neither says.
int64_t statedFrames(const MediaClip* clip, int64_t indexed, int64_t read)
{
    if (indexed >= read && indexed > 0)
        return indexed;
    const AVStream* st = clip->format->streams[clip->video];
    int64_t stated = st->nb_frames > 0 ? st->nb_frames : -1;
    if (clip->format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM &&
        st->duration != AV_NOPTS_VALUE && st->duration > 0)
        stated = std::max(stated, (int64_t)llround((double)st->duration * av_q2d(st->time_base) *
                                                   av_q2d(clip->rate)));
    return stated;
}

// What the survey learns from the demuxer's index instead of the packets, for a
// codec whose pictures stand alone (there is nothing to learn from their bytes):
// where the index holds every frame the container states, each inside the file,
// its entries are the frames, with their times and sizes. False where it does not
// (no index, one built as the file is read, an edit list's dropped frames, an
// entry past the file's end): the packets are read then.
bool surveyIndex(const MediaClip* clip, AVStream* st, int64_t* frames, std::vector<int64_t>* times,
                 int64_t* bytes)
{
    struct stat file;
    const int entries = avformat_index_get_entries_count(st);
    if (!clip->intraOnly || st->nb_frames <= 0 || entries != st->nb_frames ||
        fstat(clip->fd, &file) != 0)
        return false;
    std::vector<int64_t> at;
    int64_t sum = 0;
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        if (!e || (e->flags & AVINDEX_DISCARD_FRAME) || e->size <= 0 || e->pos < 0 ||
            e->pos + e->size > (int64_t)file.st_size || e->timestamp == AV_NOPTS_VALUE)
            return false;
        at.push_back(e->timestamp);
        sum += e->size;
    }
    times->swap(at);
    *bytes = sum;
    *frames = entries;
    return true;
}

// The length and the rhythm: every packet is read once (the streams but the video
// skipped), to count the frames the demuxer gives for display, to see whether
// every picture stands alone and whether the frames come at one rate, and whether
// the file ends inside a frame or before the frames its container states; for
// pictures that stand alone, the index says it where it holds every frame.
bool surveyPackets(MediaClip* clip, std::string* error)
{
    AVStream* st = clip->format->streams[clip->video];
    AVPacket* packet = av_packet_alloc();
    if (!packet) {
        *error = "out of memory";
        return false;
    }
    const bool judgeKeys = !clip->intraOnly;
    const int64_t indexed = indexedFrames(st);
    PictureTypes types;
    int64_t frames = 0;
    bool standAlone = true, timed = true, partial = false;
    std::vector<int64_t> times;
    std::string readError, gopError;
    // The first pictures of long-GOP video, enough for a few GOPs.
    const int kGopPictures = 600;
    GopStructure* gop = new GopStructure;
    bool gopOk = judgeKeys &&
                 (st->codecpar->codec_id == AV_CODEC_ID_MPEG2VIDEO ||
                  st->codecpar->codec_id == AV_CODEC_ID_H264) &&
                 gopInit(gop, st->codecpar, clip->name, &gopError);
    const bool fromIndex = surveyIndex(clip, st, &frames, &times, &clip->videoBytes);
    int r;
    while ((r = mediaReadPacket(clip, packet, &readError)) > 0) {
        if (fromIndex) {  // the first packet's facts only
            clip->firstPacketSize = packet->size;
            clip->firstPacketDts = packet->dts;
            clip->firstPacketPos = packet->pos;
            clip->firstPacket.assign(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
            break;
        }
        clip->videoBytes += packet->size;
        if (gopOk && gop->pictures.size() < (size_t)kGopPictures)
            gopOk = gopReadPacket(gop, packet->data, packet->size, packet->pts, &gopError);
        if (clip->packetsRead == 1 && !clip->firstPacketSize) {
            clip->firstPacketSize = packet->size;
            clip->firstPacketDts = packet->dts;
            clip->firstPacketPos = packet->pos;
            clip->firstPacket.assign(packet->data, packet->data + packet->size);
        }
        // A packet the demuxer gives only for decoding (before an edit list's start)
        // is no frame of the clip.
        if (!(packet->flags & AV_PKT_FLAG_DISCARD)) {
            partial = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
            if (judgeKeys && standAlone)
                standAlone = (packet->flags & AV_PKT_FLAG_KEY) &&
                             picturesIntra(&types, st->codecpar, packet);
            const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            timed = timed && t != AV_NOPTS_VALUE;
            if (timed)
                times.push_back(t);
            ++frames;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    pictureTypesFree(&types);
    if (r < 0) {
        delete gop;
        *error = readError;
        return false;
    }
    if (judgeKeys)
        clip->intraOnly = standAlone && frames > 0;
    clip->gopKnown = gopOk && !clip->intraOnly && gopFinish(gop, &gopError) &&
                     gopSettings(gop, &clip->gop, &gopError);
    delete gop;
    clip->averageRate =
        st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate
        : frames > 0 ? av_rescale(clip->videoBytes * 8, clip->rate.num, clip->rate.den * frames)
                     : 0;
    clip->gop.averageRate = clip->averageRate;
    const int64_t stated = statedFrames(clip, indexed, frames);
    // A short read at the file's end leaves the last frame partial: it is no frame.
    if (partial)
        --frames;
    clip->frames = frames;
    // The frames in display order, each one frame's time after the one before.
    const double frameTicks = av_q2d(av_inv_q(clip->rate)) / av_q2d(st->time_base);
    std::sort(times.begin(), times.end());
    for (size_t i = 1; timed && i < times.size() && clip->unsteadyAt < 0; ++i) {
        const double gap = (double)(times[i] - times[i - 1]) / frameTicks;
        if (gap < 0.5 || gap > 1.5) {
            clip->unsteadyAt = (int64_t)i;
            clip->unsteadyGap = (double)(times[i] - times[i - 1]) * av_q2d(st->time_base);
        }
    }
    if (clip->unsteadyAt < 0 && (partial || (stated > 0 && frames < stated))) {
        *error =
            clip->name + " is cut short: it ends at " + mediaFrameTime(clip, frames) +
            (stated > frames ? ", " + frameCountText(stated - frames) + " before its stated end"
                             : ", inside that frame");
        return false;
    }
    return rewind(clip, error);
}

// Where the frames leave the rate, with the FFmpeg command that gives a clip of
// one rate: in the clip's codec, its fields marked (and, in a long-GOP codec,
// coded as fields), at a quality scale where its pictures stand alone.
std::string unsteadyText(const MediaClip* clip)
{
    const AVCodecParameters* par = clip->format->streams[clip->video]->codecpar;
    const AVCodec* encoder = avcodec_find_encoder(par->codec_id);
    const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
    const bool intra = desc && (desc->props & AV_CODEC_PROP_INTRA_ONLY);
    const size_t dot = clip->path.find_last_of("./");
    const std::string ext =
        dot != std::string::npos && clip->path[dot] == '.' ? clip->path.substr(dot) : ".mkv";
    char gap[64];
    snprintf(gap, sizeof gap, "%.3g s after the one before, not %.3g s", clip->unsteadyGap,
             av_q2d(av_inv_q(clip->rate)));
    return clip->name + " has a variable frame rate: its frame at " +
           mediaFrameTime(clip, clip->unsteadyAt) + " comes " + gap +
           "; fxhost takes clips of one rate: ffmpeg -i " + clip->path +
           " -vf fps=" + rateText(clip->rate) +
           ",setfield=" + (clip->order == FIELD_ORDER_TOP_FIRST ? "tff" : "bff") +
           (encoder ? std::string(" -c:v ") + encoder->name : std::string()) +
           (intra ? " -q:v 2" : " -flags +ildct+ilme") + " -c:a copy OUT" + ext + " makes it one";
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

bool mediaClipOpen(MediaClip* clip, const std::string& path, FieldOrder fieldOrder,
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
    if (!av_pix_fmt_desc_get((AVPixelFormat)par->format)) {
        *error = path + ": FFmpeg cannot tell its video's pixel format (" +
                 avcodec_get_name(par->codec_id) + "): its first frames are damaged or missing";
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
    if (!surveyPackets(clip, error))
        return false;
    if (clip->frames <= 0) {
        *error = path + " has no video frames";
        return false;
    }
    // The field order: the option's, else the stream's, else the first frame's
    // (the stream read anew: going back to the start may have opened the file again).
    const AVFieldOrder stated = clip->format->streams[clip->video]->codecpar->field_order;
    bool known = false;
    clip->order = orderOf(stated, &known);
    if (fieldOrder != FIELD_ORDER_PROGRESSIVE) {
        clip->order = fieldOrder;
        known = true;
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
        if (got < 0 || !rewind(clip, error))
            return false;
    }
    if (!known) {
        *error = path +
                 (stated == AV_FIELD_PROGRESSIVE ? " is progressive" : " states no field order") +
                 "; fxhost renders interlaced video field by field: give --field-order tff (or "
                 "bff) to take its frames as interlaced";
        return false;
    }
    // Frames at another rate than the stream's would drift from their sound.
    if (clip->unsteadyAt >= 0) {
        *error = unsteadyText(clip);
        return false;
    }
    return true;
}

void mediaClipClose(MediaClip* clip)
{
    av_packet_free(&clip->pending);
    packetCheckFree(&clip->check);
    avcodec_free_context(&clip->decoder);
    closeReader(clip);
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
        // A read that failed is no end of the clip.
        if (readFailed(clip, error)) {
            av_packet_unref(packet);
            return -1;
        }
        if (r == AVERROR_EOF)
            return 0;
        if (r < 0) {
            *error = clip->name + ": read failed: " + avErrorText(r);
            return -1;
        }
        // Copied pictures are those shown: one only for decoding (before an edit
        // list's start) has no place among them.
        if (packet->stream_index == clip->video && clip->intraOnly &&
            (packet->flags & AV_PKT_FLAG_DISCARD)) {
            av_packet_unref(packet);
            continue;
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

#include "fxhost/media/encoder.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "fxhost/media/avtext.h"
#include "fxhost/media/container.h"

bool encoderPrepare(const AVCodecContext* e, FieldConvert* convert, AVFrame* f,
                    const AVFrame* picture, int64_t pts, FieldOrder order, std::string* error)
{
    if (f->buf[0] && !av_frame_is_writable(f) && av_frame_make_writable(f) < 0) {
        *error = "out of memory";
        return false;
    }
    if (!fieldConvert(convert, picture, f, error))
        return false;
    f->pts = pts;
    f->interlaced_frame = 1;
    f->top_field_first = order == FIELD_ORDER_TOP_FIRST;
    f->pict_type = AV_PICTURE_TYPE_NONE;
    // A fixed quality scale (-q:v) is read from each frame.
    if (e->flags & AV_CODEC_FLAG_QSCALE)
        f->quality = e->global_quality;
    f->sample_aspect_ratio = e->sample_aspect_ratio;
    f->color_range = e->color_range;
    f->color_primaries = e->color_primaries;
    f->color_trc = e->color_trc;
    f->colorspace = e->colorspace;
    return true;
}

bool encoderFramesStandAlone(AVCodecID codec)
{
    return codec == AV_CODEC_ID_DVVIDEO || codec == AV_CODEC_ID_PRORES ||
           codec == AV_CODEC_ID_DNXHD;
}

int64_t encoderFrameBytes(int64_t bitRate, AVRational rate)
{
    return av_rescale_rnd(bitRate, rate.den, rate.num * 8LL, AV_ROUND_DOWN);
}

bool encoderSend(AVCodecContext* e, const AVFrame* f, std::string* error)
{
    const int r = avcodec_send_frame(e, f);
    if (r < 0) {
        *error = "cannot encode the video: " + avErrorText(r);
        return false;
    }
    return true;
}

namespace {

// Two stream headers alike. A header stored in a bitmap header (AVI, and Matroska's
// compatibility mode, which FFV1 takes) is padded to an even size with a zero byte,
// which the demuxer hands on: FFV1's header ends in its CRC, over which a zero
// byte more still checks, so the padded header is the same header.
bool sameHeader(AVCodecID codec, const uint8_t* x, int xSize, const uint8_t* y, int ySize)
{
    if (xSize > ySize) {
        std::swap(x, y);
        std::swap(xSize, ySize);
    }
    const bool padded =
        codec == AV_CODEC_ID_FFV1 && ySize == xSize + 1 && xSize % 2 == 1 && y[xSize] == 0;
    return (xSize == ySize || padded) && (!xSize || !memcmp(x, y, (size_t)xSize));
}

}  // namespace

bool encoderSameHeader(const AVCodecContext* e, const AVCodecParameters* par)
{
    // MPEG-1 and -2 repeat their sequence header in the stream (IMX in every frame):
    // a header out of band, the container's, is not needed by the frames.
    if (par->codec_id == AV_CODEC_ID_MPEG2VIDEO || par->codec_id == AV_CODEC_ID_MPEG1VIDEO)
        return true;
    return sameHeader(par->codec_id, e->extradata, e->extradata_size, par->extradata,
                      par->extradata_size);
}

namespace {

// An encoder of the same pictures as `like`, to see which settings it opens with.
AVCodecContext* trialEncoder(const AVCodecContext* like, const AVCodec* codec)
{
    AVCodecContext* e = avcodec_alloc_context3(codec);
    e->width = like->width;
    e->height = like->height;
    e->pix_fmt = like->pix_fmt;
    e->time_base = like->time_base;
    return e;
}

// FFV1 keeps its settings in the stream header (version 3: slices, coder,
// context model, checksums): the settings that give A's header, tried in turn,
// so that encoded frames stand among A's.
void ffv1Settings(const AVCodecContext* like, const AVCodec* codec, const AVCodecParameters* par,
                  AVDictionary** options)
{
    if (par->extradata_size <= 0)
        return;
    const int slices[] = {4, 6, 9, 12, 16, 24, 30};
    const int logLevel = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    for (int coder = -2; coder <= 2; ++coder)
        for (int context = 0; context <= 1; ++context)
            for (int slicecrc = 1; slicecrc >= 0; --slicecrc)
                for (int n : slices) {
                    AVCodecContext* e = trialEncoder(like, codec);
                    e->gop_size = like->gop_size;
                    e->level = 3;
                    e->slices = n;
                    e->flags = like->flags & AV_CODEC_FLAG_GLOBAL_HEADER;
                    AVDictionary* o = nullptr;
                    av_dict_set_int(&o, "coder", coder, 0);
                    av_dict_set_int(&o, "context", context, 0);
                    av_dict_set_int(&o, "slicecrc", slicecrc, 0);
                    const bool same = avcodec_open2(e, codec, &o) >= 0 && encoderSameHeader(e, par);
                    avcodec_free_context(&e);
                    av_dict_free(&o);
                    if (same) {
                        av_dict_set_int(options, "level", 3, 0);
                        av_dict_set_int(options, "slices", n, 0);
                        av_dict_set_int(options, "coder", coder, 0);
                        av_dict_set_int(options, "context", context, 0);
                        av_dict_set_int(options, "slicecrc", slicecrc, 0);
                        av_log_set_level(logLevel);
                        return;
                    }
                }
    av_log_set_level(logLevel);
}

// DNxHD's profile follows from its bit rate, which the container may not state:
// the valid rate nearest to A's frames' size.
int64_t dnxhdBitRate(const AVCodecContext* like, const AVCodec* codec, int64_t measured)
{
    const int rates[] = {36,  45,  60,  63,  75,  80,  84,  90,  100, 110, 115, 120, 145,
                         175, 180, 185, 220, 240, 290, 350, 365, 390, 440, 730, 880};
    std::vector<int> order(rates, rates + sizeof rates / sizeof rates[0]);
    const double mbps = (double)measured / 1e6;
    std::sort(order.begin(), order.end(),
              [mbps](int x, int y) { return fabs(x - mbps) < fabs(y - mbps); });
    const int logLevel = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    int64_t found = measured;
    for (int rate : order) {
        AVCodecContext* e = trialEncoder(like, codec);
        e->flags = like->flags;
        e->bit_rate = rate * 1000000LL;
        const bool opens = avcodec_open2(e, codec, nullptr) >= 0;
        avcodec_free_context(&e);
        if (opens) {
            found = rate * 1000000LL;
            break;
        }
    }
    av_log_set_level(logLevel);
    return found;
}

// Whether the user's options set the encoder's rate or quality.
bool rateGiven(const EncoderOptions* user)
{
    if (!user)
        return false;
    const char* keys[] = {"b", "crf", "qp", "global_quality"};
    bool given = user->quality >= 0;
    for (const char* key : keys)
        given = given || av_dict_get(user->entries, key, nullptr, 0);
    for (const char* key : {"x264-params", "x264opts"}) {
        const AVDictionaryEntry* t = av_dict_get(user->entries, key, nullptr, 0);
        given = given || (t && (strstr(t->value, "bitrate") || strstr(t->value, "crf") ||
                                strstr(t->value, "qp")));
    }
    return given;
}

// Whether libx264 is to keep to a buffer (VBV), as the stream's settings or
// the user's options say. Its frame threads then make other bytes run to run
// (each frame's rate follows the sizes of those in flight), and so do its slice
// threads in interlaced coding; progressive, its slice threads do not (one
// slice a thread).
bool x264Vbv(const AVCodecContext* e, const AVDictionary* options)
{
    const char* keys[] = {"x264-params", "x264opts"};
    bool vbv = e->rc_buffer_size > 0 || e->rc_max_rate > 0 ||
               av_dict_get(options, "bufsize", nullptr, 0) ||
               av_dict_get(options, "maxrate", nullptr, 0);
    for (const char* key : keys) {
        const AVDictionaryEntry* t = av_dict_get(options, key, nullptr, 0);
        vbv = vbv || (t && strstr(t->value, "vbv"));
    }
    return vbv;
}

}  // namespace

namespace {

// The headers of A's pictures, stated alike in the encoder's: the sequence
// extension's delay, the display extension, the coding extension's flags, and
// the group's timecode running on from A's.
void mpeg2Settings(AVCodecContext* e, const EncoderLike* like)
{
    const Mpeg2Headers headers =
        mpeg2HeadersRead(like->firstFrame->data(), (int)like->firstFrame->size());
    const Mpeg2Headers* h = &headers;
    if (h->sequence && h->lowDelay)
        e->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (h->intraMatrix) {
        // The encoder's to free; A's matrix serves the chroma too, as in A's stream.
        e->intra_matrix = static_cast<uint16_t*>(av_malloc(sizeof h->matrix));
        if (e->intra_matrix)
            memcpy(e->intra_matrix, h->matrix, sizeof h->matrix);
    }
    if (h->sequence) {
        av_opt_set_int(e->priv_data, "seq_disp_ext", h->displayExtension, 0);
        if (h->displayExtension)
            av_opt_set_int(e->priv_data, "video_format", h->videoFormat, 0);
    }
    if (h->codingExtension) {
        e->intra_dc_precision = h->dcPrecision;
        av_opt_set_int(e->priv_data, "non_linear_quant", h->qScaleType, 0);
        if (h->qScaleType)
            e->qmax = std::min(e->qmax, 28);  // the most the encoder's nonlinear scale takes
        av_opt_set_int(e->priv_data, "intra_vlc", h->intraVlc, 0);
        av_opt_set_int(e->priv_data, "alternate_scan", h->alternateScan, 0);
    }
    const std::string timecode =
        h->gop ? mpeg2TimecodeAfter(h, like->rate.num, like->rate.den, like->startFrame) : "";
    if (!timecode.empty())
        av_opt_set(e->priv_data, "gop_timecode", timecode.c_str(), 0);
}

}  // namespace

const AVCodec* encoderFindLike(const AVCodecParameters* par, const std::vector<uint8_t>* firstFrame)
{
    if (par->codec_id == AV_CODEC_ID_PRORES) {
        const bool aw = firstFrame && proresCreator(firstFrame) == "fmpg";
        if (const AVCodec* c = avcodec_find_encoder_by_name(aw ? "prores_aw" : "prores_ks"))
            return c;
    }
    return avcodec_find_encoder(par->codec_id);
}

// Why B's packets cannot stand among A's: empty when they can.
std::string encoderDiffers(const AVCodecParameters* a, const AVCodecParameters* b)
{
    if (a->codec_id != b->codec_id)
        return std::string("its codec is ") + avcodec_get_name(b->codec_id) + ", A's " +
               avcodec_get_name(a->codec_id);
    if (a->format != b->format)
        return "its pixels are " + pixFmtText(b->format) + ", A's " + pixFmtText(a->format);
    if (a->profile != b->profile)
        return "its profile differs from A's";
    // A constant rate is part of the format (IMX, DNxHD); a measured one is not.
    const bool constantRate =
        a->codec_id == AV_CODEC_ID_DNXHD || a->codec_id == AV_CODEC_ID_MPEG2VIDEO;
    if (constantRate && a->bit_rate && b->bit_rate && a->bit_rate != b->bit_rate)
        return "its bit rate differs from A's";
    if (!sameHeader(a->codec_id, a->extradata, a->extradata_size, b->extradata, b->extradata_size))
        return "its stream header differs from A's";
    if (a->field_order != b->field_order || a->color_range != b->color_range ||
        a->color_primaries != b->color_primaries || a->color_trc != b->color_trc ||
        a->color_space != b->color_space)
        return "its field order or colour description differs from A's";
    if (av_cmp_q(a->sample_aspect_ratio, b->sample_aspect_ratio))
        return "its pixel aspect differs from A's";
    return "";
}

// The encoders that a container takes, for the message that refuses one.
std::string encoderChoices(const AVOutputFormat* format)
{
    const char* names[] = {"ffv1",       "prores_ks", "dnxhd",   "dvvideo",
                           "mpeg2video", "mjpeg",     "libx264", "rawvideo"};
    std::string list;
    for (const char* n : names) {
        const AVCodec* c = avcodec_find_encoder_by_name(n);
        if (c && containerHolds(format, c->id))
            list += std::string(list.empty() ? "" : ", ") + "-c:v " + n;
    }
    return list;
}

namespace {

// An option as the user spelled it.
std::string spelledOf(const EncoderOptions* options, const char* name)
{
    for (size_t i = 0; options->given && i < options->given->size(); ++i)
        if ((*options->given)[i].name == name)
            return (*options->given)[i].spelled;
    return std::string("-") + name + ":v";
}

std::string noOption(const AVCodec* codec, const std::string& name, const std::string& spelled)
{
    return std::string(codec->name) + " has no option '" + name + "' (" + spelled +
           "; ffmpeg -h encoder=" + codec->name + " lists its options)";
}

}  // namespace

bool encoderOptionsRead(const AVCodec* codec, const std::vector<ParamSetting>* given,
                        EncoderOptions* out, std::string* error)
{
    *out = EncoderOptions();
    out->given = given;
    for (size_t i = 0; given && i < given->size(); ++i) {
        const ParamSetting& o = (*given)[i];
        if (o.name == "q") {
            char* end;
            const double q = strtod(o.value.c_str(), &end);
            if (o.value.empty() || *end || !(q >= 0 && q <= 1024)) {
                *error = o.spelled + " takes a quality scale (a number), not '" + o.value + "'";
                encoderOptionsFree(out);
                return false;
            }
            out->quality = (int)lrint(FF_QP2LAMBDA * q);
        } else if (o.name == "pix_fmt") {
            const AVPixelFormat f = av_get_pix_fmt(o.value.c_str());
            bool takes = f != AV_PIX_FMT_NONE && !codec->pix_fmts;
            std::string list;
            for (const AVPixelFormat* p = codec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p) {
                takes = takes || *p == f;
                list += (list.empty() ? "" : ", ") + pixFmtText(*p);
            }
            if (!takes) {
                *error = std::string(codec->name) + " does not take -pix_fmt " + o.value +
                         (list.empty() ? "" : "; it takes " + list);
                encoderOptionsFree(out);
                return false;
            }
            out->format = f;
        } else {
            av_dict_set(&out->entries, o.name.c_str(), o.value.c_str(), 0);
        }
    }
    return true;
}

void encoderOptionsFree(EncoderOptions* options) { av_dict_free(&options->entries); }

bool encoderOptionsCheck(const std::string& name, const std::vector<ParamSetting>* given,
                         std::string* error)
{
    if (name.empty()) {
        if (given && !given->empty())
            *error = encoderOptionWithoutCodec((*given)[0].spelled);
        return !given || given->empty();
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
        *error = "unknown video codec '" + name +
                 "' (FFmpeg's encoder names: ffmpeg -encoders lists them)";
        return false;
    }
    EncoderOptions options;
    if (!encoderOptionsRead(codec, given, &options, error))
        return false;
    // Each entry set once on an encoder of the codec, as its opening sets them.
    AVCodecContext* e = avcodec_alloc_context3(codec);
    const int logLevel = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    bool ok = e != nullptr;
    if (!ok)
        *error = "out of memory";
    for (const AVDictionaryEntry* t = nullptr;
         ok && (t = av_dict_get(options.entries, "", t, AV_DICT_IGNORE_SUFFIX));) {
        // An option of the codec's decoders only is none of the encoder's.
        const bool encoding = av_opt_find(e, t->key, nullptr, AV_OPT_FLAG_ENCODING_PARAM,
                                          AV_OPT_SEARCH_CHILDREN) != nullptr;
        const int r = encoding ? av_opt_set(e, t->key, t->value, AV_OPT_SEARCH_CHILDREN)
                               : AVERROR_OPTION_NOT_FOUND;
        const std::string spelled = spelledOf(&options, t->key);
        if (r == AVERROR_OPTION_NOT_FOUND)
            *error = noOption(codec, t->key, spelled);
        else if (r < 0)
            *error = spelled + ": " + codec->name + " does not take '" + t->value +
                     "': " + avErrorText(r);
        ok = r >= 0;
    }
    av_log_set_level(logLevel);
    avcodec_free_context(&e);
    encoderOptionsFree(&options);
    return ok;
}

namespace {

// The encoder like A, with the user's options where given (null: none). The
// options are applied once, by avcodec_open2, and one it leaves is a usage error.
AVCodecContext* openLike(const AVCodec* codec, const EncoderLike* like, bool interlaced,
                         const EncoderOptions* user, std::string* error)
{
    const AVCodecParameters* par = like->par;
    const bool sameCodec = like->sameCodec;
    // A whole re-encode of long-GOP video: the stream's own structure, rate and
    // coding settings; its shape and colour description as below.
    const GopSettings* gop = sameCodec && !like->intraOnly ? like->gop : nullptr;
    // libx264 keeps to a buffer in interlaced coding only on one thread (on more its
    // bytes change run to run): the whole video at the stream's rate on every
    // core, without its buffer.
    GopSettings unbuffered;
    if (gop && gop->codec == GOP_CODEC_H264 && gop->interlaced && gop->bufferSize) {
        unbuffered = *gop;
        if (unbuffered.constantRate)
            unbuffered.averageRate = unbuffered.bitRate;
        unbuffered.constantRate = unbuffered.nalHrd = false;
        unbuffered.bufferSize = 0;
        gop = &unbuffered;
    }
    AVCodecContext* e = avcodec_alloc_context3(codec);
    AVDictionary* options = nullptr;
    if (gop)
        gopEncoderSetup(gop, e, &options);
    e->width = par->width;
    e->height = par->height;
    e->pix_fmt = (AVPixelFormat)par->format;
    if (codec->pix_fmts) {
        bool takes = false;
        for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            takes = takes || *f == e->pix_fmt;
        if (!takes)
            e->pix_fmt = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, e->pix_fmt, 0, nullptr);
    }
    e->time_base = av_inv_q(like->rate);
    e->framerate = like->rate;
    e->sample_aspect_ratio = like->aspect;
    e->field_order =
        par->field_order != AV_FIELD_UNKNOWN && par->field_order != AV_FIELD_PROGRESSIVE
            ? par->field_order
            : (like->order == FIELD_ORDER_TOP_FIRST ? AV_FIELD_TB : AV_FIELD_BT);
    e->color_range = par->color_range;
    e->color_primaries = par->color_primaries;
    e->color_trc = par->color_trc;
    e->colorspace = par->color_space;
    e->chroma_sample_location = par->chroma_location;
    if (interlaced)
        e->flags |= AV_CODEC_FLAG_INTERLACED_ME;
    if (interlaced && !(gop && gop->frameDct))
        e->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    if (like->globalHeader)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Frames on threads: the encoder's packets come late, and the span's are all
    // out before copied packets follow it. Each thread is a whole encoder (ProRes's
    // takes some 60 MB at 1080i), so large pictures get one, to keep the memory
    // bounded. MPEG-2's slices follow its threads: a fixed count, for the same bytes
    // on every machine (its rate control at IMX's 50 Mb/s needs the slices too).
    e->thread_type = FF_THREAD_SLICE | FF_THREAD_FRAME;
    e->thread_count = (int64_t)par->width * par->height > 1024 * 576 ? 1 : 4;
    // Frame threads give each thread an encoder of its own: one that carries
    // anything from frame to frame (MJPEG's rate control) then makes other bytes
    // as the threads take other frames, run to run; and MJPEG's slices change its
    // frames (restart markers, no tables of their own). Such an encoder runs on one.
    if ((codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) && !encoderFramesStandAlone(codec->id))
        e->thread_count = 1;
    if (par->codec_id == AV_CODEC_ID_MPEG2VIDEO && sameCodec) {
        e->thread_type = FF_THREAD_SLICE;
        e->thread_count = 4;
    }
    // Long-GOP encoders spread each frame over every core: libx264's frame
    // threads, mpeg2video's slices. Either makes the same bytes of the same frames
    // for a given count of threads.
    const bool imx = sameCodec && like->intraOnly;
    if (codec->id == AV_CODEC_ID_H264 || (codec->id == AV_CODEC_ID_MPEG2VIDEO && !imx)) {
        e->thread_type = codec->id == AV_CODEC_ID_H264 ? FF_THREAD_FRAME : FF_THREAD_SLICE;
        e->thread_count = std::min(av_cpu_count(), 8);
    }
    // ProRes's slices stand apart (each has its own quantiser): its slice threads
    // spread a frame over the cores in one encoder, with the same bytes for any count.
    if (codec->id == AV_CODEC_ID_PRORES && (codec->capabilities & AV_CODEC_CAP_SLICE_THREADS)) {
        e->thread_type = FF_THREAD_SLICE;
        e->thread_count = std::min(av_cpu_count(), 8);
    }
    if (like->oneThread)
        e->thread_count = 1;
    if (sameCodec) {
        e->profile = par->profile;
        e->level = par->level;
        int64_t bitRate = par->bit_rate;
        if (bitRate <= 0 && like->intraOnly)
            bitRate = av_rescale(like->firstPacketSize * 8LL, like->rate.num, like->rate.den);
        if (par->codec_id == AV_CODEC_ID_DNXHD || (par->codec_id == AV_CODEC_ID_MPEG2VIDEO && !gop))
            e->bit_rate = bitRate;
        if (like->intraOnly)
            e->gop_size = 1;
        if (par->codec_id == AV_CODEC_ID_MPEG2VIDEO && like->intraOnly) {
            // Intra-only 4:2:2 at a constant rate, as IMX is: a buffer of one
            // frame, full from the start, makes every picture the frame's size (at
            // the rate of a whole number of bytes a frame).
            const int64_t frameBits = encoderFrameBytes(e->bit_rate, like->rate) * 8;
            e->rc_buffer_size = (int)frameBits;
            e->rc_initial_buffer_occupancy = e->rc_buffer_size;
            e->bit_rate = e->rc_min_rate = e->rc_max_rate =
                av_rescale_rnd(frameBits, like->rate.num, like->rate.den, AV_ROUND_DOWN);
            e->qmin = 1;
            av_opt_set_int(e->priv_data, "intra_vlc", 1, 0);
        }
        if (par->codec_id == AV_CODEC_ID_MPEG2VIDEO && like->firstFrame && !gop)
            mpeg2Settings(e, like);
        if (par->codec_id == AV_CODEC_ID_PRORES && par->profile >= 0)
            av_opt_set_int(e->priv_data, "profile", par->profile, 0);
        const std::string creator = like->firstFrame ? proresCreator(like->firstFrame) : "";
        if (par->codec_id == AV_CODEC_ID_PRORES && !creator.empty())
            av_opt_set(e->priv_data, "vendor", creator.c_str(), 0);
    }
    if (sameCodec && par->codec_id == AV_CODEC_ID_DNXHD)
        e->bit_rate = dnxhdBitRate(e, codec, e->bit_rate);
    if (sameCodec && par->codec_id == AV_CODEC_ID_FFV1)
        ffv1Settings(e, codec, par, &options);
    // -c:v libx264 or mpeg2video, which the user gives no rate: A's rate, and A's
    // GOP length where A is long-GOP.
    const bool longGop = !strcmp(codec->name, "libx264") || !strcmp(codec->name, "mpeg2video");
    if (!sameCodec && longGop && like->averageRate > 0 && !rateGiven(user)) {
        e->bit_rate = like->averageRate;
        if (like->gop && !like->intraOnly)
            e->gop_size = like->gop->gopLength;
    }
    if (user && user->quality >= 0) {
        e->flags |= AV_CODEC_FLAG_QSCALE;
        e->global_quality = user->quality;
    }
    if (user && user->format != AV_PIX_FMT_NONE)
        e->pix_fmt = user->format;
    if (user)
        av_dict_copy(&options, user->entries, 0);
    if (!strcmp(codec->name, "libx264") && x264Vbv(e, options)) {
        if (e->flags & AV_CODEC_FLAG_INTERLACED_DCT)
            e->thread_count = 1;
        else
            av_dict_set(&options, "x264-params", ":sliced-threads=1", AV_DICT_APPEND);
    }
    const int err = avcodec_open2(e, codec, &options);
    const AVDictionaryEntry* unused = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (err >= 0 && unused)
        *error = noOption(codec, unused->key, spelledOf(user, unused->key));
    else if (err < 0)
        *error = std::string("cannot encode ") + codec->name + " like " + like->name + ": " +
                 avErrorText(err);
    av_dict_free(&options);
    if (err < 0 || unused) {
        avcodec_free_context(&e);
        return nullptr;
    }
    return e;
}

}  // namespace

// Interlaced coding where the encoder has it (MJPEG's has not: its frames then
// carry both fields, as A's do; nor DNxHD's 720p profiles), as a trial of the
// encoder without the user's options finds: the encoder then opens once with
// them, the trial's own encoder kept where the user gave none. Only an encoder
// that opens with the user's options alone (-strict:v, a DNxHD rate) is tried
// interlaced with them and then progressive.
AVCodecContext* encoderOpenLike(const AVCodec* codec, const EncoderLike* like, std::string* error)
{
    const EncoderOptions* user = like->options;
    const bool given = user && (av_dict_count(user->entries) || user->quality >= 0 ||
                                user->format != AV_PIX_FMT_NONE);
    const int logLevel = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    std::string ignored;
    AVCodecContext* e = openLike(codec, like, true, nullptr, &ignored);
    av_log_set_level(logLevel);
    bool interlaced = e != nullptr;
    if (!e) {
        if (given)
            av_log_set_level(AV_LOG_QUIET);
        e = openLike(codec, like, false, nullptr, given ? &ignored : error);
        av_log_set_level(logLevel);
    }
    if (!given)
        return e;
    const bool judged = e != nullptr;
    avcodec_free_context(&e);
    if (judged)
        return openLike(codec, like, interlaced, user, error);
    av_log_set_level(AV_LOG_QUIET);
    e = openLike(codec, like, true, user, &ignored);
    av_log_set_level(logLevel);
    return e ? e : openLike(codec, like, false, user, error);
}

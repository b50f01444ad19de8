/*
 * Opens clip B of a transition and checks that it matches clip A in frame rate, size and field
 * order. Where it does not, the error names the differences and ends with an ffmpeg command that
 * converts B. adviceOpenB does the comparing and hands both open clips to adviceConvertB, which
 * joins a filter chain, the encoder options from encoderWords and the audio options. Both work
 * from the stream parameters of the open clips, so A must be open before B is tried.
 */
#include "fxhost/media/advice.h"

#include <string.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "fxhost/media/avtext.h"

namespace {

// A word of a command as a shell reads it.
std::string shellWord(const std::string& s)
{
    // Words made of these characters alone stay bare; others go in single quotes, where just the
    // quote itself needs care. It closes the quotes, adds an escaped one and reopens them:
    // it's.mxf becomes 'it'\''s.mxf'. An empty word becomes ''.
    if (!s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-+=.,:/@%") == std::string::npos)
        return s;
    std::string quoted = "'";
    for (char c : s)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string sizeText(const AVCodecParameters* par)
{
    return std::to_string(par->width) + "x" + std::to_string(par->height);
}

const AVCodecParameters* videoOf(const MediaClip* clip)
{
    return clip->format->streams[clip->video]->codecpar;
}

const AVCodecParameters* firstAudio(const MediaClip* clip)
{
    for (unsigned i = 0; i < clip->format->nb_streams; ++i)
        if (clip->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return clip->format->streams[i]->codecpar;
    return nullptr;
}

// A's codec as an encoder, with the options that make its frames like A's: coded
// interlaced, intra-only where A is, at A's profile and rate where they decide
// the format. Empty where FFmpeg has no encoder for it.
std::string encoderWords(const MediaClip* a)
{
    const AVCodecParameters* par = videoOf(a);
    // For ProRes and H.264 the encoder is chosen by name, because the options below are written
    // for it; other codecs get FFmpeg's default encoder.
    const AVCodec* codec =
        par->codec_id == AV_CODEC_ID_PRORES ? avcodec_find_encoder_by_name("prores_ks")
        : par->codec_id == AV_CODEC_ID_H264 ? avcodec_find_encoder_by_name("libx264")
                                            : avcodec_find_encoder(par->codec_id);
    if (!codec)
        return "";
    std::string words = std::string(" -c:v ") + codec->name;
    int64_t rate = par->bit_rate;
    // Without a stated rate, intra-only material is measured by its first packet, one frame:
    // 250000 bytes at 25 frames/s are 2000000 bits times 25, or 50M. With other frame types one
    // packet would say little about the rate.
    if (rate <= 0 && a->intraOnly && a->firstPacketSize > 0)
        rate = av_rescale(a->firstPacketSize * 8LL, a->rate.num, a->rate.den);
    const std::string mbps = std::to_string(rate / 1000000) + "M";
    switch (par->codec_id) {
    case AV_CODEC_ID_MPEG2VIDEO:
        words += " -flags +ildct+ilme";
        // The buffer is rate divided by frame rate, the bits of a single frame: 50000000 at 25
        // frames/s gives 2000000. With equal minimum and maximum rates this holds the frames to a
        // constant size.
        if (a->intraOnly && rate > 0)  // IMX: intra-only at a constant rate
            words += " -g 1 -b:v " + mbps + " -minrate " + mbps + " -maxrate " + mbps +
                     " -bufsize " + std::to_string(av_rescale(rate, a->rate.den, a->rate.num)) +
                     " -intra_vlc 1 -qmin 1";
        else if (rate > 0)
            words += " -b:v " + mbps;
        break;
    case AV_CODEC_ID_H264:
        words += " -flags +ildct+ilme";
        if (a->intraOnly)
            words += " -g 1";
        break;
    case AV_CODEC_ID_PRORES:
        words += " -flags +ildct";
        if (par->profile >= 0)
            words += " -profile:v " + std::to_string(par->profile);
        break;
    case AV_CODEC_ID_DNXHD:
        words += " -flags +ildct";
        if (rate > 0)
            words += " -b:v " + mbps;
        break;
    case AV_CODEC_ID_FFV1:
        if (a->intraOnly)
            words += " -g 1";
        break;
    default:
        break;
    }
    if (const char* format = av_get_pix_fmt_name((AVPixelFormat)par->format))
        words += std::string(" -pix_fmt ") + format;
    return words;
}

}  // namespace

std::string adviceConvertB(const MediaClip* a, const MediaClip* b, bool progressive)
{
    const AVCodecParameters* pa = videoOf(a);
    const AVCodecParameters* pb = videoOf(b);
    const char* order = a->order == FIELD_ORDER_TOP_FIRST ? "tff" : "bff";
    // The fields moved where B is interlaced in the other order, then the rate and
    // the size, each field apart, then the frames marked in A's order.
    std::string filters;
    if (!progressive && b->order != a->order)
        filters += std::string("fieldorder=") + order + ",";
    if (av_cmp_q(a->rate, b->rate))
        filters += "fps=" + rateText(a->rate) + ",";
    if (pa->width != pb->width || pa->height != pb->height)
        filters += "scale=" + std::to_string(pa->width) + ":" + std::to_string(pa->height) +
                   (progressive ? "," : ":interl=1,");
    // Added in every case, so the filter list is never empty and the commas left by the filters
    // before it need no trimming.
    filters += std::string("setfield=") + order;
    std::string video = encoderWords(a), extension;
    const size_t dot = a->path.rfind('.');
    // A dot followed by a slash belongs to a folder, as in /a.b/clip, and is no extension.
    if (dot != std::string::npos && a->path.find('/', dot) == std::string::npos)
        extension = a->path.substr(dot);
    // Encoder and container are replaced together: a codec without an encoder, or an A without an
    // extension, gives FFV1 in Matroska.
    if (video.empty() || extension.empty()) {
        video = " -c:v ffv1 -pix_fmt yuv422p";
        extension = ".mkv";
    }
    // B's sound is copied unless A has audio that can be encoded; then it is converted to A's
    // codec and sample rate.
    std::string audio = " -c:a copy";
    if (const AVCodecParameters* sound = firstAudio(a))
        if (const AVCodec* codec = avcodec_find_encoder(sound->codec_id))
            audio =
                std::string(" -c:a ") + codec->name + " -ar " + std::to_string(sound->sample_rate);
    std::string stem = b->path;
    const size_t slash = stem.rfind('/'), bDot = stem.rfind('.');
    if (bDot != std::string::npos && (slash == std::string::npos || bDot > slash))
        stem.resize(bDot);
    // The result lands beside B: /in/two.mov with an .mxf A becomes /in/two_like_a.mxf. The suffix
    // keeps it from overwriting B.
    return "ffmpeg -i " + shellWord(b->path) + " -vf " + filters + video + audio + " " +
           shellWord(stem + "_like_a" + extension);
}

bool adviceOpenB(MediaClip* b, const MediaClip* a, const std::string& path, FieldOrder given,
                 std::string* error)
{
    bool progressive = false;
    if (!mediaClipOpen(b, path, given, error)) {
        // Where only its field order is wanting, B opens in A's.
        mediaClipClose(b);
        *b = MediaClip();
        // The second attempt has its own message, so that if it fails too the caller gets the
        // first one, about B as it was asked for.
        std::string again;
        if (given != FIELD_ORDER_PROGRESSIVE || !mediaClipOpen(b, path, a->order, &again))
            return false;
        progressive = true;
    }
    const AVCodecParameters* pa = videoOf(a);
    const AVCodecParameters* pb = videoOf(b);
    std::string differs;
    // This part comes first and has no comma; later parts put one before themselves when something
    // precedes them. A retried B therefore always ends in an error, even if rate and size match.
    if (progressive)
        differs += std::string(pb->field_order == AV_FIELD_PROGRESSIVE ? " is progressive"
                                                                       : " states no field order");
    if (av_cmp_q(a->rate, b->rate))
        differs += std::string(differs.empty() ? "" : ",") + " runs at " + rateText(b->rate) +
                   " frames/s (" + a->name + ": " + rateText(a->rate) + ")";
    if (pa->width != pb->width || pa->height != pb->height)
        differs += std::string(differs.empty() ? "" : ",") + " is " + sizeText(pb) + " (" +
                   a->name + ": " + sizeText(pa) + ")";
    if (!progressive && b->order != a->order)
        differs +=
            std::string(differs.empty() ? "" : ",") + " has the other field order than " + a->name;
    if (differs.empty())
        return true;
    *error = b->name + differs + "; convert B: " + adviceConvertB(a, b, progressive);
    // No comma means the missing field order is the sole difference. The option is suggested just
    // then, because it would not cure a different rate or size.
    if (progressive && differs.find(',') == std::string::npos)
        *error += " (or give --field-order " +
                  std::string(a->order == FIELD_ORDER_TOP_FIRST ? "tff" : "bff") +
                  " to take its frames as interlaced)";
    return false;
}

// A clip's facts as libavformat reads them: its first video stream's codec, size,
// rate, field order and whether its pixels carry alpha.
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "fxhost/conform/conform.h"
#include "fxhost/conform/facts.h"

// Resets facts first, so after a failure read stays false; addClip drops the error text, and
// clipMismatch then goes by that flag.
bool conformReadFacts(const char* path, ConformFacts* facts, std::string* error)
{
    *facts = ConformFacts();
    AVFormatContext* format = nullptr;
    int status = avformat_open_input(&format, path, nullptr, nullptr);
    if (status >= 0)
        status = avformat_find_stream_info(format, nullptr);
    // An open or probe error is carried into index, so one test below catches it and a missing
    // video stream alike.
    const int index =
        status >= 0 ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : status;
    if (index < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = "no video stream";
        if (status < 0)
            av_strerror(status, text, sizeof text);
        *error = std::string(path) + ": " + text;
        // A failed open leaves format null, which avformat_close_input accepts.
        avformat_close_input(&format);
        return false;
    }
    const AVStream* stream = format->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    facts->read = true;
    facts->codec = avcodec_get_name(par->codec_id);
    facts->width = par->width;
    facts->height = par->height;
    const AVRational rate = av_guess_frame_rate(format, (AVStream*)stream, nullptr);
    facts->rateNum = rate.num;
    // A rate of 0/0 becomes 0/1: with a zero denominator the plan's cross-multiplied comparison
    // would be 0 == 0 and match every rate.
    facts->rateDen = rate.den > 0 ? rate.den : 1;
    if (par->field_order == AV_FIELD_TT || par->field_order == AV_FIELD_TB)
        facts->topFieldFirst = 1;
    else if (par->field_order == AV_FIELD_BB || par->field_order == AV_FIELD_BT)
        facts->topFieldFirst = 0;
    const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get((AVPixelFormat)par->format);
    facts->alpha = pixels != nullptr && (pixels->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    // Without a frame count the duration gives one: 180000 ticks of 1/90000 s at 25/1 make 50.
    // With neither, frames stays -1 and the plan skips its check for the file's end.
    if (stream->nb_frames > 0)
        facts->frames = (long)stream->nb_frames;
    else if (stream->duration > 0 && rate.num > 0)
        facts->frames = (long)av_rescale_q(stream->duration, stream->time_base, av_inv_q(rate));
    avformat_close_input(&format);
    return true;
}

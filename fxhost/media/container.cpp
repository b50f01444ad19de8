#include "fxhost/media/container.h"

#include <string.h>

#include <string>

namespace {

// The codecs each muxer that answers no query writes so that readers know them
// (FFmpeg's own demuxers read them back as what they are), from what the muxers
// accept: MPEG-TS writes any other codec as a data stream, the MPEG program
// stream as MPEG audio or video, and the rest refuse it at the header.
struct Holds {
    const char* muxers;  // a space before and after each name
    AVCodecID codecs[12];
};

const Holds kHolds[] = {
    {" mpegts ",
     {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG4, AV_CODEC_ID_H264,
      AV_CODEC_ID_HEVC, AV_CODEC_ID_VC1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_AAC,
      AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3, AV_CODEC_ID_OPUS}},
    {" mxf ",
     {AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_DVVIDEO, AV_CODEC_ID_DNXHD, AV_CODEC_ID_H264,
      AV_CODEC_ID_JPEG2000, AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S24LE}},
    {" mxf_d10 ", {AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S24LE}},
    {" mxf_opatom ", {AV_CODEC_ID_DNXHD, AV_CODEC_ID_DVVIDEO, AV_CODEC_ID_PCM_S16LE}},
    {" dv ", {AV_CODEC_ID_DVVIDEO, AV_CODEC_ID_PCM_S16LE}},
    {" gxf ",
     {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_DVVIDEO, AV_CODEC_ID_MJPEG,
      AV_CODEC_ID_PCM_S16LE}},
    {" mpeg vob dvd svcd vcd ",
     {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_H264, AV_CODEC_ID_MP2,
      AV_CODEC_ID_MP3, AV_CODEC_ID_AC3, AV_CODEC_ID_DTS, AV_CODEC_ID_PCM_S16BE,
      AV_CODEC_ID_PCM_DVD}},
    {" ogg ",
     {AV_CODEC_ID_THEORA, AV_CODEC_ID_VP8, AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC,
      AV_CODEC_ID_SPEEX}},
};

const Holds* holdsOf(const AVOutputFormat* format)
{
    const std::string name = std::string(" ") + format->name + " ";
    for (const Holds& h : kHolds)
        if (strstr(h.muxers, name.c_str()))
            return &h;
    return nullptr;
}

}  // namespace

bool containerHolds(const AVOutputFormat* format, AVCodecID codec)
{
    const int says = avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL);
    if (says >= 0)
        return says == 1;
    if (const Holds* h = holdsOf(format)) {
        for (AVCodecID c : h->codecs)
            if (c == codec)
                return true;
        return false;
    }
    return codec == format->video_codec || codec == format->audio_codec;
}

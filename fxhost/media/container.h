// What a container holds: FFmpeg's muxers say it for most codecs
// (avformat_query_codec), and where a muxer says nothing (MPEG-TS, MXF, DV...), a
// table of the codecs it really writes readably; any other muxer that says
// nothing holds only its own default codecs. A stream it cannot hold is refused
// before anything is written rather than written as data no reader knows.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Whether the output format holds a stream of the codec.
bool containerHolds(const AVOutputFormat* format, AVCodecID codec);

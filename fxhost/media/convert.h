// Pictures between a clip's own layout and the plug-ins' 8-bit 4:2:2, field by
// field: each field's lines are converted as a picture of their own, so that no
// chroma or filter ever mixes the two fields of a frame (4:2:0 and 4:1:1
// interlaced video stores each field's chroma on that field's lines).
#pragma once
#include <stdint.h>

#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

struct FieldConvert {
    SwsContext* sws = nullptr;
};

// Converts src into dst, whose format, width and height are set (its buffers
// are made here when it has none). Fails with a message.
bool fieldConvert(FieldConvert* convert, const AVFrame* src, AVFrame* dst, std::string* error);
void fieldConvertFree(FieldConvert* convert);

// A yuv422p frame to and from the planar bytes of a YUV4MPEG2 frame.
void frameToPlanar(const AVFrame* frame, uint8_t* planar);
void planarToFrame(const uint8_t* planar, AVFrame* frame);
// A yuv422p frame whose planes are those of planar bytes of width x height (no
// copy, no buffer of its own): for a conversion into them or out of them.
void planarView(uint8_t* planar, int width, int height, AVFrame* frame);

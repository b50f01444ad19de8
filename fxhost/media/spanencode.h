// The span's frames encoded on a few threads at once, each thread with an
// encoder of its own, for codecs whose every frame stands alone and whose
// encoder keeps nothing from one frame to the next (DV, ProRes, DNxHD): a
// frame's packet is then the same bytes whichever of the encoders made it, and
// the same as one encoder makes of the frames in turn. Frames go in in order and
// their packets come out in order. Each thread holds one frame at a time (its
// picture, its encoder's copy, its packets), which bounds the memory.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/media/encoder.h"

struct EncodePool;

// The packets of one frame, handed out in the frames' order. False with a
// message stops the pool's work.
struct EncodedSink {
    void* state = nullptr;
    bool (*frame)(void* state, std::vector<AVPacket*>* packets, std::string* error) = nullptr;
};

// How many encoders the span gets for frames like those of `encoder` (open):
// 1 where its codec's frames do not stand alone (one encoder, in turn), else as
// many as the machine's cores and the memory bound allow. FXHOST_ENCODERS
// overrides the count (1: one encoder).
int encodePoolSize(const AVCodecContext* encoder);
// A pool of `count` encoders like `like`, taking yuv422p pictures of
// width x height in the field order: null with a message.
EncodePool* encodePoolOpen(const AVCodec* codec, const EncoderLike* like, int count, int width,
                           int height, FieldOrder order, std::string* error);
// A rendered frame (the planar bytes of a 4:2:2 8-bit YUV4MPEG2 frame, copied
// here) to be encoded as frame `pts`. When every encoder is busy, the oldest
// frame's packets go to the sink first.
bool encodePoolPut(EncodePool* pool, const uint8_t* planar, int64_t pts, EncodedSink* sink,
                   std::string* error);
// Every frame's packets, to the sink in order.
bool encodePoolFinish(EncodePool* pool, EncodedSink* sink, std::string* error);
// Stops the threads and frees the pool (null: nothing).
void encodePoolClose(EncodePool* pool);

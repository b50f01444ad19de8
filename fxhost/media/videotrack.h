// The video track of a media render: its stream on the muxer, the encoder of
// re-encoded frames and of the span (set up like A's, encoder.h), the span's
// encoders on threads where its frames stand alone (spanencode.h), and the
// timing of every packet, copied or encoded, on the output's frame count. Set up
// once from the plan's video, before the output is opened; then frames and
// packets are put to it in the output's order, and it is flushed and closed.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "fxhost/media/convert.h"
#include "fxhost/media/encoder.h"
#include "fxhost/media/outputio.h"
#include "fxhost/media/plan.h"
#include "fxhost/media/spanencode.h"

struct VideoTrack {
    MuxerOutput* output = nullptr;  // the writer every packet goes through
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;
    EncoderLike like;             // how the encoder was set up
    EncoderOptions options;       // the user's, for the encoder
    AVRational frameTime{1, 25};  // the encoder's time base: one frame
    FieldConvert toEncoder;
    AVFrame* encoded = nullptr;  // the encoder's picture
    FieldOrder order = FIELD_ORDER_TOP_FIRST;
    // Encoded pictures stand alone among A's copied packets: never reordered.
    bool standAlone = false;
    int64_t frameBytes = 0;  // D-10's: every packet padded to it (0: none)
    // The span's frames on encoders of their own, on threads (null: the one).
    EncodePool* pool = nullptr;
};

// What a frame's packets are followed by once they are written: its audio, the
// count of frames.
struct VideoFrameDone {
    void* state = nullptr;
    bool (*done)(void* state, std::string* error) = nullptr;
};

// The stream on the muxer and the encoder of `codec` like `like` (its options
// read from the user's `given`, `like->options` set here). False with a message.
bool videoTrackOpen(VideoTrack* v, MuxerOutput* output, AVFormatContext* muxer,
                    const AVCodec* codec, const EncoderLike* like,
                    const std::vector<ParamSetting>* given, std::string* error);
// The stream's parameters once the plan's copy policy is final: A's own (`par`,
// its tag where the container takes it) where A's packets are copied, else the
// encoder's; then the rate, the aspect and A's metadata (`source`).
void videoTrackStream(VideoTrack* v, const OutputPlan* plan, const AVOutputFormat* format,
                      const AVCodecParameters* par, AVRational rate, AVRational aspect,
                      const AVStream* source);
// A packet of a clip copied as output frame n.
bool videoTrackCopy(VideoTrack* v, AVPacket* packet, int64_t n, std::string* error);
// A picture in any layout encoded as output frame n, its packets written.
bool videoTrackEncode(VideoTrack* v, const AVFrame* picture, int64_t n, std::string* error);
// Before the span: its encoders on threads, where its frames stand alone among
// copied ones and the codec allows (a rendered frame is width x height).
bool videoTrackSpanOpen(VideoTrack* v, int width, int height, std::string* error);
// A rendered frame (the planar bytes of a 4:2:2 8-bit YUV4MPEG2 frame) as output
// frame n; `done` follows its packets, which on threads may come later.
bool videoTrackSpanPut(VideoTrack* v, const uint8_t* planar, int width, int height, int64_t n,
                       const VideoFrameDone* done, std::string* error);
// After the span: the threads' last frames (`done` for each), or the encoder's
// last packets where copied packets follow (`flush`).
bool videoTrackSpanEnd(VideoTrack* v, bool ok, bool flush, const VideoFrameDone* done,
                       std::string* error);
// The encoder's last packets.
bool videoTrackFlush(VideoTrack* v, std::string* error);
// Frees the encoders (the stream is the muxer's).
void videoTrackClose(VideoTrack* v);

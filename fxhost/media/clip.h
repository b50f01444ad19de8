// A user's media clip, read through FFmpeg's libraries: its video stream's
// facts (codec, rate, field order, length), and readers for its video packets
// and decoded frames and for its audio, each on a demuxer of its own so that
// each reads the file in order.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/fieldPlan.h"
#include "fxhost/media/damage.h"
#include "fxhost/media/gop.h"

struct MediaClip {
    std::string path, name;             // name: for messages
    AVFormatContext* format = nullptr;  // the video reader's
    int video = -1;                     // its stream
    AVRational rate{0, 1};              // frames per second
    // The file under it, read through FFmpeg's I/O by reads of our own: a read that
    // fails is told from the file's end (readErrno), and one that would block is
    // tried again.
    int fd = -1;
    AVIOContext* io = nullptr;
    int readErrno = 0;
    FieldOrder order = FIELD_ORDER_TOP_FIRST;
    int64_t frames = 0;  // those the demuxer gives for display
    // Every packet a whole picture of its own: copied packets then stand alone.
    bool intraOnly = false;
    bool hasAudio = false;
    int firstPacketSize = 0;  // for a codec whose bit rate the container does not state
    std::vector<uint8_t> firstPacket;  // its bytes, whose headers encoded frames follow
    // The first video packet as the file gives it from its start, to check that
    // going back to the start lands there; the packet read to check it, kept for
    // the next read.
    int64_t firstPacketDts = 0, firstPacketPos = -1;
    // Long-GOP video: its encoder's settings, read from its first pictures
    // (gopKnown false where they do not parse).
    bool gopKnown = false;
    GopSettings gop;
    // The video's average bits a second: the container's, else its packets' bytes
    // over its frames' time (0: no frames).
    int64_t videoBytes = 0, averageRate = 0;
    AVPacket* pending = nullptr;
    PacketCheck check;  // damage that shows in a packet undecoded
    // A damaged packet is refused (in the span), or kept with a warning (outside
    // it, copied or decoded as it is): the first few each, then a count.
    bool refuseDamage = true;
    int64_t damaged = 0;
    // The video decoder (for the frames of a span, or all of them).
    AVCodecContext* decoder = nullptr;
    int64_t packetsRead = 0, framesDecoded = 0;
    bool decoderFlushed = false;
    // Where the frames' timestamps leave the rate (-1: nowhere): the frame, and
    // the time from the one before it, in seconds.
    int64_t unsteadyAt = -1;
    double unsteadyGap = 0;
};

// Opens a clip and learns its facts: refuses a file FFmpeg cannot open or read,
// one without video or whose pixel format FFmpeg cannot tell, one cut short (its
// last frame partial, or fewer frames than its container states), a variable
// frame rate (the packets' own timestamps), and video whose field order is not
// stated (or progressive) unless `fieldOrder` (top or bottom first) gives it. Every
// packet is read once: the frames are counted as the demuxer gives them (after
// an edit list), and long-GOP video is told from intra-only by its pictures'
// own types, not by key flags alone.
bool mediaClipOpen(MediaClip* clip, const std::string& path, FieldOrder fieldOrder,
                   std::string* error);
void mediaClipClose(MediaClip* clip);
// Whether a clip is YUV4MPEG2: what fxhost's own reader takes (a pipe or a file
// that starts as one).
bool mediaIsY4m(const std::string& path);

// The next video packet: 1, 0 at the end, -1 with a message.
int mediaReadPacket(MediaClip* clip, AVPacket* packet, std::string* error);
// Skips `count` packets.
bool mediaSkipPackets(MediaClip* clip, int64_t count, std::string* error);
// The next decoded frame from the packets that follow, of which at most `budget`
// more are read (-1: all): 1, 0 once they are spent and the decoder drained, -1
// with a message that names the time of a frame that cannot be decoded or whose
// packet is damaged.
int mediaDecodeFrame(MediaClip* clip, int64_t budget, AVFrame* frame, std::string* error);

// A damaged packet kept as it is ("copied", "decoded"): a warning for each of the
// first few, and at the end (mediaDamageSummary) the count of them all.
void mediaDamageWarn(MediaClip* clip, int64_t frame, const std::string& damage, const char* kept);
void mediaDamageSummary(const MediaClip* clip);

// The time of a frame, for messages: "00:00:03.12 (frame 78)".
std::string mediaFrameTime(const MediaClip* clip, int64_t frame);

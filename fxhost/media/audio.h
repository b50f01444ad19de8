// The audio of a media render: A's audio, then B's, crossing over exactly the
// transition's span, in the output's sample rate and layout (A's, or B's when
// only B has audio), cut at the samples where each frame of video begins so
// that audio ends where video ends.
#pragma once
#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include "fxhost/media/outputio.h"

// One clip's audio streams, read on a demuxer of their own (the file once for
// all of them): each stream's packets wait in its queue until its track wants
// them, which interleaving keeps short.
struct AudioDemux {
    std::string name;
    AVFormatContext* format = nullptr;
    std::vector<int> streams;                   // the clip's audio streams, in order
    std::vector<std::deque<AVPacket*>> queues;  // one a stream
    bool ended = false;
    int error = AVERROR_EOF;  // why it ended: its end, or the read that failed
    // Where the clip's video starts: its audio is placed against it.
    int64_t videoStart = 0;
    AVRational videoBase{1, 1};
};

bool audioDemuxOpen(AudioDemux* demux, const std::string& path, std::string* error);
void audioDemuxClose(AudioDemux* demux);
// The n-th stream's next packet: from its queue, else from the demuxer (the
// other streams' packets queued on the way). AVERROR_EOF at the end, another
// error where the file cannot be read.
int audioDemuxNext(AudioDemux* demux, int track, AVPacket* packet);
// The n-th stream's packets are no longer wanted: none read from here on.
void audioDemuxLeave(AudioDemux* demux, int track);

// One of a clip's audio streams copied packet for packet, each placed at its
// time in the output's samples: its own time there, moved by `place`.
struct AudioPackets {
    AudioDemux* demux = nullptr;
    int track = 0;
    int rate = 0;                    // the output's
    int64_t place = 0;               // samples added to each packet's time
    int frameSize = 0;               // a packet's samples where it does not say
    bool keepSkip = true;            // the samples its first packets tell a decoder to skip kept
    AVPacket* held = nullptr;        // read, not yet taken
    int64_t start = 0, end = 0;      // the held packet's samples in the output
    int64_t ended = AV_NOPTS_VALUE;  // where the last one taken ends
};

// The next packet's samples in the output, [*start, *end): 1, or 0 at the end,
// or -1 with a message.
int audioPacketsPeek(AudioPackets* p, int64_t* start, int64_t* end, std::string* error);
// The packet peeked at into the output's stream, at its place.
bool audioPacketsCopy(AudioPackets* p, MuxerOutput* muxer, AVStream* stream, std::string* error);
void audioPacketsDrop(AudioPackets* p);
// Whether the packet peeked at tells its decoder to skip samples at its start.
bool audioPacketsPriming(const AudioPackets* p);
// Adds a stream to the muxer that carries the reference's packets as they are.
AVStream* audioCopyStream(AVFormatContext* muxer, const AVStream* reference,
                          const AVDictionary* metadata);
// Whether the stream's audio is copied where it is not mixed: compressed with
// loss, as PCM and lossless codecs are not.
bool audioCopies(const AVCodecParameters* par);

// One of a clip's audio streams (the n-th), decoded and converted to the
// output's rate and layout as doubles, read in exact counts of samples from
// where the clip's video starts: audio that starts later (by its first frame's
// time) is led by silence, audio that starts earlier is trimmed; silence for a
// clip with fewer streams and after its audio ends.
struct AudioIn {
    std::string name;
    AudioDemux* demux = nullptr;
    int track = -1;   // among the clip's audio streams
    int stream = -1;  // in the file
    AVCodecContext* decoder = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int channels = 0;
    bool ended = true;
    int rate = 0;          // the output's
    bool started = false;  // the first frame is decoded, and the lead known
    int64_t pad = 0;       // samples of silence still to lead with
    int64_t skip = 0;      // samples still to trim
    int64_t delay = 0;     // samples the whole of it is placed later than its timestamps say
    int64_t next = AV_NOPTS_VALUE;  // where the next frame should start, in its own samples
    int64_t silence = 0;            // of a gap in the timestamps, still to give
    bool waiting = false;           // the frame decoded is still to give, after the silence
    int drop = 0;                   // its samples before the time reached, left out
};

// The output's audio: the encoder of the first clip's audio codec that has one.
struct AudioOut {
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwrContext* swr = nullptr;    // doubles to the encoder's samples
    AVAudioFifo* fifo = nullptr;  // the encoder's samples waiting for a whole frame
    int64_t pts = 0;
    int channels = 0;
    // Only the packets from keepFrom to before keepUntil are written (the
    // encoder's samples), where encoded audio joins copied packets.
    int64_t keepFrom = INT64_MIN, keepUntil = INT64_MAX;
    bool finished = false;
    AVFormatContext* adts = nullptr;  // where the packets are framed as ADTS, as copied ones are
};

// The audio streams of a clip, in order.
std::vector<AVStream*> audioStreams(AVFormatContext* format);

// The clip's n-th audio stream from its demuxer, converted to `target`'s rate and
// layout.
bool audioInOpen(AudioIn* in, AudioDemux* demux, int track, const AVCodecParameters* target,
                 std::string* error);
// `count` samples into planes[channel][0..count).
bool audioInRead(AudioIn* in, std::vector<std::vector<double>>* planes, int count,
                 std::string* error);
void audioInClose(AudioIn* in);

// Adds the output's audio stream to the muxer, like the reference stream (its
// rate and layout, and its codec unless `codec` names another, then in the
// sample format of that codec's nearest the reference's depth), with the
// metadata given; `bitRate` 0 keeps the reference's (the other codec's default).
bool audioOutOpen(AudioOut* out, AVFormatContext* muxer, const AVStream* reference,
                  const AVCodec* codec, int64_t bitRate, const AVDictionary* metadata,
                  std::string* error);
// The audio encoder a name names, or null with a message.
const AVCodec* audioEncoderNamed(const std::string& name, std::string* error);
// Encodes planes[channel][0..count) and writes the packets.
bool audioOutWrite(AudioOut* out, MuxerOutput* muxer,
                   const std::vector<std::vector<double>>* planes, int count, std::string* error);
// The samples left and the encoder's last packets.
bool audioOutFinish(AudioOut* out, MuxerOutput* muxer, std::string* error);
// AAC packets framed as ADTS from here on, to stand among copied packets that are.
bool audioOutAdts(AudioOut* out, std::string* error);
void audioOutClose(AudioOut* out);

// The crossfade over a span of `length` samples, at sample k of it: A's gain and
// B's, as FFmpeg's acrossfade gives them (linear, or equal power: quarter sine).
void audioFadeGains(bool equalPower, int64_t k, int64_t length, double* gainA, double* gainB);

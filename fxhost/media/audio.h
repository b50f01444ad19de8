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
};

// The output's audio: the encoder of the first clip's audio codec that has one.
struct AudioOut {
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwrContext* swr = nullptr;    // doubles to the encoder's samples
    AVAudioFifo* fifo = nullptr;  // the encoder's samples waiting for a whole frame
    int64_t pts = 0;
    int channels = 0;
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
// -b:a's bit rate in FFmpeg's form ("192k", "1.5M"; empty: 0, the encoder's
// default): false with a message where it is none.
bool audioBitRateParse(const std::string& text, int64_t* rate, std::string* error);
// Encodes planes[channel][0..count) and writes the packets.
bool audioOutWrite(AudioOut* out, AVFormatContext* muxer,
                   const std::vector<std::vector<double>>* planes, int count, std::string* error);
// The samples left and the encoder's last packets.
bool audioOutFinish(AudioOut* out, AVFormatContext* muxer, std::string* error);
void audioOutClose(AudioOut* out);

// The crossfade over a span of `length` samples, at sample k of it: A's gain and
// B's, as FFmpeg's acrossfade gives them (linear, or equal power: quarter sine).
void audioFadeGains(bool equalPower, int64_t k, int64_t length, double* gainA, double* gainB);

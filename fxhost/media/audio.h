// The audio of a media render: A's audio, then B's, crossing over exactly the
// transition's span, in the output's sample rate and layout (A's, or B's when
// only B has audio), cut at the samples where each frame of video begins so
// that audio ends where video ends.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

// One clip's first audio stream, decoded and converted to the output's rate and
// layout as doubles, read in exact counts of samples; silence for a clip
// without audio and after its audio ends.
struct AudioIn {
    std::string name;
    AVFormatContext* format = nullptr;
    int stream = -1;
    AVCodecContext* decoder = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int channels = 0;
    bool ended = true;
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

// The audio stream of a clip that an output takes its parameters from: A's first,
// else B's; null when neither has audio.
AVStream* audioReference(AVFormatContext* a, AVFormatContext* b);

bool audioInOpen(AudioIn* in, const std::string& path, const AVCodecParameters* target,
                 std::string* error);
// `count` samples into planes[channel][0..count).
bool audioInRead(AudioIn* in, std::vector<std::vector<double>>* planes, int count,
                 std::string* error);
void audioInClose(AudioIn* in);

// Adds the output's audio stream to the muxer, like the reference stream.
bool audioOutOpen(AudioOut* out, AVFormatContext* muxer, const AVStream* reference,
                  std::string* error);
// Encodes planes[channel][0..count) and writes the packets.
bool audioOutWrite(AudioOut* out, AVFormatContext* muxer,
                   const std::vector<std::vector<double>>* planes, int count, std::string* error);
// The samples left and the encoder's last packets.
bool audioOutFinish(AudioOut* out, AVFormatContext* muxer, std::string* error);
void audioOutClose(AudioOut* out);

// The crossfade over a span of `length` samples, at sample k of it: A's gain and
// B's, as FFmpeg's acrossfade gives them (linear, or equal power: quarter sine).
void audioFadeGains(bool equalPower, int64_t k, int64_t length, double* gainA, double* gainB);

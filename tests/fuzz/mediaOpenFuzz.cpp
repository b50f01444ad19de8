// libFuzzer target for the media front before rendering: a clip (the input after
// its first byte, which picks the file name's extension and the field order
// option) is opened as fxhost opens one (probing, its streams, the frame count,
// the rate's steadiness, intra-only or long-GOP from its pictures, the field
// order), then its packets are read and checked for damage and a few frames
// decoded, as a render does outside and inside the span. The mutator damages
// clips as files are damaged: bytes flipped, the file cut short, ranges zeroed,
// ranges spliced from elsewhere in it or from another clip.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>

#include "fxhost/media/clip.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

const char* const kExtensions[] = {".mov", ".mxf", ".avi", ".mkv", ".mp4", ".dv", ".ts", ".m2v"};
const size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];

std::string tempPath(uint8_t pick)
{
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/fxhost-media-fuzz-" + std::to_string(getpid()) +
           kExtensions[pick % kExtensionCount];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string path = tempPath(data[0]);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);
    MediaClip clip;
    std::string error;
    if (mediaClipOpen(&clip, path, data[0] & 0x80 ? "tff" : "", &error)) {
        // Outside the span: packets read and checked, damage kept.
        AVPacket* packet = av_packet_alloc();
        for (int n = 0; n < 8 && mediaReadPacket(&clip, packet, &error) > 0; ++n) {
            const std::string damage = packetDamage(&clip.check, packet);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        // Inside it: frames decoded.
        AVFrame* frame = av_frame_alloc();
        clip.refuseDamage = (data[0] & 0x40) != 0;
        for (int n = 0; n < 3 && mediaDecodeFrame(&clip, -1, frame, &error) > 0; ++n)
            av_frame_unref(frame);
        av_frame_free(&frame);
        (void)mediaFrameTime(&clip, clip.frames);
    }
    mediaClipClose(&clip);
    unlink(path.c_str());
    return 0;
}

// The damage of the fault campaign, after the first byte (the file's name).
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::minstd_rand rng(seed);
    if (size < 16 || rng() % 5 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    const size_t body = size - 1;
    uint8_t* file = data + 1;
    auto at = [&](size_t n) { return n ? (size_t)(rng() % n) : 0; };
    switch (rng() % 4) {
    case 0:  // a few bytes flipped
        for (int i = 1 + (int)at(8); i > 0; --i)
            file[at(body)] ^= (uint8_t)(1u << at(8));
        return size;
    case 1:  // cut short
        return 1 + at(body);
    case 2: {  // a range zeroed
        const size_t from = at(body), len = 1 + at(std::min<size_t>(body - from, 4096));
        memset(file + from, 0, len);
        return size;
    }
    default: {  // a range of the file over another place of it
        const size_t len = 1 + at(std::min<size_t>(body / 2, 65536));
        const size_t from = at(body - len), to = at(body - len);
        memmove(file + to, file + from, len);
        return size;
    }
    }
}

// A splice of two clips: one's start, the other's rest.
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1,
                                            const uint8_t* data2, size_t size2, uint8_t* out,
                                            size_t maxOutSize, unsigned seed)
{
    std::minstd_rand rng(seed);
    if (size1 < 2 || size2 < 2)
        return 0;
    const size_t cut1 = 1 + rng() % (size1 - 1), cut2 = 1 + rng() % (size2 - 1);
    size_t n = std::min(cut1, maxOutSize);
    memcpy(out, data1, n);
    const size_t rest = std::min(size2 - cut2, maxOutSize - n);
    memcpy(out + n, data2 + cut2, rest);
    return n + rest;
}

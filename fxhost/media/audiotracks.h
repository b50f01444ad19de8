// The audio tracks of a media render, written under the video frame by frame: a
// track for each audio stream of A or B (the more of the two), each A's stream
// then B's of the same place, silence where a clip has none; mixed across a
// transition's span, or A's packets copied where they are not mixed.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/media/audio.h"
#include "fxhost/media/outputio.h"

struct AudioTrack {
    AudioIn a, b;
    AudioOut out;  // its stream; its encoder where any of it is encoded
    bool copy = false, copyB = false;
    AudioPackets packetsA, packetsB;
    int phase = 0;  // A's packets, the encoded stretch, B's packets
    // A's decoded samples of late, [historyEnd - their count, historyEnd), the
    // run-up of the encoded stretch.
    std::vector<std::vector<double>> history;
    int64_t historyEnd = 0;
    int64_t fed = 0;  // where the encoder's samples end
};

struct AudioTracks {
    AVRational rate{25, 1};        // the video's frames
    int64_t offset = 0, span = 0;  // the span's output frames
    bool transition = true, equalPower = false;
    std::string pathA, pathB;
    MuxerOutput* output = nullptr;
    // The decoded audio, on a demuxer of each clip.
    AudioDemux demuxA, demuxB;
    // Compressed audio is copied where it is not mixed, from demuxers of its own:
    // A's packets before the crossfade, B's after it (all of A's in an effect),
    // and the stretch between encoded in A's codec, whole packets of it.
    AudioDemux copiedA, copiedB;
    std::vector<AudioTrack> tracks;
};

// A track's packets from A (and from B where they are copied too), each placed
// against its clip's video.
bool audioTrackOpenCopy(AudioTracks* r, AudioTrack* t, int track, std::string* error);
// Every track's audio under output frame n.
bool audioTracksWrite(AudioTracks* r, int64_t n, std::string* error);
// The encoders' last packets, and B's that follow where the video ended (after
// `total` frames) before they were due.
bool audioTracksFinish(AudioTracks* r, int64_t total, std::string* error);
void audioTracksClose(AudioTracks* r);

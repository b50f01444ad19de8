#include "fxhost/media/audiotracks.h"

#include <algorithm>

namespace {

// The sample where output frame n begins.
int64_t sampleAt(const AudioTracks* r, int sampleRate, int64_t n)
{
    return av_rescale_rnd(n, (int64_t)sampleRate * r->rate.den, r->rate.num, AV_ROUND_NEAR_INF);
}

// Samples [s0, s1) of a track: A's, the crossfade, B's.
bool mixTrack(AudioTracks* r, AudioTrack* t, int64_t s0, int64_t s1,
              std::vector<std::vector<double>>* all, std::string* error)
{
    const int rate = t->out.encoder->sample_rate;
    std::vector<std::vector<double>> mixed, other;
    const int64_t fadeStart = sampleAt(r, rate, r->offset),
                  fadeEnd = sampleAt(r, rate, r->offset + r->span);
    // Each part of the frame's samples from its clip.
    const int64_t cuts[4] = {s0, std::min(std::max(fadeStart, s0), s1),
                             std::min(std::max(fadeEnd, s0), s1), s1};
    all->assign((size_t)t->out.channels, std::vector<double>());
    for (int part = 0; part < 3; ++part) {
        const int len = (int)(cuts[part + 1] - cuts[part]);
        if (len <= 0)
            continue;
        if (part == 0 && !audioInRead(&t->a, &mixed, len, error))
            return false;
        if (part == 2 && !audioInRead(&t->b, &mixed, len, error))
            return false;
        if (part == 1) {
            if (!audioInRead(&t->a, &mixed, len, error) || !audioInRead(&t->b, &other, len, error))
                return false;
            for (int i = 0; i < len; ++i) {
                double ga, gb;
                audioFadeGains(r->equalPower, cuts[1] + i - fadeStart, fadeEnd - fadeStart, &ga,
                               &gb);
                for (size_t c = 0; c < mixed.size(); ++c)
                    mixed[c][(size_t)i] = mixed[c][(size_t)i] * ga + other[c][(size_t)i] * gb;
            }
        }
        for (size_t c = 0; c < all->size(); ++c)
            (*all)[c].insert((*all)[c].end(), mixed[c].begin(), mixed[c].end());
    }
    return true;
}

// Copies a clip's packets that start before `before`, while they end by `endBy`:
// 1 where one that ends later waits, 0 where none is left to copy before, -1
// on failure. Packets that end before the output starts are left out, but for
// those a decoder is told to skip (an encoder's priming, at the clip's start).
int copyPackets(AudioTracks* r, AudioTrack* t, AudioPackets* p, int64_t before, int64_t endBy,
                std::string* error)
{
    for (;;) {
        int64_t start, end;
        const int got = audioPacketsPeek(p, &start, &end, error);
        if (got <= 0)
            return got;
        if (end <= 0 && !audioPacketsPriming(p)) {
            audioPacketsDrop(p);
            continue;
        }
        if (start >= before)
            return 0;
        if (end > endBy)
            return 1;
        if (!audioPacketsCopy(p, r->output, t->out.stream, error))
            return -1;
    }
}

// The encoded stretch of a transition's track begins: where A's copied packets
// end, at the latest where the crossfade starts, with a run-up of A's samples
// before it for the encoder whose packets are left out. It ends, where B's
// packets are copied, at the start of B's first packet after the crossfade,
// moved later by less than a packet so that the stretch is whole packets: B's
// audio is moved with it, in the crossfade too.
bool startEncoding(AudioTracks* r, AudioTrack* t, std::string* error)
{
    AudioOut* out = &t->out;
    const int rate = out->encoder->sample_rate, size = out->encoder->frame_size;
    const int64_t fadeStart = sampleAt(r, rate, r->offset),
                  fadeEnd = sampleAt(r, rate, r->offset + r->span);
    int64_t from = fadeStart;
    if (t->packetsA.ended != AV_NOPTS_VALUE)
        from = std::min(from, t->packetsA.ended);
    else if (t->packetsA.held)
        from = std::min(from, t->packetsA.start);
    audioPacketsDrop(&t->packetsA);
    t->phase = 1;
    out->keepFrom = from;
    if (t->copyB) {
        int64_t start = 0, end;
        int got;
        while ((got = audioPacketsPeek(&t->packetsB, &start, &end, error)) > 0 && start < fadeEnd)
            audioPacketsDrop(&t->packetsB);
        if (got < 0)
            return false;
        t->copyB = got > 0;
        if (!t->copyB)
            audioDemuxLeave(&r->copiedB, t->packetsB.track);
        if (t->copyB) {
            const int64_t until = from + (start - from + size - 1) / size * size,
                          later = until - start;
            t->packetsB.place += later;
            t->packetsB.start += later;
            t->packetsB.end += later;
            t->b.delay = later;
            out->keepUntil = until;
        }
    }
    // The run-up, from A's samples of late (silence before them): the encoder's
    // packets stand its priming earlier than its samples, and the packet at
    // `from` comes after at least one whole packet of A's samples.
    const int64_t priming = out->encoder->initial_padding;
    const int64_t runUp = from + priming - size * (2 + priming / size);
    const int64_t have = t->history.empty() ? 0 : (int64_t)t->history[0].size();
    std::vector<std::vector<double>> planes((size_t)out->channels);
    for (size_t c = 0; c < planes.size(); ++c) {
        for (int64_t s = runUp; s < t->historyEnd; ++s) {
            const int64_t i = s - (t->historyEnd - have);
            planes[c].push_back(i >= 0 ? t->history[c][(size_t)i] : 0.0);
        }
    }
    t->history.clear();
    out->pts = runUp;
    t->fed = t->historyEnd;
    return audioOutWrite(out, r->output, &planes, (int)(t->historyEnd - runUp), error);
}

bool finishEncoding(AudioTracks* r, AudioTrack* t, int64_t before, std::string* error);

// A track whose packets are copied, under output frame n.
bool writeCopiedTrack(AudioTracks* r, AudioTrack* t, int64_t n, std::string* error)
{
    const int rate = t->out.stream->codecpar->sample_rate;
    const int64_t s0 = sampleAt(r, rate, n), s1 = sampleAt(r, rate, n + 1);
    if (!r->transition)
        return copyPackets(r, t, &t->packetsA, s1, INT64_MAX, error) >= 0;
    const int64_t fadeStart = sampleAt(r, rate, r->offset);
    if (t->phase == 0) {
        if (n < r->offset) {
            // A's samples kept for the run-up: a few packets' worth.
            std::vector<std::vector<double>> planes;
            if (!audioInRead(&t->a, &planes, (int)(s1 - s0), error))
                return false;
            const size_t keep = (size_t)(s1 - s0) + 4 * (size_t)t->out.encoder->frame_size +
                                2 * (size_t)t->out.encoder->initial_padding;
            t->history.resize(planes.size());
            for (size_t c = 0; c < planes.size(); ++c) {
                std::vector<double>* h = &t->history[c];
                h->insert(h->end(), planes[c].begin(), planes[c].end());
                if (h->size() > keep)
                    h->erase(h->begin(), h->end() - (std::ptrdiff_t)keep);
            }
            t->historyEnd = s1;
        }
        const int got = copyPackets(r, t, &t->packetsA, s1, fadeStart, error);
        if (got < 0)
            return false;
        if (got == 0 && n < r->offset)
            return true;
        if (!startEncoding(r, t, error))
            return false;
        if (t->fed >= s1)
            return true;
    }
    if (t->phase == 1) {
        std::vector<std::vector<double>> all;
        if (!mixTrack(r, t, s0, s1, &all, error) ||
            !audioOutWrite(&t->out, r->output, &all, (int)(s1 - s0), error))
            return false;
        t->fed = s1;
        // Once the encoder has had what its last packet before B's needs.
        const int64_t margin = t->out.encoder->initial_padding + 2 * t->out.encoder->frame_size;
        if (!t->copyB || t->fed < t->out.keepUntil + margin)
            return true;
        return finishEncoding(r, t, s1, error);
    }
    return copyPackets(r, t, &t->packetsB, s1, INT64_MAX, error) >= 0;
}

// A track's encoded stretch ends: B's packets follow, from `before` on.
bool finishEncoding(AudioTracks* r, AudioTrack* t, int64_t before, std::string* error)
{
    if (!audioOutFinish(&t->out, r->output, error))
        return false;
    if (!t->copyB)
        return true;
    t->phase = 2;
    audioDemuxLeave(&r->demuxA, t->a.track);
    audioDemuxLeave(&r->demuxB, t->b.track);
    return copyPackets(r, t, &t->packetsB, before, INT64_MAX, error) >= 0;
}

// One track's audio under output frame n: A's, the crossfade, B's.
bool writeTrack(AudioTracks* r, AudioTrack* t, int64_t n, std::string* error)
{
    if (t->copy)
        return writeCopiedTrack(r, t, n, error);
    const int rate = t->out.encoder->sample_rate;
    const int64_t s0 = sampleAt(r, rate, n), s1 = sampleAt(r, rate, n + 1);
    const int count = (int)(s1 - s0);
    std::vector<std::vector<double>> all;
    if (!r->transition)
        return audioInRead(&t->a, &all, count, error) &&
               audioOutWrite(&t->out, r->output, &all, count, error);
    return mixTrack(r, t, s0, s1, &all, error) &&
           audioOutWrite(&t->out, r->output, &all, count, error);
}

}  // namespace

bool audioTracksWrite(AudioTracks* r, int64_t n, std::string* error)
{
    for (AudioTrack& t : r->tracks)
        if (!writeTrack(r, &t, n, error))
            return false;
    return true;
}

bool audioTrackOpenCopy(AudioTracks* r, AudioTrack* t, int track, std::string* error)
{
    const AVCodecParameters* par = t->out.stream->codecpar;
    const AVRational sample{1, par->sample_rate};
    if (!r->copiedA.format && !audioDemuxOpen(&r->copiedA, r->pathA, error))
        return false;
    t->packetsA.demux = &r->copiedA;
    t->packetsA.track = track;
    t->packetsA.rate = par->sample_rate;
    t->packetsA.frameSize = par->frame_size;
    t->packetsA.place =
        -av_rescale_q_rnd(r->copiedA.videoStart, r->copiedA.videoBase, sample, AV_ROUND_NEAR_INF);
    if (!t->copyB)
        return true;
    if (!r->copiedB.format && !audioDemuxOpen(&r->copiedB, r->pathB, error))
        return false;
    t->packetsB = t->packetsA;
    t->packetsB.demux = &r->copiedB;
    t->packetsB.keepSkip = false;
    t->packetsB.place =
        sampleAt(r, par->sample_rate, r->offset) -
        av_rescale_q_rnd(r->copiedB.videoStart, r->copiedB.videoBase, sample, AV_ROUND_NEAR_INF);
    return true;
}

bool audioTracksFinish(AudioTracks* r, int64_t total, std::string* error)
{
    for (AudioTrack& t : r->tracks)
        if (!(t.copy && t.phase == 1
                  ? finishEncoding(r, &t, sampleAt(r, t.out.encoder->sample_rate, total), error)
                  : audioOutFinish(&t.out, r->output, error)))
            return false;
    return true;
}

void audioTracksClose(AudioTracks* r)
{
    for (AudioTrack& t : r->tracks) {
        audioPacketsDrop(&t.packetsA);
        audioPacketsDrop(&t.packetsB);
        audioInClose(&t.a);
        audioInClose(&t.b);
        audioOutClose(&t.out);
    }
    r->tracks.clear();
    audioDemuxClose(&r->demuxA);
    audioDemuxClose(&r->demuxB);
    audioDemuxClose(&r->copiedA);
    audioDemuxClose(&r->copiedB);
}

#include "fxhost/media/smart.h"

#include <stdio.h>

#include <algorithm>
#include <unistd.h>

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
}

#include "fxhost/media/advice.h"
#include "fxhost/media/audio.h"
#include "fxhost/media/audiotracks.h"
#include "fxhost/media/avtext.h"
#include "fxhost/media/clip.h"
#include "fxhost/media/container.h"
#include "fxhost/media/convert.h"
#include "fxhost/media/encoder.h"
#include "fxhost/media/framepool.h"
#include "fxhost/media/outputio.h"
#include "fxhost/media/plan.h"
#include "fxhost/media/pluginfind.h"
#include "fxhost/media/videotrack.h"
#include "fxhost/render/progress.h"
#include "fxhost/render/renderplan.h"
#include "fxhost/y4m/output.h"

namespace {

struct Render {
    const Job* job = nullptr;
    bool transition = true;
    MediaClip a, b;
    int64_t offset = 0, span = 0, total = 0;
    MediaPlan plan;  // what it does, decided before the output is opened
    AVFormatContext* muxer = nullptr;
    OutputFile out;
    MuxerOutput output;  // the muxer's writes into out
    VideoTrack video;
    AudioTracks audio;
    SharedFrames* frames = nullptr;  // the buffers of A's and B's decoded pictures
    int64_t spanPut = 0;             // the span's frames put to the video
    AVFrame* decoded = nullptr;      // for the feeding thread
    int64_t written = 0;             // output frames
    Progress progress;
    Y4mInfo info;
    AVRational aspect{0, 1};  // A's pixel aspect, the container's or else the codec's
};

bool frameDone(Render* r, std::string* error)
{
    if (!audioTracksWrite(&r->audio, r->written, error))
        return false;
    ++r->written;
    progressUpdate(&r->progress, r->written);
    return true;
}

bool copyPacket(Render* r, MediaClip* clip, std::string* error)
{
    AVPacket* packet = av_packet_alloc();
    const int got = mediaReadPacket(clip, packet, error);
    if (got == 0)
        *error = clip->name + " is cut short: it ends at " +
                 mediaFrameTime(clip, clip->packetsRead) + ", " +
                 frameCountText(clip->frames - clip->packetsRead) + " before its stated end";
    bool ok = got > 0;
    // Damage outside the span is copied as it is, with a warning.
    const std::string damage = ok ? packetDamage(&clip->check, packet) : "";
    if (!damage.empty())
        mediaDamageWarn(clip, clip->packetsRead - 1, damage, "copied");
    if (ok)
        ok = videoTrackCopy(&r->video, packet, r->written, error);
    av_packet_free(&packet);
    if (ok)
        ++r->progress.copied;
    return ok && frameDone(r, error);
}

// A frame outside the span that cannot be copied: decoded, encoded again.
bool reencodeFrame(Render* r, MediaClip* clip, std::string* error)
{
    clip->refuseDamage = false;  // outside the span: decoded as it is, with a warning
    const int got = mediaDecodeFrame(clip, -1, r->decoded, error);
    clip->refuseDamage = true;
    if (got == 0)
        *error =
            clip->name + " is cut short: it ends at " + mediaFrameTime(clip, clip->framesDecoded);
    if (got <= 0)
        return false;
    const bool ok = videoTrackEncode(&r->video, r->decoded, r->written, error);
    av_frame_unref(r->decoded);
    ++r->progress.encoded;
    return ok && frameDone(r, error);
}

// The span's frames for the engine, on its feeding thread: decoded, converted to
// 4:2:2 8-bit field by field.
struct SpanFeed {
    Render* r;
    int64_t limitA, limitB;
    FieldConvert convertA, convertB;
};

bool spanPicture(Render* r, MediaClip* clip, int64_t limit, FieldConvert* convert,
                 std::vector<uint8_t>* planar, std::string* error)
{
    const int got = mediaDecodeFrame(clip, limit, r->decoded, error);
    if (got == 0)
        *error = clip->name + " is cut short: it ends at " +
                 mediaFrameTime(clip, clip->framesDecoded) + ", inside the span";
    if (got <= 0)
        return false;
    // Converted straight into the bytes the engine takes.
    planar->resize(y4mFrameBytes(&r->info));
    AVFrame* view = av_frame_alloc();
    bool ok = view != nullptr;
    if (ok) {
        planarView(planar->data(), r->info.width, r->info.height, view);
        ok = fieldConvert(convert, r->decoded, view, error);
    } else {
        *error = "out of memory";
    }
    av_frame_free(&view);
    av_frame_unref(r->decoded);
    return ok;
}

bool spanNext(void* state, std::vector<uint8_t>* a, std::vector<uint8_t>* b, std::string* error)
{
    SpanFeed* feed = static_cast<SpanFeed*>(state);
    Render* r = feed->r;
    return spanPicture(r, &r->a, feed->limitA, &feed->convertA, a, error) &&
           (!b || spanPicture(r, &r->b, feed->limitB, &feed->convertB, b, error));
}

// A rendered frame's packets are written: its audio.
bool renderedDone(void* state, std::string* error)
{
    Render* r = static_cast<Render*>(state);
    ++r->progress.rendered;
    return frameDone(r, error);
}

// A rendered frame to the video track.
bool spanPut(void* state, const uint8_t* frame, std::string* error)
{
    Render* r = static_cast<Render*>(state);
    const VideoFrameDone done{r, renderedDone};
    return videoTrackSpanPut(&r->video, frame, r->info.width, r->info.height,
                             r->offset + r->spanPut++, &done, error);
}

bool renderSpan(Render* r, RenderEngine* engine, std::string* error)
{
    SpanJob job;
    job.job = r->job;
    job.info = r->info;
    job.transition = r->transition;
    job.frames = r->span;
    SpanFeed feed;
    feed.r = r;
    // Copied frames follow the span: its decoding takes only the span's packets.
    feed.limitA = r->plan.output.copyA ? r->offset + r->span : -1;
    feed.limitB = r->plan.output.copyB ? r->span : -1;
    SpanSource source{&feed, spanNext};
    SpanSink sink{r, spanPut};
    // A's frame and B's are decoded in turn and let go once converted: one set of
    // buffers serves both.
    if (r->transition) {
        r->frames = sharedFramesNew();
        sharedFramesAttach(r->frames, r->a.decoder);
        sharedFramesAttach(r->frames, r->b.decoder);
    }
    // Frames that stand alone, between copied ones, are encoded on threads, each
    // with an encoder of its own.
    if (!videoTrackSpanOpen(&r->video, r->info.width, r->info.height, error))
        return false;
    bool ok = engine->open(engine, &job, error);
    r->progress.engine = engine->name;
    if (ok)
        ok = engine->render(engine, &source, &sink, error);
    engine->close(engine);
    fieldConvertFree(&feed.convertA);
    fieldConvertFree(&feed.convertB);
    // Copied packets come next: every encoded one goes out first.
    const bool copyNext = r->transition ? r->plan.output.copyB : r->plan.output.copyA;
    const VideoFrameDone done{r, renderedDone};
    return videoTrackSpanEnd(&r->video, ok, copyNext, &done, error);
}

// A line on a choice of the output: said as it is made, and kept in the plan.
void note(Render* r, const std::string& text) { outputPlanNote(&r->plan.output, text); }

// The muxer's streams and the encoders, from the plan's output: the video track
// (where the encoder's stream header is not A's, A's packets are copied nowhere),
// then the audio tracks and their part of the plan.
bool setupOutput(Render* r, std::string* error)
{
    const Job* job = r->job;
    OutputPlan* plan = &r->plan.output;
    const AVOutputFormat* format = av_guess_format(plan->container.c_str(), nullptr, nullptr);
    const AVCodec* codec = avcodec_find_encoder_by_name(plan->videoCodec.c_str());
    const AVCodecParameters* par = r->a.format->streams[r->a.video]->codecpar;
    const bool sameCodec = job->videoCodec.empty();
    // The streams, on a muxer that has no file yet.
    avformat_alloc_output_context2(&r->muxer, format, nullptr, nullptr);
    if (!r->muxer) {
        *error = "out of memory";
        return false;
    }
    EncoderLike like;
    like.name = r->a.name;
    like.par = par;
    like.rate = r->a.rate;
    like.aspect = r->aspect;
    like.order = r->info.order;
    like.intraOnly = r->a.intraOnly;
    like.firstPacketSize = r->a.firstPacketSize;
    like.sameCodec = sameCodec;
    like.globalHeader = (format->flags & AVFMT_GLOBALHEADER) != 0;
    like.gop = r->a.gopKnown ? &r->a.gop : nullptr;
    like.averageRate = r->a.averageRate;
    if (sameCodec) {
        like.firstFrame = &r->a.firstPacket;
        like.startFrame = r->plan.output.copyA ? r->offset : 0;
    }
    if (!videoTrackOpen(&r->video, &r->output, r->muxer, codec, &like, &job->encoderOptions, error))
        return false;
    // Packets of A's stream and encoded ones stand together only under one stream
    // header.
    const AVCodecContext* e = r->video.encoder;
    if (plan->copyA && !encoderSameHeader(e, par)) {
        note(r, r->a.name +
                    ": the encoder's stream header differs from the clip's: the whole video is "
                    "re-encoded");
        plan->copyA = plan->copyB = false;
        plan->whyNotA = plan->whyNotB =
            "the encoder's stream header differs from A's: the whole video is re-encoded";
    }
    videoTrackStream(&r->video, plan, format, par, r->a.rate, r->aspect,
                     r->a.format->streams[r->a.video]);
    av_dict_copy(&r->muxer->metadata, r->a.format->metadata, 0);
    av_dict_set(&r->muxer->metadata, "encoder", nullptr, 0);
    // The audio: A's streams, each crossing to B's of the same place, then B's
    // beyond A's count, from silence; each output stream in its reference's codec
    // and parameters, with its metadata.
    std::vector<AVStream*> references = audioStreams(r->a.format);
    const size_t ofA = references.size();
    if (r->transition) {
        const std::vector<AVStream*> ofB = audioStreams(r->b.format);
        for (size_t k = ofA; k < ofB.size(); ++k)
            references.push_back(ofB[k]);
    }
    // -c:a: every stream in that codec.
    const AVCodec* audioCodec = nullptr;
    const int64_t audioBitRate = job->audioBitRate;
    if (!job->audioCodec.empty() && !(audioCodec = audioEncoderNamed(job->audioCodec, error)))
        return false;
    // Where the container does not say it holds such a stream of B's codec, the
    // stream is made like A's first (its codec, rate and layout), with B's metadata.
    std::vector<const AVStream*> audioLike(references.begin(), references.end());
    for (size_t k = ofA; !audioCodec && ofA && k < references.size(); ++k) {
        const AVCodecID own = references[k]->codecpar->codec_id;
        if (own == references[0]->codecpar->codec_id || containerHolds(format, own))
            continue;
        audioLike[k] = references[0];
        note(r, r->b.name + ": its audio stream " + std::to_string(k + 1) + " is written as " +
                    r->a.name + "'s first is (" +
                    avcodec_get_name(references[0]->codecpar->codec_id) + "): " + format->name +
                    " does not say it holds " + avcodec_get_name(own));
    }
    // A codec the container says it cannot hold is refused before anything is
    // written, naming one it holds.
    for (const AVStream* like : audioLike) {
        const AVCodecID id = audioCodec ? audioCodec->id : like->codecpar->codec_id;
        if (containerHolds(format, id))
            continue;
        const AVCodec* fits = avcodec_find_encoder(format->audio_codec);
        *error = job->output + ": " + format->name + " cannot hold " + avcodec_get_name(id) +
                 " audio" +
                 (fits && containerHolds(format, fits->id)
                      ? std::string("; give -c:a ") + fits->name
                      : std::string("; give -c:a with a codec it holds"));
        return false;
    }
    if (!references.empty()) {
        if (!audioDemuxOpen(&r->audio.demuxA, r->a.path, error) ||
            (r->transition && !audioDemuxOpen(&r->audio.demuxB, r->b.path, error)))
            return false;
    }
    r->audio.tracks.resize(references.size());
    for (size_t k = 0; k < references.size(); ++k) {
        AudioTrack* t = &r->audio.tracks[k];
        // A's compressed audio in its own codec: its packets copied.
        const AVStream* own = references[k];
        t->copy = !audioCodec && k < ofA && audioCopies(own->codecpar);
        if (t->copy && !r->transition) {
            t->out.stream = audioCopyStream(r->muxer, own, own->metadata);
            if (!t->out.stream) {
                *error = "out of memory";
                return false;
            }
            if (!audioTrackOpenCopy(&r->audio, t, (int)k, error))
                return false;
            audioDemuxLeave(&r->audio.demuxA, (int)k);
            continue;
        }
        if (!audioOutOpen(&t->out, r->muxer, audioLike[k], audioCodec, audioBitRate,
                          references[k]->metadata, error))
            return false;
        if (t->copy && r->transition) {
            // Across a transition only where the encoder makes packets of the same
            // kind and fixed size, for the stretch between A's and B's packets.
            const AVCodecContext* e = t->out.encoder;
            const AVCodecParameters* pa = own->codecpar;
            t->copy = e->codec_id == pa->codec_id && e->frame_size > 0 &&
                      !(e->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
                      (pa->profile == FF_PROFILE_UNKNOWN || e->profile == pa->profile);
            const std::vector<AVStream*> ofB = audioStreams(r->b.format);
            const AVCodecParameters* pb = k < ofB.size() ? ofB[k]->codecpar : nullptr;
            t->copyB = t->copy && pb && pb->codec_id == pa->codec_id &&
                       pb->sample_rate == pa->sample_rate && pb->profile == pa->profile &&
                       !av_channel_layout_compare(&pb->ch_layout, &pa->ch_layout);
            if (t->copy && (avcodec_parameters_copy(t->out.stream->codecpar, pa) < 0 ||
                            !audioTrackOpenCopy(&r->audio, t, (int)k, error)))
                return false;
            if (t->copy)
                t->out.stream->codecpar->codec_tag = 0;  // the output container's own
            // AAC that A carries in ADTS frames (MPEG-TS) is encoded into them too.
            int64_t start, end;
            const int got = t->copy && pa->codec_id == AV_CODEC_ID_AAC
                                ? audioPacketsPeek(&t->packetsA, &start, &end, error)
                                : 0;
            if (got < 0)
                return false;
            const AVPacket* first = t->packetsA.held;
            if (got > 0 && first->size >= 2 && (AV_RB16(first->data) & 0xfff6) == 0xfff0 &&
                !audioOutAdts(&t->out, error))
                return false;
        }
        if (!audioInOpen(&t->a, &r->audio.demuxA, (int)k, t->out.stream->codecpar, error) ||
            (r->transition &&
             !audioInOpen(&t->b, &r->audio.demuxB, (int)k, t->out.stream->codecpar, error)))
            return false;
    }
    // Each demuxer reads only the streams its readers take.
    for (size_t k = 0; k < r->audio.tracks.size(); ++k) {
        if (!r->audio.tracks[k].copy)
            audioDemuxLeave(&r->audio.copiedA, (int)k);
        if (!r->audio.tracks[k].copyB)
            audioDemuxLeave(&r->audio.copiedB, (int)k);
    }
    for (size_t k = 0; k < r->audio.tracks.size(); ++k) {
        const AudioTrack* t = &r->audio.tracks[k];
        const AVStream* stream = t->out.stream;
        AudioPlan a;
        a.codec = avcodec_get_name(stream->codecpar->codec_id);
        a.rate = stream->codecpar->sample_rate;
        char layout[128] = "";
        av_channel_layout_describe(&stream->codecpar->ch_layout, layout, sizeof layout);
        a.layout = layout;
        const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0);
        a.language = language ? language->value : "";
        a.copyA = t->copy;
        a.copyB = t->copyB;
        a.source = std::string(k < ofA ? "A" : "B") + "'s stream " + std::to_string(k + 1);
        plan->audio.push_back(a);
    }
    return true;
}

// The output file, opened once the plan is made, and its header.
bool openFile(Render* r, std::string* error)
{
    const Job* job = r->job;
    OutputRules rules = jobOutputRules(job);
    if (!outputOpen(&r->out, job->output, &rules, error) ||
        !muxerOutputOpen(&r->output, &r->out, r->muxer, error))
        return false;
    const int err = avformat_write_header(r->muxer, nullptr);
    if (err < 0) {
        *error = job->output + ": cannot write its header: " + avErrorText(err);
        return false;
    }
    return true;
}

// The plan: the plug-in, the span, the output. Nothing is written.
bool makePlan(Render* r, std::string* error)
{
    const Job* job = r->job;
    const AVCodecParameters* par = r->a.format->streams[r->a.video]->codecpar;
    r->info.width = par->width;
    r->info.height = par->height;
    r->info.rateNum = r->a.rate.num;
    r->info.rateDen = r->a.rate.den;
    r->info.order = r->a.order;
    r->aspect =
        av_guess_sample_aspect_ratio(r->a.format, r->a.format->streams[r->a.video], nullptr);
    if (r->aspect.num > 0) {
        r->info.aspectNum = r->aspect.num;
        r->info.aspectDen = r->aspect.den;
    }
    if (par->color_range != AVCOL_RANGE_UNSPECIFIED)
        r->info.tags =
            par->color_range == AVCOL_RANGE_JPEG ? "XCOLORRANGE=FULL" : "XCOLORRANGE=LIMITED";
    RenderPlan plan;
    if (!planRender(job, &r->info, r->transition, r->a.frames, r->transition ? r->b.frames : -1,
                    r->a.name, r->transition ? r->b.name : "", &plan, error))
        return false;
    if (r->transition) {
        r->offset = plan.timeline.offset;
        r->span = plan.timeline.duration;
        r->total = r->offset + r->b.frames;
    } else {
        r->offset = plan.span.offset;
        r->span = plan.span.frames;
        r->total = r->a.frames;
    }
    AudioTracks* audio = &r->audio;
    audio->rate = r->a.rate;
    audio->offset = r->offset;
    audio->span = r->span;
    audio->transition = r->transition;
    audio->pathA = r->a.path;
    audio->pathB = r->b.path;
    audio->output = &r->output;
    MediaPlan* p = &r->plan;
    p->transition = r->transition;
    p->clips[0] = r->a.name;
    p->clipFrames[0] = r->a.frames;
    if (r->transition) {
        p->clips[1] = r->b.name;
        p->clipFrames[1] = r->b.frames;
    }
    p->settings = job->settings;
    if (!outputPlanDecide(job, &r->a, r->transition ? &r->b : nullptr, &p->output, error) ||
        !setupOutput(r, error))
        return false;
    planSegments(p, r->offset, r->span);
    return true;
}

bool run(Render* r, RenderEngine* engine, std::string* error)
{
    const Job* job = r->job;
    if (!openFile(r, error))
        return false;
    r->decoded = av_frame_alloc();
    r->progress.copied = 0;
    progressStart(&r->progress, progressModeFor(job->quiet, job->progress, isatty(2)), r->total,
                  av_q2d(r->a.rate));
    // The plan's segments in turn: packets copied, frames re-encoded, the span.
    for (const PlanSegment& segment : r->plan.segments) {
        MediaClip* clip = segment.clip ? &r->b : &r->a;
        if (segment.kind == SEGMENT_RENDERED && !renderSpan(r, engine, error))
            return false;
        for (int64_t n = 0; segment.kind != SEGMENT_RENDERED && n < segment.frames; ++n)
            if (!(segment.kind == SEGMENT_COPIED ? copyPacket(r, clip, error)
                                                 : reencodeFrame(r, clip, error)))
                return false;
    }
    // The encoder's last packets, where no copied ones follow the span.
    const bool copyRest = r->transition ? r->plan.output.copyB : r->plan.output.copyA;
    if (!copyRest && !videoTrackFlush(&r->video, error))
        return false;
    mediaDamageSummary(&r->a);
    if (r->transition)
        mediaDamageSummary(&r->b);
    // The encoders' last packets, and B's that follow where the video ended
    // before they were due.
    if (!audioTracksFinish(&r->audio, r->total, error))
        return false;
    const int err = av_write_trailer(r->muxer);
    if (err < 0) {
        *error = job->output + ": cannot finish it: " + avErrorText(err);
        return false;
    }
    return muxerOutputFlush(&r->output, error);
}

}  // namespace

namespace {

// The plug-in, the clips' headers, then the plan.
bool prepare(Render* r, const Job* job, bool transition, std::string* error)
{
    r->job = job;
    r->transition = transition;
    r->audio.equalPower = job->audioFade == AUDIO_FADE_EQUAL_POWER;
    return pluginFind(job, transition, &r->plan.plugin, error) &&
           mediaClipOpen(&r->a, job->clips[0], job->fieldOrder, error) &&
           (!transition || adviceOpenB(&r->b, &r->a, job->clips[1], job->fieldOrder, error)) &&
           makePlan(r, error);
}

void renderFree(Render* r)
{
    avformat_free_context(r->muxer);
    videoTrackClose(&r->video);
    av_frame_free(&r->decoded);
    audioTracksClose(&r->audio);
    mediaClipClose(&r->a);
    mediaClipClose(&r->b);
    sharedFramesFree(r->frames);
    delete r;
}

}  // namespace

bool mediaPlan(const Job* job, bool transition, MediaPlan* plan, std::string* error)
{
    Render* r = new Render;
    const bool ok = prepare(r, job, transition, error);
    if (ok)
        *plan = r->plan;
    renderFree(r);
    return ok;
}

bool mediaRender(const Job* job, bool transition, RenderEngine* engine, std::string* error,
                 Progress* counts)
{
    Render* r = new Render;
    bool ok = prepare(r, job, transition, error) && run(r, engine, error);
    if (!ok)
        muxerOutputFailure(&r->output, error);
    muxerOutputClose(&r->output);
    if (ok && outputCommit(&r->out, error)) {
        progressFinish(&r->progress, r->written);
    } else {
        progressAbandon(&r->progress);
        if (!ok)
            outputAbandon(&r->out);
        ok = false;
    }
    if (counts)
        *counts = r->progress;
    renderFree(r);
    return ok;
}

/*
 * Decides what a render will write and describes it. outputPlanDecide picks the container and
 * video encoder and whether each clip's packets can be copied, with a reason where they cannot.
 * planSegments then lays the output frames out end to end from that copy policy, so it has to run
 * after the decision. planText and planJson only read the finished plan, and both take their frame
 * totals from planFrames.
 */
#include "fxhost/media/plan.h"

#include <stdio.h>
#include <string.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "fxhost/media/audio.h"
#include "fxhost/media/clip.h"
#include "fxhost/media/container.h"
#include "fxhost/media/encoder.h"
#include "fxhost/media/framehead.h"

namespace {

// Indexed by SegmentKind, so the words must stay in the order of that enum.
const char* const kKindWords[] = {"copied", "re-encoded", "rendered"};

// Appends a segment directly after the last one, which keeps the output free of gaps and overlaps.
// An empty or negative length adds nothing, so callers need not test for a span that starts at
// frame 0 or reaches the clip's end.
void addSegment(MediaPlan* plan, SegmentKind kind, int clip, int64_t from, int64_t frames,
                const std::string& why)
{
    if (frames <= 0)
        return;
    PlanSegment s;
    s.kind = kind;
    s.clip = clip;
    s.at = plan->segments.empty() ? 0 : plan->segments.back().at + plan->segments.back().frames;
    s.from = from;
    s.frames = frames;
    s.why = why;
    plan->segments.push_back(s);
}

std::string frames(int64_t from, int64_t count)
{
    // Both ends are inclusive: from 10 with a count of 5 gives "frames 10-14". The count must be
    // at least 1, which addSegment ensures for segments.
    return count == 1 ? "frame " + std::to_string(from)
                      : "frames " + std::to_string(from) + "-" + std::to_string(from + count - 1);
}

std::string audioText(const AudioPlan* a, bool transition)
{
    std::string s = a->codec + ", " + std::to_string(a->rate) + " Hz, " + a->layout;
    if (!a->language.empty())
        s += ", " + a->language;
    s += " (" + a->source + "): ";
    // copyB matters only in a transition whose A packets are copied; if A's are not, the stream is
    // called encoded whatever copyB says.
    if (!a->copyA)
        s += "encoded";
    else if (!transition)
        s += "copied";
    else
        s += std::string("A's packets copied, encoded across the crossfade, ") +
             (a->copyB ? "B's copied" : "then encoded");
    return s;
}

std::string quoted(const std::string& text)
{
    std::string s = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            s += '\\';
            // The cast below matters where char is signed: a UTF-8 byte such as 0xC3 would be
            // negative there, compare below 0x20 and be escaped by mistake.
            s += c;
        } else if ((unsigned char)c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", (unsigned)(unsigned char)c);
            s += escaped;
        } else {
            s += c;
        }
    }
    return s + "\"";
}

// The value goes in as it is, so it must already be JSON: strings through quoted, flags through
// boolean, numbers as digits.
std::string field(const char* name, const std::string& value)
{
    return quoted(name) + ": " + value;
}

std::string boolean(bool b) { return b ? "true" : "false"; }

}  // namespace

int64_t planFrames(const MediaPlan* plan, SegmentKind kind)
{
    int64_t n = 0;
    for (const PlanSegment& s : plan->segments)
        if (s.kind == kind)
            n += s.frames;
    return n;
}

void planSegments(MediaPlan* plan, int64_t offset, int64_t span)
{
    const OutputPlan* out = &plan->output;
    // Starting from an empty list lets the plan be laid out again, and makes the first segment
    // start at output frame 0.
    plan->segments.clear();
    addSegment(plan, out->copyA ? SEGMENT_COPIED : SEGMENT_ENCODED, 0, 0, offset,
               out->copyA ? "A's packets as they are" : out->whyNotA);
    // In a transition the span uses up B's first frames, so B goes on from frame `span`. With
    // offset 100, span 25 and a B of 200 frames: A gives 0-99, the span is 100-124, and B's frames
    // 25-199 land at 125-299. In an effect on an A of 200 frames, A's own frames 125-199 follow
    // instead.
    addSegment(plan, SEGMENT_RENDERED, 0, offset, span, "the span");
    if (plan->transition)
        addSegment(plan, out->copyB ? SEGMENT_COPIED : SEGMENT_ENCODED, 1, span,
                   plan->clipFrames[1] - span,
                   out->copyB ? "B's packets as they are" : out->whyNotB);
    else
        addSegment(plan, out->copyA ? SEGMENT_COPIED : SEGMENT_ENCODED, 0, offset + span,
                   plan->clipFrames[0] - offset - span,
                   out->copyA ? "A's packets as they are" : out->whyNotA);
}

// Needs the output decided and the segments laid out. Frame numbers are printed from 0, as they
// are stored, while audio streams are counted from 1.
std::string planText(const MediaPlan* plan)
{
    const OutputPlan* out = &plan->output;
    std::string s = plan->plugin.name + " (" + (plan->transition ? "transition" : "effect") +
                    ") over " + plan->clips[0] +
                    (plan->transition ? " and " + plan->clips[1] : "") + " into " + out->path +
                    "\n";
    for (const ParamSetting& p : plan->settings)
        s += "  " + p.name + "=" + p.value + "\n";
    s += "output: " + out->container + ", video " + out->videoCodec + " " +
         std::to_string(out->width) + "x" + std::to_string(out->height) + "\n";
    for (size_t k = 0; k < out->audio.size(); ++k)
        s += "  audio " + std::to_string(k + 1) + ": " +
             audioText(&out->audio[k], plan->transition) + "\n";
    s += "frames:\n";
    for (const PlanSegment& g : plan->segments) {
        const std::string& clip = plan->clips[g.clip];
        s += "  " + frames(g.at, g.frames) + " " + kKindWords[g.kind] + " ";
        // A rendered segment stores only A's position; B's frames in a transition start at 0 and
        // are as many, so they are worked out here.
        if (g.kind == SEGMENT_RENDERED)
            s += "by " + plan->plugin.name + " from " + clip + " " + frames(g.from, g.frames) +
                 (plan->transition ? " and " + plan->clips[1] + " " + frames(0, g.frames) : "");
        else
            s += "from " + clip + " " + frames(g.from, g.frames);
        s += ": " + g.why + "\n";
    }
    int64_t total = 0;
    for (const PlanSegment& g : plan->segments)
        total += g.frames;
    s += "total " + std::to_string(total) + " frames: copied " +
         std::to_string(planFrames(plan, SEGMENT_COPIED)) + ", rendered " +
         std::to_string(planFrames(plan, SEGMENT_RENDERED)) + ", re-encoded " +
         std::to_string(planFrames(plan, SEGMENT_ENCODED)) + "\n";
    for (const std::string& note : out->notes)
        s += "note: " + note + "\n";
    return s;
}

// Written by hand as nested calls of field, with the brackets opened and closed in separate
// strings, so a change to one side needs its match. Each list puts its separator before every item
// but the first.
std::string planJson(const MediaPlan* plan)
{
    const OutputPlan* out = &plan->output;
    std::string s = "{\n  " + field("transition", boolean(plan->transition)) + ",\n  ";
    s +=
        field("plugin", "{" + field("name", quoted(plan->plugin.name)) + ", " +
                            field("path", quoted(plan->plugin.path)) + ", " + field("values", "{"));
    for (size_t i = 0; i < plan->settings.size(); ++i)
        s += (i ? ", " : "") +
             field(plan->settings[i].name.c_str(), quoted(plan->settings[i].value));
    s += "}},\n  " + field("inputs", "[");
    // An effect has one clip, so B's name and frame count are left out.
    for (int c = 0; c < (plan->transition ? 2 : 1); ++c)
        s += std::string(c ? ", " : "") + "{" + field("name", quoted(plan->clips[c])) + ", " +
             field("frames", std::to_string(plan->clipFrames[c])) + "}";
    s += "],\n  " + field("output", "{") + field("path", quoted(out->path)) + ", " +
         field("container", quoted(out->container)) + ",\n    " +
         field("video", "{" + field("codec", quoted(out->videoCodec)) + ", " +
                            field("width", std::to_string(out->width)) + ", " +
                            field("height", std::to_string(out->height)) + ", " +
                            field("copyA", boolean(out->copyA)) + ", " +
                            field("copyB", boolean(out->copyB)) + "}") +
         ",\n    " + field("audio", "[");
    for (size_t k = 0; k < out->audio.size(); ++k) {
        const AudioPlan* a = &out->audio[k];
        s += std::string(k ? "," : "") + "\n      {" + field("codec", quoted(a->codec)) + ", " +
             field("rate", std::to_string(a->rate)) + ", " + field("layout", quoted(a->layout)) +
             ", " + field("language", quoted(a->language)) + ", " +
             field("source", quoted(a->source)) + ", " + field("copyA", boolean(a->copyA)) + ", " +
             field("copyB", boolean(a->copyB)) + "}";
    }
    s += "],\n    " + field("notes", "[");
    for (size_t i = 0; i < out->notes.size(); ++i)
        s += (i ? ", " : "") + quoted(out->notes[i]);
    s += "]},\n  " + field("segments", "[");
    for (size_t i = 0; i < plan->segments.size(); ++i) {
        const PlanSegment* g = &plan->segments[i];
        // The clip is given as the letter A or B, not by name; the names are under "inputs". The
        // kind uses the words of the text form, so it says "re-encoded" where the totals below
        // have the key "encoded".
        s += std::string(i ? "," : "") + "\n    {" + field("kind", quoted(kKindWords[g->kind])) +
             ", " + field("clip", quoted(g->clip ? "B" : "A")) + ", " +
             field("at", std::to_string(g->at)) + ", " + field("from", std::to_string(g->from)) +
             ", " + field("frames", std::to_string(g->frames)) + ", " +
             field("why", quoted(g->why)) + "}";
    }
    s += "],\n  " +
         field("frames",
               "{" + field("copied", std::to_string(planFrames(plan, SEGMENT_COPIED))) + ", " +
                   field("rendered", std::to_string(planFrames(plan, SEGMENT_RENDERED))) + ", " +
                   field("encoded", std::to_string(planFrames(plan, SEGMENT_ENCODED))) + "}") +
         "\n}\n";
    return s;
}

void outputPlanNote(OutputPlan* plan, const std::string& text)
{
    // Said at once as well as kept, so a note is seen even if a later step stops the render.
    fprintf(stderr, "fxhost: %s\n", text.c_str());
    plan->notes.push_back(text);
}

namespace {

// A D-10 clip's output in MXF stays D-10 (FFmpeg's mxf_d10 muxer: its label, every
// frame of one size) where that muxer holds what the output carries: A's codec
// and at most one audio stream, of 16- or 24-bit PCM. Else the generic muxer, with
// a line that says why.
const AVOutputFormat* d10Format(const Job* job, const MediaClip* a, const MediaClip* b,
                                const AVOutputFormat* format, OutputPlan* plan)
{
    if (strcmp(format->name, "mxf") || !mxfIsD10(a->path))
        return format;
    // The clip with more audio streams stands for the output: an A without sound and a B with one
    // stream are judged by B's stream.
    std::vector<AVStream*> audio = audioStreams(a->format);
    if (b && audioStreams(b->format).size() > audio.size())
        audio = audioStreams(b->format);
    // A codec named in the job decides if FFmpeg has an encoder of that name; otherwise the first
    // audio stream's codec is what the output would hold.
    const AVCodec* named = avcodec_find_encoder_by_name(job->audioCodec.c_str());
    const AVCodecID codec = named            ? named->id
                            : !audio.empty() ? audio[0]->codecpar->codec_id
                                             : AV_CODEC_ID_NONE;
    // The number of streams is tested before the codec, so with two streams that is the reason
    // given. With no audio the codec does not matter and D-10 is allowed.
    const char* why =
        audio.size() > 1 ? "D-10 holds one audio stream"
        : !audio.empty() && codec != AV_CODEC_ID_PCM_S16LE && codec != AV_CODEC_ID_PCM_S24LE
            ? "D-10 holds only 16- or 24-bit PCM audio"
            : nullptr;
    // Asked for by its muxer name, as the file name alone leads to the generic MXF muxer.
    if (!why)
        return av_guess_format("mxf_d10", nullptr, nullptr);
    outputPlanNote(plan, job->output + ": written as generic MXF, not D-10 as " + a->name +
                             " is: " + why);
    return format;
}

}  // namespace

bool outputPlanDecide(const Job* job, const MediaClip* a, const MediaClip* b, OutputPlan* plan,
                      std::string* error)
{
    // The refusals in this function all come before the plan is first changed, so a false return
    // leaves it as it was.
    const AVOutputFormat* format = av_guess_format(nullptr, job->output.c_str(), nullptr);
    if (!format) {
        *error = job->output + ": its name tells no container (give it an extension: .mov, "
                               ".mkv, .avi, .mxf...)";
        return false;
    }
    const AVCodecParameters* par = a->format->streams[a->video]->codecpar;
    const AVCodec* codec = nullptr;
    if (!job->videoCodec.empty()) {
        // An encoder found by name may be for audio, so its type is checked too.
        codec = avcodec_find_encoder_by_name(job->videoCodec.c_str());
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
            *error = "unknown video codec '" + job->videoCodec +
                     "' (FFmpeg's encoder names: ffmpeg -encoders lists them)";
            return false;
        }
    } else {
        // Without -c:v the encoder has to match A's own video, judged from the stream's parameters
        // and its first packet.
        codec = encoderFindLike(par, &a->firstPacket);
        if (!codec) {
            *error = a->name + ": FFmpeg has no encoder for its video (" +
                     avcodec_get_name(par->codec_id) + "): give another with -c:v";
            return false;
        }
    }
    // Tested once the codec is known, whichever way it was chosen, and before D-10 is considered,
    // so the message names the container that the extension asked for.
    if (!containerHolds(format, codec->id)) {
        const std::string others = encoderChoices(format);
        *error = job->output + ": " + format->name + " cannot hold " + avcodec_get_name(codec->id) +
                 " video; give " + (others.empty() ? "" : others + " or ") + "another container";
        return false;
    }
    const bool sameCodec = job->videoCodec.empty();
    if (sameCodec && codec->id == AV_CODEC_ID_MPEG2VIDEO)
        format = d10Format(job, a, b, format, plan);
    // d10Format may have kept the generic muxer, so the result is looked at again rather than
    // assumed.
    const bool d10 = !strcmp(format->name, "mxf_d10");
    if (d10)
        plan->frameBytes = encoderFrameBytes(par->bit_rate, a->rate);
    // Copying cuts A's stream at the span, which works only if each frame decodes by itself;
    // long-GOP frames refer to others that may lie across the cut. A codec given with -c:v rules
    // copying out, even if it is the one A already has.
    plan->copyA = sameCodec && a->intraOnly;
    if (!sameCodec)
        plan->whyNotA = "-c:v " + job->videoCodec + ": the whole video is re-encoded";
    if (sameCodec && !a->intraOnly) {
        plan->whyNotA = "long-GOP: the whole video is re-encoded";
        outputPlanNote(plan, a->name + " is long-GOP video (" + avcodec_get_name(par->codec_id) +
                                 "): the whole video is re-encoded this time");
    }
    // Where A is re-encoded, B is too, for the same reason. B is examined for itself only when A's
    // packets are copied, and whyNotB is then replaced if B falls short.
    plan->whyNotB = plan->whyNotA;
    if (b && plan->copyA) {
        // An empty text means B can be copied. Its packets follow A's in one stream, so it must be
        // intra-only and agree with A's codec parameters.
        std::string why = b->intraOnly ? encoderDiffers(par, b->format->streams[b->video]->codecpar)
                                       : "it is long-GOP video";
        // D-10's frames are all of one size, which only D-10's own are sure to be.
        if (why.empty() && d10 && !mxfIsD10(b->path))
            why = "it is not D-10, as the output is";
        plan->copyB = why.empty();
        if (!plan->copyB) {
            plan->whyNotB = "re-encoded, as " + why;
            outputPlanNote(plan, b->name + ": its frames are re-encoded, as " + why);
        }
    }
    plan->path = job->output;
    plan->container = format->name;
    plan->videoCodec = codec->name;
    // The output takes A's frame size, whatever B's is.
    plan->width = par->width;
    plan->height = par->height;
    return true;
}

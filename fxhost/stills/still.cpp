#include "fxhost/stills/still.h"

#include <stdio.h>

#include <utility>

#include "fxhost/render/fields.h"
#include "fxhost/render/framefeed.h"
#include "fxhost/render/outputframe.h"
#include "fxhost/render/renderfield.h"
#include "fxhost/render/renderplan.h"
#include "fxhost/stills/picture.h"
#include "fxhost/stills/testpictures.h"
#include "fxhost/y4m/shape.h"
#include "imagelib/yuv8Alloc.h"

namespace {

const int64_t kToTheEnd = INT64_MAX;

// A clip, or a test picture standing in for one.
struct StillInput {
    std::string name;  // for messages
    bool isClip = false;
    FrameSource clip;
    int64_t frames = -1;  // the length, when known
    int64_t read = 0;     // frames read so far
    std::vector<uint8_t> frame, scratch;
    bool haveFrame = false;  // frame holds the one the last read wanted
};

bool inputOpen(StillInput* in, const std::string& path, std::string* error)
{
    if (path.empty()) {
        in->name = "the test picture";
        return true;
    }
    if (!frameSourceOpen(&in->clip, path, error))
        return false;
    in->isClip = true;
    in->name = in->clip.reader.name;
    in->frames = in->clip.frames;
    return true;
}

void inputClose(StillInput* in)
{
    if (in->isClip)
        frameSourceClose(&in->clip);
}

// Reads on up to frame `last` (or to the end), keeping frame `want`; a test
// picture is every frame up to its length.
bool inputRead(StillInput* in, int64_t last, int64_t want, std::string* error)
{
    in->haveFrame = false;
    if (!in->isClip) {
        const int64_t end = last < in->frames ? last + 1 : in->frames;
        in->read = end > in->read ? end : in->read;
        in->haveFrame = want >= 0 && want < in->frames;
        return true;
    }
    while (in->read <= last) {
        const int got = y4mReadFrame(&in->clip.reader, &in->scratch, error);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (in->read == want) {
            std::swap(in->frame, in->scratch);
            in->haveFrame = true;
        }
        ++in->read;
    }
    return true;
}

std::string framesText(int64_t frames, const Y4mInfo* info)
{
    char seconds[32];
    snprintf(seconds, sizeof seconds, "%.4g", (double)frames * info->rateDen / info->rateNum);
    return std::to_string(frames) + " frames (" + seconds + " s)";
}

// The message for a time at or beyond the end of what has `frames` frames.
std::string beyondEnd(const Job* job, int64_t index, const std::string& what, int64_t frames,
                      const Y4mInfo* info)
{
    std::string s = "--at " + job->at.text + " is frame " + std::to_string(index) +
                    ", beyond the end of " + what + ", which has " + framesText(frames, info);
    if (frames > 0)
        s += "; the last frame is --at " + std::to_string(frames - 1) + "f";
    return s;
}

// False with a message when the transition's output is known to end before frame
// `index`.
bool withinOutput(const Timeline* plan, const StillInput* b, int64_t index, const Job* job,
                  const Y4mInfo* info, std::string* error)
{
    const int64_t total = transitionOutputFrames(plan, b->frames);
    if (total >= 0 && index >= total) {
        *error = beyondEnd(job, index, "the output", total, info);
        return false;
    }
    return true;
}

// Reads what the transition's frame `index` needs, checking the clips as a render
// would: A up to the frame (on to its end when its length places the
// transition), B from the transition's start up to the frame.
bool readTransition(StillInput* a, StillInput* b, Timeline* plan, int64_t index, const Job* job,
                    const Y4mInfo* info, std::string* error)
{
    int64_t lastA = kToTheEnd;
    if (plan->offset >= 0) {
        const int64_t transitionEnd = plan->offset + plan->duration;
        lastA = index < transitionEnd ? index : -1;
        if (a->frames < 0 && lastA < transitionEnd - 1)
            lastA = transitionEnd - 1;  // a stream must hold the whole transition
    }
    if (!inputRead(a, lastA, index, error))
        return false;
    if (plan->offset < 0) {
        if (!timelineFit(plan, a->read, b->frames, a->name, b->name, error) ||
            !withinOutput(plan, b, index, job, info, error))
            return false;
    } else if (a->frames < 0 && a->read < plan->offset + plan->duration) {
        *error = timelineTooShort(plan, a->name, a->read, true);
        return false;
    }
    const int64_t k = index - plan->offset;  // B's frame
    int64_t lastB = k;
    if (b->frames < 0 && lastB < plan->duration - 1)
        lastB = plan->duration - 1;  // a stream must hold the whole transition
    if (!inputRead(b, lastB, k, error))
        return false;
    if (b->frames < 0 && b->read < plan->duration) {
        *error = timelineTooShort(plan, b->name, b->read, false);
        return false;
    }
    if (k >= 0 && !b->haveFrame) {
        *error = beyondEnd(job, index, "the output", plan->offset + b->read, info);
        return false;
    }
    return true;
}

// Renders the frame in place when it is rendered and, given a picture, draws its
// two fields on their lines of it. The fields are work space.
bool frameThrough(const Plugin* plugin, const OutputFrame* of, std::vector<uint8_t>* frame0,
                  const std::vector<uint8_t>* frame1, const Y4mInfo* info, const int16_t clip[4],
                  std::vector<uint8_t> fields[2], RgbPicture* picture, std::string* error)
{
    if (of->render &&
        !renderFrameFields(plugin, info, clip, frame0->data(), frame1 ? frame1->data() : nullptr,
                           &of->placement, fields, error))
        return false;
    if (!picture)
        return true;
    const int32_t fieldHeight = info->height / 2;
    fields[0].resize((size_t)yuv8ImageSize(info->width, fieldHeight));
    for (int which = 0; which < 2; ++which) {
        frameToField(info, frame0->data(), which, fields[0].data());
        PictureBox lines;
        lines.top = which;
        lines.width = info->width;
        lines.height = fieldHeight;
        pictureDrawField(picture, &lines, 2, fields[0].data(), info->width, fieldHeight);
    }
    return true;
}

// An effect's frame `index`, after the frames of the span before it: an effect
// may carry state from frame to frame (Film's scratches and random numbers), so
// the frame comes out as the render makes it only after the same frames went
// before. A stream is read on to the span's end, which it must reach.
bool effectThrough(const Plugin* plugin, StillInput* a, const EffectSpan* span, int64_t index,
                   const Job* job, const Y4mInfo* info, const int16_t clip[4], RgbPicture* picture,
                   std::string* error)
{
    const int64_t needs = effectSpanNeeds(span);
    const int64_t last = a->frames < 0 && needs - 1 > index ? needs - 1 : index;
    if (!renderStart(plugin, error))
        return false;
    std::vector<uint8_t> fields[2];
    bool ok = true;
    for (int64_t i = 0; i <= last && ok; ++i) {
        ok = inputRead(a, i, i, error);
        if (!ok || !a->haveFrame)
            break;
        OutputFrame of;
        effectOutputFrame(span, info->order, i, &of);
        if (i <= index && (of.render || i == index))
            ok = frameThrough(plugin, &of, &a->frame, nullptr, info, clip, fields,
                              i == index ? picture : nullptr, error);
    }
    renderStop(plugin);
    if (ok && a->read <= index) {
        *error = beyondEnd(job, index, a->name, a->read, info);
        ok = false;
    } else if (ok && a->frames < 0 && a->read < needs) {
        *error = effectTooShort(span, a->name, a->read);
        ok = false;
    }
    return ok;
}

// A transition's frame `index`; the frames before it leave nothing behind in the
// transitions.
bool transitionThrough(const Plugin* plugin, StillInput* a, StillInput* b, Timeline* plan,
                       int64_t index, const Job* job, const Y4mInfo* info, const int16_t clip[4],
                       RgbPicture* picture, std::string* error)
{
    if (!readTransition(a, b, plan, index, job, info, error))
        return false;
    OutputFrame of;
    transitionOutputFrame(plan, info->order, index, &of);
    if (of.render && !renderStart(plugin, error))
        return false;
    std::vector<uint8_t> fields[2];
    const bool ok =
        frameThrough(plugin, &of, of.frameA >= 0 ? &a->frame : &b->frame,
                     of.render ? &b->frame : nullptr, info, clip, fields, picture, error);
    if (of.render)
        renderStop(plugin);
    return ok;
}

// What the still is of: the frame's shape, render's plan for it and the output
// frame's index.
struct StillPlan {
    Y4mInfo info;  // the test pictures': 720x576, 25 frames/s, top field first
    RenderPlan plan;
    int64_t index;
};

// Checks the job against the clips (as far as their lengths are known before
// reading) as render would, and makes the test pictures.
bool plan(const Job* job, StillInput* a, StillInput* b, StillPlan* p, std::string* error)
{
    const bool transition = b != nullptr;
    p->info.width = 720;
    p->info.height = 576;
    if (a->isClip)
        p->info = a->clip.reader.info;
    const Y4mInfo& info = p->info;
    if (transition && a->isClip && b->isClip &&
        !checkSameShape(&a->clip.reader, &b->clip.reader, job->clips[1], error))
        return false;
    if ((int64_t)info.width * info.height > kMaxPicturePixels || info.width > kMaxPictureSide ||
        info.height > kMaxPictureSide) {
        *error = "a " + std::to_string(info.width) + "x" + std::to_string(info.height) +
                 " frame is larger than fxhost writes as a picture (" +
                 std::to_string(kMaxPictureSide) + " a side, " +
                 std::to_string(kMaxPicturePixels >> 20) + " M pixels in all)";
        return false;
    }
    if (!job->at.given || !timeToFrames(&job->at.time, info.rateNum, info.rateDen, &p->index)) {
        *error = "bad time '" + job->at.text + "' for --at: give " + kTimeForms + ", within " +
                 std::to_string(kMaxTimelineFrames) + " frames";
        return false;
    }
    // A test picture lasts as long as the plan needs it.
    if (!planRender(job, &info, transition, a->isClip ? a->frames : kLengthAsNeeded,
                    transition && !b->isClip ? kLengthAsNeeded
                    : transition             ? b->frames
                                             : -1,
                    a->name, transition ? b->name : "", &p->plan, error))
        return false;
    a->frames = p->plan.framesA;
    if (transition)
        b->frames = p->plan.framesB;
    if (transition && !withinOutput(&p->plan.timeline, b, p->index, job, &info, error))
        return false;
    if (!transition && a->frames >= 0 && p->index >= a->frames) {
        *error = beyondEnd(job, p->index, a->name, a->frames, &info);
        return false;
    }
    // The test pictures, at the clips' size and field order.
    if (!a->isClip)
        testFrame(&info, 0, 0, &a->frame);
    if (transition && !b->isClip)
        testFrame(&info, 1, 0, &b->frame);
    if (a->isClip) {
        const std::string warning = clipWarning(&info, job->clips[0]);
        if (!warning.empty())
            fprintf(stderr, "fxhost: warning: %s\n", warning.c_str());
    }
    return true;
}

// The output first, as for a render: one that is an input or may not be replaced
// is refused before anything else.
bool still(const Plugin* plugin, const Job* job, StillInput* a, StillInput* b, std::string* error)
{
    PictureFormat format;
    if (!pictureFormat(job->output, "stills", &format, error))
        return false;
    OutputFile out;
    const OutputRules rules = jobOutputRules(job);
    if (!outputOpen(&out, job->output, &rules, error))
        return false;
    StillPlan p;
    RgbPicture picture;
    bool ok = plan(job, a, b, &p, error);
    if (ok) {
        picture.width = p.info.width;
        picture.height = p.info.height;
        picture.pixels.resize((size_t)picture.width * picture.height * 3);
        ok = b ? transitionThrough(plugin, a, b, &p.plan.timeline, p.index, job, &p.info,
                                   p.plan.clip, &picture, error)
               : effectThrough(plugin, a, &p.plan.span, p.index, job, &p.info, p.plan.clip,
                               &picture, error);
    }
    if (!ok) {
        outputAbandon(&out);
        return false;
    }
    return pictureWrite(&out, format, &picture, error);
}

}  // namespace

bool renderStill(const Plugin* plugin, const Job* job, std::string* error)
{
    const bool transition = plugin->operatorClass == 0;
    StillInput a, b;
    if (!inputOpen(&a, job->clips.size() > 0 ? job->clips[0] : "", error))
        return false;
    bool ok = !transition || inputOpen(&b, job->clips.size() > 1 ? job->clips[1] : "", error);
    if (ok)
        ok = still(plugin, job, &a, transition ? &b : nullptr, error);
    inputClose(&a);
    if (transition)
        inputClose(&b);
    return ok;
}

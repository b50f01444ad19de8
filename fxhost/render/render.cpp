#include "fxhost/render/render.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "fxhost/plugin/renderer.h"
#include "fxhost/render/framefeed.h"
#include "fxhost/render/pipeline.h"
#include "fxhost/render/progress.h"
#include "fxhost/render/renderplan.h"
#include "fxhost/y4m/output.h"
#include "fxhost/y4m/shape.h"

namespace {

// One frame on its way through the render: read into, rendered in place and
// written from its buffers, which are reused from frame to frame.
struct FrameSlot {
    std::vector<uint8_t> frame, second;
    FrameJob job;  // pointing at frame (and second)
};

// Frames in flight: one being read, one rendered, one written, and one more to
// even out their pace.
const int kFrameSlots = 4;

struct Renderer {
    const Plugin* plugin;
    const Job* job;
    Y4mInfo info;
    int16_t clip[4];
    OutputFile out;
    FrameFeed feed;
    FrameSlot slots[kFrameSlots];
    int wake[2] = {-1, -1};  // a pipe that stops the reading of a stream
    // Each stage's own: read and written by it alone while the frames run.
    std::string readError, renderError;
    int writeErrno = 0;
    int64_t framesWritten = 0;
    Progress progress;               // updated by the writing stage
    std::vector<uint8_t> fields[2];  // the rendering stage's
};

// The three stages of the frames' pipeline. Reading: the feed's next frame
// moves into the slot, and the slot's old buffers go to the feed to read into.
int readStage(void* context, int index)
{
    Renderer* r = (Renderer*)context;
    FrameSlot* slot = &r->slots[index];
    FrameJob job;
    const int got = feedNext(&r->feed, &job, &r->readError);
    if (got <= 0)
        return got;
    std::swap(slot->frame, *job.frame);
    job.frame = &slot->frame;
    if (job.second) {
        std::swap(slot->second, *job.second);
        job.second = &slot->second;
    }
    slot->job = job;
    return 1;
}

// Rendering, on the plug-in's thread; frames shown as they are pass untouched.
bool renderStage(void* context, int index)
{
    Renderer* r = (Renderer*)context;
    const FrameJob* job = &r->slots[index].job;
    return !job->render || renderFrameFields(r->plugin, &r->info, r->clip, job->frame->data(),
                                             job->second ? job->second->data() : nullptr,
                                             &job->placement, r->fields, &r->renderError);
}

bool writeStage(void* context, int index)
{
    Renderer* r = (Renderer*)context;
    if (!y4mWriteFrameFd(fileno(r->out.file), &r->info, r->slots[index].frame.data())) {
        r->writeErrno = errno;
        return false;
    }
    ++r->framesWritten;
    progressUpdate(&r->progress, r->framesWritten);
    return true;
}

// One byte leaves the pipe readable for good (a write that fails finds it full,
// and so readable, already).
void wakeReader(void* context)
{
    Renderer* r = (Renderer*)context;
    if (r->wake[1] >= 0 && write(r->wake[1], "", 1) < 0) {
    }
}

// The header goes out first, on its own: the frames are written straight to the
// output's descriptor.
bool writeHeader(Renderer* r, std::string* error)
{
    if (!y4mWriteHeader(r->out.file, &r->info) || fflush(r->out.file) != 0)
        return outputWriteFailed(&r->out, error);
    return true;
}

// Every frame: read (A and B on one thread), rendered here, and written on a
// third thread. The reading of a stream is woken when the run stops early (where
// no pipe can be made for that, it ends when the stream gives its next bytes).
bool runFrames(Renderer* r, FrameSource* a, FrameSource* b, std::string* error)
{
    if ((!a->reader.regular || (b && !b->reader.regular)) && pipe2(r->wake, O_CLOEXEC) == 0) {
        a->reader.wakeFd = r->wake[0];
        if (b)
            b->reader.wakeFd = r->wake[0];
    }
    PipelineStages stages;
    stages.context = r;
    stages.slots = kFrameSlots;
    stages.produce = readStage;
    stages.work = renderStage;
    stages.consume = writeStage;
    stages.wake = wakeReader;
    const PipelineResult result = pipelineRun(&stages);
    a->reader.wakeFd = -1;
    if (b)
        b->reader.wakeFd = -1;
    for (int& fd : r->wake) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    switch (result) {
    case PIPELINE_DONE:
        return true;
    case PIPELINE_PRODUCE_FAILED:
        *error = r->readError;
        return false;
    case PIPELINE_WORK_FAILED:
        *error = r->renderError;
        return false;
    case PIPELINE_CONSUME_FAILED:
        errno = r->writeErrno;
        return outputWriteFailed(&r->out, error);
    }
    return false;
}

// Everything after the inputs are open: the output (checked first: an output
// that is an input or may not be replaced is refused before anything else), the
// plan, the frames.
bool render(Renderer* r, FrameSource* a, FrameSource* b, const RenderPlan* given,
            std::string* error)
{
    const Job* job = r->job;
    const OutputRules rules = jobOutputRules(job);
    if (!outputOpen(&r->out, job->output, &rules, error))
        return false;
    RenderPlan plan;
    const Y4mInfo& info = a->reader.info;
    bool ok = !b || checkSameShape(&a->reader, &b->reader, job->clips[1], error);
    if (ok && given)
        plan = *given;
    else if (ok)
        ok = planRender(job, &info, b != nullptr, a->frames, b ? b->frames : -1, a->reader.name,
                        b ? b->reader.name : "", &plan, error);
    if (ok) {
        memcpy(r->clip, plan.clip, sizeof r->clip);
        const std::string warning = clipWarning(&info, job->clips[0]);
        if (!warning.empty())
            fprintf(stderr, "fxhost: warning: %s\n", warning.c_str());
        ok = renderStart(r->plugin, error);
    }
    if (ok) {
        // The output's length when the clips' lengths are known: A up to the
        // offset and then all of B, or all of A for an effect.
        int64_t total = a->frames;
        if (b)
            total =
                plan.timeline.offset >= 0 && b->frames >= 0 ? plan.timeline.offset + b->frames : -1;
        progressStart(&r->progress, progressModeFor(job->quiet, job->progress, isatty(2)), total,
                      (double)info.rateNum / info.rateDen);
        r->progress.engine = rendererName();
        ok = writeHeader(r, error);
        if (ok && b)
            ok = feedStart(&r->feed, a, b, &plan.timeline, error);
        else if (ok)
            feedStartEffect(&r->feed, a, &plan.span);
        ok = ok && runFrames(r, a, b, error);
        feedEnd(&r->feed);
        renderStop(r->plugin);
    }
    if (ok && outputCommit(&r->out, error)) {
        progressFinish(&r->progress, r->framesWritten);
        return true;
    }
    progressAbandon(&r->progress);
    if (!ok)
        outputAbandon(&r->out);
    return false;
}

}  // namespace

bool renderClip(const Plugin* plugin, const Job* job, const RenderPlan* plan, std::string* error)
{
    const bool transition = plugin->operatorClass == 0;
    // The plug-ins take a work picture from malloc for every field and free it
    // again. The C library would map each picture of more than 512 KB afresh
    // (on i386 its threshold goes no higher), for the kernel to clear page by
    // page; from the heap, and with the heap's top kept, the picture's memory is
    // reused from field to field.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    FrameSource a, b;
    if (!frameSourceOpen(&a, job->clips[0], error))
        return false;
    if (transition && !frameSourceOpen(&b, job->clips[1], error)) {
        frameSourceClose(&a);
        return false;
    }
    Renderer r;
    r.plugin = plugin;
    r.job = job;
    r.info = a.reader.info;
    const bool ok = render(&r, &a, transition ? &b : nullptr, plan, error);
    frameSourceClose(&a);
    if (transition)
        frameSourceClose(&b);
    return ok;
}

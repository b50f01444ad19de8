/*
 * Renders a transition or an effect field by field through a plug-in and writes the resulting
 * clip. renderClip checks the inputs, opens the output, and brackets the work with the plug-in's
 * open and close messages. In between, renderTransition or renderEffect reads frames and passes
 * each one to be rendered to renderFrame, which splits it into two fields, has renderField process
 * them and weaves them back. The plug-in does not receive the fields with the message: it fetches
 * and returns them through a provider installed just for that call. A named output is written
 * under a temporary name and takes its real name only after everything succeeded.
 */
#include "fxhost/render.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include "fxhost/fields.h"
#include "host/fieldProvider.h"

namespace {

// The provider serves the two prepared fields at one position and checks that
// each comes back exactly once.
struct FieldServer {
    FieldImage fields[2];
    bool available[2];
    int32_t position;
    // Hand-outs and returns are counted per input, and renderField requires the two counts to
    // match once the message has returned.
    int32_t handedOut[2];
    int32_t handedBack[2];
    // Set once the field has come back through takePut; a later takeFree does not clear it.
    bool put[2];
    int32_t strayReturns;
};

// Fields are recognised by address, so a copy of the FieldImage is not accepted as the original
// and counts as a stray return.
int32_t inputOf(FieldServer* s, FieldImage* field)
{
    for (int i = 0; i < 2; ++i)
        if (field == &s->fields[i])
            return i;
    return -1;
}

FieldImage* serveField(void* context, int32_t input, int32_t position)
{
    FieldServer* s = (FieldServer*)context;
    // Null answers an input other than 0 or 1, the second input of an effect, and a position other
    // than the one being rendered. Such a request is not counted as handed out.
    if (input < 0 || input > 1 || !s->available[input] || position != s->position)
        return nullptr;
    ++s->handedOut[input];
    return &s->fields[input];
}

// A field coming back, with opPutField (put) or opFreeImage.
int32_t takeBack(void* context, FieldImage* field, bool put)
{
    FieldServer* s = (FieldServer*)context;
    int32_t i = inputOf(s, field);
    if (i < 0) {
        ++s->strayReturns;
        return -1;
    }
    ++s->handedBack[i];
    s->put[i] = s->put[i] || put;
    return 0;
}

int32_t takePut(void* context, FieldImage* field) { return takeBack(context, field, true); }
int32_t takeFree(void* context, FieldImage* field) { return takeBack(context, field, false); }

std::string fieldName(int32_t parity) { return parity ? "bottom field" : "top field"; }

}  // namespace

bool parseClipRect(const std::string& text, ClipRect* clip, std::string* error)
{
    int x, y, w, h;
    char tail;
    // The trailing %c matches only if something follows the fourth number, which makes the count 5
    // and rejects the text: "0,0,720,576" gives 4, "0,0,720,576x" gives 5.
    if (sscanf(text.c_str(), "%d,%d,%d,%d%c", &x, &y, &w, &h, &tail) != 4 || x < 0 || y < 0 ||
        w <= 0 || h <= 0) {
        *error = "--clip takes X,Y,WIDTH,HEIGHT in pixels of the frame, not '" + text + "'";
        return false;
    }
    *clip = {x, y, w, h};
    return true;
}

bool fieldClip(const ClipRect* clip, int32_t width, int32_t height, int16_t out[4],
               std::string* error)
{
    // Width 0 stands for no clip rectangle, and the whole field is used. parseClipRect refuses a
    // width of 0, so a parsed rectangle cannot be mistaken for it.
    if (clip->width == 0) {
        out[0] = 0;
        out[1] = 0;
        out[2] = (int16_t)width;
        out[3] = (int16_t)(height / 2);
        return true;
    }
    // The sums are made in 64 bits because x and width may each be near the int limit, where a
    // 32-bit sum would overflow and could pass the test.
    if ((int64_t)clip->x + clip->width > width || (int64_t)clip->y + clip->height > height) {
        *error = "the clip rectangle " + std::to_string(clip->width) + "x" +
                 std::to_string(clip->height) + " at " + std::to_string(clip->x) + "," +
                 std::to_string(clip->y) + " does not lie inside the " + std::to_string(width) +
                 "x" + std::to_string(height) + " picture";
        return false;
    }
    // Lines of a field are every other frame line: the field rectangle covers the
    // field lines that the frame rectangle touches.
    const int32_t top = clip->y / 2, bottom = (clip->y + clip->height + 1) / 2;
    out[0] = (int16_t)clip->x;
    out[1] = (int16_t)top;
    out[2] = (int16_t)clip->width;
    out[3] = (int16_t)(bottom - top);
    return true;
}

// Renders one field in place: input0 holds the source before the call and the result after it.
// input1 is null for an effect and is left unchanged for a transition. The clip is in field lines,
// as fieldClip gives it.
bool renderField(const Plugin* plugin, std::vector<uint8_t>* input0,
                 const std::vector<uint8_t>* input1, int32_t width, int32_t fieldHeight,
                 const int16_t clip[4], int32_t parity, int32_t length, int32_t position,
                 std::string* error)
{
    std::vector<uint8_t> second;
    if (input1)
        second = *input1;  // the plug-in may use input 1 as scratch space
    FieldServer s = {};
    for (int i = 0; i < 2; ++i)
        s.fields[i] = {i == 0 ? input0->data() : second.data(),
                       (int16_t)width,
                       (int16_t)fieldHeight,
                       clip[0],
                       clip[1],
                       clip[2],
                       clip[3]};
    s.available[0] = true;
    s.available[1] = input1 != nullptr;
    s.position = position;
    FieldProvider provider = {&s, serveField, takePut, takeFree};
    // The provider and its context live on this stack frame, so they are installed only around the
    // message and removed before returning.
    hostInstallFieldProvider(&provider);
    const int32_t result = pluginMessage(plugin, OPMSG_RENDER, parity, length, position);
    hostInstallFieldProvider(nullptr);

    for (int i = 0; i < 2; ++i) {
        // Checked ahead of the result, so a field kept, returned twice or not recognised fails the
        // render even when the plug-in reports success.
        if (s.handedOut[i] != s.handedBack[i] || s.strayReturns) {
            *error = plugin->name + " handed fields back wrongly at " + fieldName(parity) +
                     " (position " + std::to_string(position) + ")";
            return false;
        }
    }
    // Input 0 carries the picture back, so it must have been put at least once; merely freeing it
    // counts as failure.
    if (result == -1 || !s.put[0]) {
        *error = plugin->name + " failed the " + fieldName(parity) + " at position " +
                 std::to_string(position) + " (result " + std::to_string(result) + ")";
        return false;
    }
    return true;
}

bool outputOpen(OutputFile* out, const std::string& path, std::string* error)
{
    out->path = path;
    if (path == "-") {
        out->file = stdout;
        return true;
    }
    // The temporary file sits beside the target, so the final rename stays within one directory
    // and needs no copying.
    out->tempPath = path + ".partXXXXXX";
    // mkstemp replaces the X's in the buffer it is given, so it needs a writable copy ending in a
    // null; the name it chose is read back below.
    std::vector<char> name(out->tempPath.begin(), out->tempPath.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = path + ": cannot create: " + strerror(errno);
        return false;
    }
    out->tempPath = name.data();
    // mkstemp makes the file private; give it the mode a newly created file gets.
    const mode_t mask = umask(0);
    // umask can only be read by setting it, so the old mask is restored at once. With a mask of
    // 022 the file gets mode 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    out->file = fdopen(fd, "wb");
    return true;
}

bool outputCommit(OutputFile* out, std::string* error)
{
    if (out->path == "-") {
        if (fflush(stdout) != 0) {
            *error = "standard output: write failed: " + std::string(strerror(errno));
            return false;
        }
        return true;
    }
    // ferror also catches a write that failed earlier, which a successful last flush would not
    // show.
    const bool written = fflush(out->file) == 0 && !ferror(out->file);
    // Closing is not made conditional on the flush, so the file is released either way. The rename
    // needs both to succeed; otherwise whatever stood at the target path stays as it was.
    const bool closed = fclose(out->file) == 0;
    out->file = nullptr;
    if (!written || !closed || rename(out->tempPath.c_str(), out->path.c_str()) != 0) {
        *error = out->path + ": write failed: " + strerror(errno);
        unlink(out->tempPath.c_str());
        return false;
    }
    return true;
}

void outputAbandon(OutputFile* out)
{
    // Standard output is not ours to close or delete, and a null file means there is nothing open
    // to discard.
    if (out->path == "-" || !out->file)
        return;
    fclose(out->file);
    out->file = nullptr;
    unlink(out->tempPath.c_str());
}

namespace {

struct Renderer {
    const Plugin* plugin;
    const RenderJob* job;
    Y4mInfo info;
    int16_t clip[4];
    OutputFile out;
    // Counts copied frames as well as rendered ones. In an effect, where each frame is rendered,
    // it is also the index of the next frame.
    int64_t framesWritten = 0;
    std::vector<uint8_t> field0, field1;
};

bool writeFrame(Renderer* r, const std::vector<uint8_t>& frame, std::string* error)
{
    if (!y4mWriteFrame(r->out.file, &r->info, frame.data())) {
        *error = r->out.path + ": write failed at frame " + std::to_string(r->framesWritten);
        return false;
    }
    ++r->framesWritten;
    if (r->job->progress && r->framesWritten % 5 == 0)
        fprintf(stderr, "\rfxhost: %lld frames", (long long)r->framesWritten);
    return true;
}

// Renders both fields of one frame in time order into outFrame. fieldBase is the
// position of the frame's first field.
bool renderFrame(Renderer* r, const std::vector<uint8_t>& frameA,
                 const std::vector<uint8_t>* frameB, int32_t length, int64_t fieldBase,
                 std::vector<uint8_t>* outFrame, std::string* error)
{
    *outFrame = frameA;
    const int32_t fieldHeight = r->info.height / 2;
    const size_t fieldBytes = (size_t)yuv8ImageSize(r->info.width, fieldHeight);
    r->field0.resize(fieldBytes);
    r->field1.resize(fieldBytes);
    for (int slot = 0; slot < 2; ++slot) {
        // The slot is the order in time, which is the parity of the field shown first or second.
        // Positions follow the slot, so they rise with time whichever field order the clip has.
        const int which = fieldAtSlot(r->info.order, slot);
        frameToField(&r->info, frameA.data(), which, r->field0.data());
        if (frameB)
            frameToField(&r->info, frameB->data(), which, r->field1.data());
        const int64_t position = fieldBase + slot;
        // Tested before the narrowing cast. With a base of twice the frame index, frame 1073741823
        // is the last to pass: its second field is at 2147483647.
        if (position > INT32_MAX) {
            *error = "the clip is too long for the plug-in's 32-bit positions";
            return false;
        }
        if (!renderField(r->plugin, &r->field0, frameB ? &r->field1 : nullptr, r->info.width,
                         fieldHeight, r->clip, which, length, (int32_t)position, error))
            return false;
        fieldToFrame(&r->info, r->field0.data(), which, outFrame->data());
    }
    return true;
}

std::string sameShapeHint(const Y4mInfo& a, const std::string& b)
{
    return "convert it with: ffmpeg -i " + b + " -vf scale=" + std::to_string(a.width) + ":" +
           std::to_string(a.height) +
           ":interl=1,setfield=" + (a.order == FIELD_ORDER_TOP_FIRST ? "tff" : "bff") + " -r " +
           std::to_string(a.rateNum) + "/" + std::to_string(a.rateDen) +
           " -pix_fmt yuv422p -f yuv4mpegpipe other.y4m";
}

bool renderTransition(Renderer* r, Y4mReader* a, Y4mReader* b, std::string* error)
{
    const Y4mInfo& ia = a->info;
    const Y4mInfo& ib = b->info;
    // Rates are compared by cross-multiplying, so equal rates written differently match:
    // 30000/1001 and 60000/2002 both give 60060000. The products need 64 bits.
    if (ia.width != ib.width || ia.height != ib.height || ia.order != ib.order ||
        (int64_t)ia.rateNum * ib.rateDen != (int64_t)ib.rateNum * ia.rateDen) {
        *error = b->name + " (" + std::to_string(ib.width) + "x" + std::to_string(ib.height) +
                 ") does not match " + a->name + " (" + std::to_string(ia.width) + "x" +
                 std::to_string(ia.height) + ") in size, field order or frame rate; " +
                 sameShapeHint(ia, b->name);
        return false;
    }
    Timeline plan;
    if (!planTimeline(r->job->duration, r->job->offset, ia.rateNum, ia.rateDen, &plan, error))
        return false;
    // The length is counted in fields, twice the duration, and must still fit in 32 bits.
    if (plan.duration > INT32_MAX / 2) {
        *error = "the transition is too long";
        return false;
    }
    std::deque<std::vector<uint8_t>> window;  // the frames of A under the transition
    std::vector<uint8_t> frame;
    int status;
    int64_t framesA = 0;
    // A negative offset puts the transition at the end of A, so A is read until it runs out.
    // Otherwise reading stops after the last frame needed: offset 50 and duration 25 read 75
    // frames, and the rest of A is dropped.
    while (plan.offset < 0 || framesA < plan.offset + plan.duration) {
        if ((status = y4mReadFrame(a, &frame, error)) <= 0)
            break;
        ++framesA;
        // framesA already includes this frame, so the test passes frames 0 to offset - 1 straight
        // to the output.
        if (plan.offset >= 0 && framesA <= plan.offset) {
            if (!writeFrame(r, frame, error))
                return false;
            continue;
        }
        window.push_back(frame);
        // Once the window exceeds the duration, its oldest frame cannot belong to the transition
        // and is written unchanged. With 100 frames and a duration of 25, frames 0 to 74 are
        // written and 75 to 99 remain.
        if ((int64_t)window.size() > plan.duration) {
            if (!writeFrame(r, window.front(), error))
                return false;
            window.pop_front();
        }
    }
    // A negative status is a read error; 0 is merely the end of A, which the frame count below
    // judges.
    if (status < 0)
        return false;
    if ((int64_t)window.size() < plan.duration) {
        *error = a->name + " has " + std::to_string(framesA) +
                 " frames, too few for a transition of " + std::to_string(plan.duration) +
                 " frames" + (plan.offset >= 0 ? " at frame " + std::to_string(plan.offset) : "") +
                 " (see --duration and --offset)";
        return false;
    }
    // Two fields per frame: a duration of 25 gives length 50, and its last frame has positions 48
    // and 49.
    const int32_t length = (int32_t)(2 * plan.duration);
    std::vector<uint8_t> out;
    for (int64_t i = 0; i < plan.duration; ++i) {
        if ((status = y4mReadFrame(b, &frame, error)) <= 0) {
            // The end of the clip is not an error to the reader, so the message for a short B is
            // made here.
            if (status == 0)
                *error = b->name + " has " + std::to_string(i) +
                         " frames, too few for a transition of " + std::to_string(plan.duration) +
                         " frames (see --duration)";
            return false;
        }
        if (!renderFrame(r, window[(size_t)i], &frame, length, 2 * i, &out, error) ||
            !writeFrame(r, out, error))
            return false;
    }
    // What is left of B after the transition is copied through unrendered, up to its end.
    while ((status = y4mReadFrame(b, &frame, error)) > 0)
        if (!writeFrame(r, frame, error))
            return false;
    return status == 0;
}

bool renderEffect(Renderer* r, Y4mReader* a, std::string* error)
{
    std::vector<uint8_t> frame, out;
    int status;
    // The effect's span is the whole clip, whose length a stream does not tell in
    // advance: the length is given as the largest span a message can carry.
    while ((status = y4mReadFrame(a, &frame, error)) > 0) {
        // framesWritten does not yet include this frame, so frame 3 gets positions 6 and 7.
        if (!renderFrame(r, frame, nullptr, INT32_MAX, 2 * r->framesWritten, &out, error) ||
            !writeFrame(r, out, error))
            return false;
    }
    return status == 0;
}

}  // namespace

bool renderClip(const Plugin* plugin, const RenderJob* job, std::string* error)
{
    const bool transition = plugin->operatorClass == 0;
    // Equality catches both mistakes: a transition without a second clip and an effect with one.
    if (transition == job->inputB.empty()) {
        *error = plugin->name + (transition ? " is a transition: give two input clips"
                                            : " is an effect: give one input clip");
        return false;
    }
    if (job->inputA == "-" && job->inputB == "-") {
        *error = "only one input can be standard input";
        return false;
    }
    Y4mReader a, b;
    if (!y4mOpen(&a, job->inputA, error))
        return false;
    // A is already open at this point and has to be closed before leaving.
    if (transition && !y4mOpen(&b, job->inputB, error)) {
        y4mClose(&a);
        return false;
    }
    Renderer r;
    r.plugin = plugin;
    r.job = job;
    r.info = a.info;
    // The clip rectangle is checked first, so one that does not fit fails before an output file is
    // created.
    bool ok = fieldClip(&job->clip, a.info.width, a.info.height, r.clip, error) &&
              outputOpen(&r.out, job->output, error);
    if (ok) {
        ok = y4mWriteHeader(r.out.file, &r.info) && pluginMessage(plugin, OPMSG_OPEN, 0, 0, 0) == 0;
        ok = ok && (transition ? renderTransition(&r, &a, &b, error) : renderEffect(&r, &a, error));
        // Sent after a failed render too, and before the output is committed or abandoned.
        pluginMessage(plugin, OPMSG_CLOSE, 0, 0, 0);
        if (job->progress)
            fprintf(stderr, "\n");
        if (ok)
            ok = outputCommit(&r.out, error);
        else
            outputAbandon(&r.out);
    }
    y4mClose(&a);
    if (transition)
        y4mClose(&b);
    return ok;
}

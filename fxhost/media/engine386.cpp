// The engine programs (fxhost-i386, fxhost-native) over the span protocol
// (fxhost/job/spanwire.h): the plug-in and its values on the engine's standard
// input, its answer on its standard output, then the span; the span's frames of
// A and B go through two pipes and the rendered frames come back after the
// answer, all YUV4MPEG2. A thread feeds the pipes while the caller's thread takes
// the frames back, so that neither side waits on the other.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "fxhost/job/spanwire.h"
#include "fxhost/media/choice.h"
#include "fxhost/media/engine.h"
#include "fxhost/media/launch.h"
#include "fxhost/plugin/plugin.h"
#include "fxhost/y4m/fileio.h"

namespace {

struct I386Engine {
    I386Program program;
    SpanJob job;
    bool transition = true;
    pid_t child = -1;
    int control = -1;                  // the engine's standard input
    int inA = -1, inB = -1, out = -1;  // the front's ends of the pipes
};

void closeFd(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

bool waitChild(I386Engine* e, int* status)
{
    if (e->child < 0)
        return false;
    while (waitpid(e->child, status, 0) < 0)
        if (errno != EINTR) {
            e->child = -1;
            return false;
        }
    e->child = -1;
    return true;
}

// Writes to an engine that has ended fail with EPIPE rather than end the front.
void blockPipeSignal()
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
}

// The engine's end after it failed to answer: its message is on standard error
// already when it said one.
bool engineFailed(I386Engine* e, const std::string& why, std::string* error)
{
    closeFd(&e->control);
    int status = 0;
    const bool waited = waitChild(e, &status);
    if (waited && WIFSIGNALED(status))
        *error = e->job.job->plugin + ": the plug-in crashed (" + strsignal(WTERMSIG(status)) + ")";
    else if (waited && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        error->clear();
    else
        *error = why;
    return false;
}

bool i386Check(RenderEngine* engine, const Job* job, bool* transition, std::string* error)
{
    // The state lives from here to close: a job that fails before it starts the
    // engine leaves nothing to free.
    I386Engine* e = new I386Engine;
    engine->state = e;
    SpanJob checked;
    checked.job = job;
    e->job = checked;
    SpanPlugin asked;
    asked.name = job->plugin;
    asked.settings = job->settings;
    if (!pluginPath(jobPluginDir(job), job->plugin, &asked.path, error) ||
        !i386ProgramFind(&e->program, error))
        return false;
    int c[2], a[2], b[2], o[2];
    if (pipe2(c, O_CLOEXEC) || pipe2(a, O_CLOEXEC) || pipe2(b, O_CLOEXEC) || pipe2(o, O_CLOEXEC)) {
        *error = std::string("cannot make a pipe: ") + strerror(errno);
        return false;
    }
    for (int fd : {a[1], b[1], o[1]})
        y4mWidenPipe(fd);
    e->child = i386SpawnFds(&e->program, {kSpanProtocolArg},
                            {{c[0], 0}, {o[1], 1}, {a[0], kSpanFdA}, {b[0], kSpanFdB}}, error);
    for (int fd : {c[0], a[0], b[0], o[1]})
        close(fd);
    e->control = c[1];
    e->inA = a[1];
    e->inB = b[1];
    e->out = o[0];
    if (e->child < 0)
        return false;
    blockPipeSignal();
    SpanAnswer answer;
    std::string why;
    const std::string text = spanPluginText(&asked);
    if (!writeFully(e->control, text.data(), text.size()) || !spanReadAnswer(e->out, &answer, &why))
        return engineFailed(e, why.empty() ? "the engine: " + std::string(strerror(errno)) : why,
                            error);
    // The name stays for the process: it outlives the engine's run.
    static std::string name;
    name = answer.engine;
    engine->name = name.c_str();
    if (!answer.refused.empty()) {
        *error = answer.refused;
        return false;
    }
    e->transition = answer.transition;
    *transition = answer.transition;
    return jobCheckClips(job, answer.pluginName, answer.transition, true, error);
}

bool i386Open(RenderEngine* engine, const SpanJob* job, std::string* error)
{
    bool transition = true;
    if (!engine->state && !i386Check(engine, job->job, &transition, error))
        return false;
    I386Engine* e = static_cast<I386Engine*>(engine->state);
    e->job = *job;
    if (job->transition != e->transition) {
        *error = job->job->plugin + (e->transition ? " is a transition" : " is an effect");
        return false;
    }
    SpanShape shape;
    shape.frames = job->frames;
    shape.info = job->info;
    shape.clip = job->job->clip;
    shape.transition = job->transition;
    shape.nameA = job->job->clips[0];
    if (job->transition)
        shape.nameB = job->job->clips[1];
    else
        closeFd(&e->inB);
    const std::string text = spanShapeText(&shape);
    if (!writeFully(e->control, text.data(), text.size()))
        return engineFailed(e, "the engine: " + std::string(strerror(errno)), error);
    closeFd(&e->control);
    return true;
}

// The feeding thread: the headers, then the span's frames; a write to a renderer
// that has stopped fails (SIGPIPE is blocked here) and ends the feeding.
void feed(I386Engine* e, SpanSource* source, std::string* sourceError, bool* sourceFailed)
{
    blockPipeSignal();
    const std::string header = y4mHeaderLine(&e->job.info) + "\n";
    bool ok = writeFully(e->inA, header.data(), header.size()) &&
              (e->inB < 0 || writeFully(e->inB, header.data(), header.size()));
    std::vector<uint8_t> a, b;
    for (int64_t i = 0; ok && i < e->job.frames; ++i) {
        if (!source->next(source->state, &a, e->job.transition ? &b : nullptr, sourceError)) {
            *sourceFailed = true;
            kill(e->child, SIGTERM);
            break;
        }
        ok = y4mWriteFrameFd(e->inA, &e->job.info, a.data()) &&
             (e->inB < 0 || y4mWriteFrameFd(e->inB, &e->job.info, b.data()));
    }
    closeFd(&e->inA);
    closeFd(&e->inB);
}

bool i386Render(RenderEngine* engine, SpanSource* source, SpanSink* sink, std::string* error)
{
    I386Engine* e = static_cast<I386Engine*>(engine->state);
    std::string sourceError;
    bool sourceFailed = false;
    std::thread feeder(feed, e, source, &sourceError, &sourceFailed);
    Y4mReader reader;
    std::string readError;
    bool ok = y4mOpen(&reader, "/dev/fd/" + std::to_string(e->out), &readError);
    std::vector<uint8_t> frame;
    int64_t got = 0;
    while (ok && got < e->job.frames) {
        const int r = y4mReadFrame(&reader, &frame, &readError);
        if (r <= 0) {
            ok = false;
            break;
        }
        if (!sink->put(sink->state, frame.data(), error)) {
            ok = false;
            readError.clear();
            break;
        }
        ++got;
    }
    if (!ok && !sourceFailed)
        kill(e->child, SIGTERM);
    y4mClose(&reader);
    closeFd(&e->out);
    feeder.join();
    int status = 0;
    const bool waited = waitChild(e, &status);
    if (sourceFailed) {
        *error = sourceError;
        return false;
    }
    if (!ok) {
        // The renderer's own message is on standard error already when it failed.
        if (error->empty() && waited && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            *error = "the renderer: " + readError;
        return false;
    }
    if (waited && WIFSIGNALED(status)) {
        // Ended by a signal of its own: its fault handler said nothing (a renderer
        // killed from outside, or qemu's own fault).
        *error = e->job.job->plugin + ": the plug-in crashed (" + strsignal(WTERMSIG(status)) + ")";
        return false;
    }
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error->clear();
        return false;
    }
    return true;
}

void i386Close(RenderEngine* engine)
{
    I386Engine* e = static_cast<I386Engine*>(engine->state);
    if (!e)
        return;
    // An engine that was checked but given no span ends at the end of its input.
    closeFd(&e->control);
    closeFd(&e->inA);
    closeFd(&e->inB);
    closeFd(&e->out);
    if (e->child >= 0) {
        kill(e->child, SIGTERM);
        int status;
        waitChild(e, &status);
    }
    delete e;
    engine->state = nullptr;
}

}  // namespace

bool engineI386(RenderEngine* engine, std::string* /*error*/)
{
    engine->name = "i386";
    engine->state = nullptr;
    engine->check = i386Check;
    engine->open = i386Open;
    engine->render = i386Render;
    engine->close = i386Close;
    return true;
}

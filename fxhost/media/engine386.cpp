// The i386 engine: the host program renders the span as a render of its own,
// reading the span's frames of A and B from two pipes and writing the rendered
// frames to a third, all YUV4MPEG2. A thread feeds the pipes while the caller's
// thread takes the frames back, so that neither side waits on the other.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "fxhost/media/engine.h"
#include "fxhost/media/launch.h"

namespace {

struct I386Engine {
    I386Program program;
    SpanJob job;
    pid_t child = -1;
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

std::string frameTime(int64_t frames) { return std::to_string(frames) + "f"; }

bool i386Open(RenderEngine* engine, const SpanJob* job, std::string* error)
{
    // The state lives from open to close: a job that fails before it opens the
    // engine leaves nothing to free.
    I386Engine* e = new I386Engine;
    engine->state = e;
    e->job = *job;
    if (!i386ProgramFind(&e->program, error))
        return false;
    engine->name = e->program.engine.c_str();
    int a[2], b[2] = {-1, -1}, o[2];
    if (pipe2(a, O_CLOEXEC) || (job->transition && pipe2(b, O_CLOEXEC)) || pipe2(o, O_CLOEXEC)) {
        *error = std::string("cannot make a pipe: ") + strerror(errno);
        return false;
    }
    for (int fd : {a[1], b[1], o[1]})
        if (fd >= 0)
            y4mWidenPipe(fd);
    const Job* j = job->job;
    // The clips under their own names, read from the pipes.
    std::vector<std::string> args = {"--input-fd", std::to_string(a[0]) + "=" + j->clips[0]};
    if (job->transition)
        args.insert(args.end(), {"--input-fd", std::to_string(b[0]) + "=" + j->clips[1]});
    args.insert(args.end(),
                {"-o", "-", "-q", "--offset", "0f", "--duration", frameTime(job->frames)});
    if (j->engine != ENGINE_UNSET)
        args.insert(args.end(), {"--engine", kEngineChoices.words[j->engine]});
    if (!j->pluginDir.empty())
        args.insert(args.end(), {"--plugins", j->pluginDir});
    for (const ParamSetting& s : j->settings)
        args.insert(args.end(), {"--set", s.name + "=" + s.value});
    if (j->clip.width > 0)
        args.insert(args.end(),
                    {"--clip", std::to_string(j->clip.x) + "," + std::to_string(j->clip.y) + "," +
                                   std::to_string(j->clip.width) + "," +
                                   std::to_string(j->clip.height)});
    args.insert(args.end(), {"--", "render", j->plugin, j->clips[0]});
    if (job->transition)
        args.push_back(j->clips[1]);
    std::vector<int> keep = {a[0]};
    if (job->transition)
        keep.push_back(b[0]);
    e->child = i386Spawn(&e->program, args, o[1], keep, error);
    close(a[0]);
    if (b[0] >= 0)
        close(b[0]);
    close(o[1]);
    e->inA = a[1];
    e->inB = b[1];
    e->out = o[0];
    if (e->child < 0) {
        closeFd(&e->inA);
        closeFd(&e->inB);
        closeFd(&e->out);
        return false;
    }
    return true;
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// The feeding thread: the headers, then the span's frames; a write to a renderer
// that has stopped fails (SIGPIPE is blocked here) and ends the feeding.
void feed(I386Engine* e, SpanSource* source, std::string* sourceError, bool* sourceFailed)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const std::string header = y4mHeaderLine(&e->job.info) + "\n";
    bool ok = writeAll(e->inA, header) && (e->inB < 0 || writeAll(e->inB, header));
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
    engine->name = "i386";
}

}  // namespace

bool engineI386(RenderEngine* engine, std::string* /*error*/)
{
    engine->name = "i386";
    engine->state = nullptr;
    engine->open = i386Open;
    engine->render = i386Render;
    engine->close = i386Close;
    return true;
}

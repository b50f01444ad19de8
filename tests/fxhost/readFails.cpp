// Preloaded into fxhost to make reads of one file fail from a byte on, as a
// failing disk or a network share does: FAIL_READ_PATH names the file (the end
// of its path), FAIL_READ_AT the byte, FAIL_READ_MODE how:
//   eio     every read from there fails with EIO;
//   eagain  every other read from there fails with EAGAIN (a transient refusal);
//   block   every read from there fails with EAGAIN.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool failsHere(int fd)
{
    const char* wanted = getenv("FAIL_READ_PATH");
    const char* at = getenv("FAIL_READ_AT");
    if (!wanted || !at)
        return false;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = 0;
    const size_t w = strlen(wanted);
    if ((size_t)n < w || strcmp(path + n - w, wanted) != 0)
        return false;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    return here >= 0 && here >= (off_t)atoll(at);
}

using ReadFn = ssize_t (*)(int, void*, size_t);

ssize_t realRead(const char* name, int fd, void* buf, size_t count)
{
    static ReadFn next = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, name));
    return next(fd, buf, count);
}

int failure()
{
    static unsigned calls = 0;
    const char* mode = getenv("FAIL_READ_MODE");
    if (!mode || !strcmp(mode, "eio"))
        return EIO;
    if (!strcmp(mode, "block"))
        return EAGAIN;
    return ++calls % 2 ? EAGAIN : 0;
}

ssize_t failingRead(const char* name, int fd, void* buf, size_t count)
{
    if (failsHere(fd)) {
        const int e = failure();
        if (e) {
            errno = e;
            return -1;
        }
    }
    return realRead(name, fd, buf, count);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ssize_t read(int fd, void* buf, size_t count)
{
    return failingRead("read", fd, buf, count);
}

}  // extern "C"

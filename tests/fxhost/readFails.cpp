// Preloaded into fxhost to make the reads of one opening of a file fail, as a
// disk that goes bad or a network file system that asks to try again does:
//   FXHOST_READ_FAILS_NAME     the file, by the end of its path
//   FXHOST_READ_FAILS_OPENING  which of its openings (1, 2...; every one if unset)
//   FXHOST_READ_FAILS_AFTER    the bytes read before the failure
//   FXHOST_READ_FAILS_ERRNO    EIO (every read from there on fails) or EAGAIN
//                              (one read fails, the next succeed; every one
//                              with FXHOST_READ_FAILS_ALWAYS set and not empty)
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const int kFds = 1024;
long long readFrom[kFds];  // bytes read through each failing descriptor
bool failing[kFds], failed[kFds];
int openings = 0;

// Whether this opening of `path` is the one that fails.
bool chosen(const char* path)
{
    const char* name = getenv("FXHOST_READ_FAILS_NAME");
    if (!name || !path)
        return false;
    const size_t n = strlen(name), p = strlen(path);
    if (p < n || strcmp(path + p - n, name) != 0)
        return false;
    ++openings;
    const char* which = getenv("FXHOST_READ_FAILS_OPENING");
    return !which || atoi(which) == openings;
}

// The file opened, by its whole path (the one opened may be relative).
int opened(int fd)
{
    if (fd >= 0 && fd < kFds) {
        char link[64], path[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, path, sizeof path - 1);
        path[n > 0 ? n : 0] = 0;
        failing[fd] = chosen(path);
        failed[fd] = false;
        readFrom[fd] = 0;
    }
    return fd;
}

int modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    static auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
    return opened(real(path, flags, mode));
}

// With 64-bit offsets the two names are one call.
__attribute__((visibility("default"), alias("open"))) int open64(const char* path, int flags, ...);

__attribute__((visibility("default"))) ssize_t read(int fd, void* buf, size_t count)
{
    static auto real = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
    if (fd < 0 || fd >= kFds || !failing[fd])
        return real(fd, buf, count);
    const char* after = getenv("FXHOST_READ_FAILS_AFTER");
    const char* code = getenv("FXHOST_READ_FAILS_ERRNO");
    const char* forever = getenv("FXHOST_READ_FAILS_ALWAYS");
    const bool again = code && strcmp(code, "EAGAIN") == 0,
               always = !again || (forever && *forever);
    const long long limit = after ? atoll(after) : 0;
    if (readFrom[fd] >= limit && (always || !failed[fd])) {
        failed[fd] = true;
        errno = again ? EAGAIN : EIO;
        return -1;
    }
    if (readFrom[fd] < limit && (long long)count > limit - readFrom[fd])
        count = (size_t)(limit - readFrom[fd]);
    const ssize_t got = real(fd, buf, count);
    if (got > 0)
        readFrom[fd] += got;
    return got;
}

}  // extern "C"

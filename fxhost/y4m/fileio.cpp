/*
 * Moves whole blocks between memory and a descriptor, repeating pread, pwrite or write until
 * nothing is left and advancing pointer, count and offset by what each call moved.
 */
#include "fxhost/y4m/fileio.h"

#include <errno.h>
#include <unistd.h>

bool readFullyAt(int fd, void* data, size_t bytes, int64_t at)
{
    uint8_t* p = (uint8_t*)data;
    while (bytes > 0) {
        const ssize_t n = pread(fd, p, bytes, (off_t)at);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            // At the end of the file pread returns 0 and leaves errno alone, so the code the
            // caller is promised is set here.
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        bytes -= (size_t)n;
        at += n;
    }
    return true;
}

bool writeFullyAt(int fd, const void* data, size_t bytes, int64_t at)
{
    const uint8_t* p = (const uint8_t*)data;
    while (bytes > 0) {
        const ssize_t n = pwrite(fd, p, bytes, (off_t)at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After 300 of 1000 bytes, the next call writes 700 from 300 further on.
        p += n;
        bytes -= (size_t)n;
        at += n;
    }
    return true;
}

bool writeFully(int fd, const void* data, size_t bytes)
{
    const uint8_t* p = (const uint8_t*)data;
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        bytes -= (size_t)n;
    }
    return true;
}

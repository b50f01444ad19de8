/*
 * Starts disk writes of a growing file in whole 8 MiB blocks. writebackAdvance raises `written`
 * and wakes the thread, which moves `started` after it, both under the lock; writebackStop must
 * join the thread before the Writeback is destroyed.
 */
#include "fxhost/media/writeback.h"

#include <fcntl.h>

namespace {

const int64_t kBlock = 8 << 20;  // handed over in blocks of this size

void work(Writeback* w)
{
    std::unique_lock<std::mutex> hold(w->lock);
    for (;;) {
        w->wake.wait(hold, [w] { return w->stop || w->written - w->started >= kBlock; });
        if (w->stop)
            return;
        // With 20 MiB written and none started, 16 MiB go now and 4 wait for more. The lock is
        // released for the call, so writebackAdvance need not wait on it.
        const int64_t from = w->started, length = (w->written - w->started) / kBlock * kBlock;
        w->started += length;
        hold.unlock();
        // A failure here is only a start not made: the writes themselves tell.
        sync_file_range(w->fd, from, length, SYNC_FILE_RANGE_WRITE);
        hold.lock();
    }
}

}  // namespace

void writebackStart(Writeback* w, int fd)
{
    w->fd = fd;
    w->thread = std::thread(work, w);
}

void writebackAdvance(Writeback* w, int64_t end)
{
    if (!w->thread.joinable())
        return;
    bool wake;
    {
        std::lock_guard<std::mutex> hold(w->lock);
        if (end > w->written)
            w->written = end;
        wake = w->written - w->started >= kBlock;
    }
    if (wake)
        w->wake.notify_one();
}

void writebackStop(Writeback* w)
{
    if (!w->thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(w->lock);
        w->stop = true;
    }
    w->wake.notify_one();
    w->thread.join();
}

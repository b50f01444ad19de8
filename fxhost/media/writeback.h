// The output file's written blocks handed to the disk as the render goes, on a
// thread of its own: the file system's work of placing them is then done beside
// the render rather than all at once when the finished file replaces an older
// one (which makes the file system write out every block still waiting). Only a
// start of the writing: nothing waits for the disk, and what the file holds is
// the same.
#pragma once
#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <thread>

struct Writeback {
    int fd = -1;
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    int64_t written = 0;  // how far the file is written
    int64_t started = 0;  // how far it is handed to the disk
    bool stop = false;
};

// Starts the thread for a regular file open for writing.
void writebackStart(Writeback* w, int fd);
// The file is now written up to `end` (a write after a seek back reaches less
// far than before, and moves nothing).
void writebackAdvance(Writeback* w, int64_t end);
// Stops the thread (nothing when it was never started).
void writebackStop(Writeback* w);

// Whole blocks read from and written to a file at an offset, through short
// transfers and interrupted calls.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Reads `bytes` at `at`: false with errno set on failure, EIO for a file that
// ends before them.
bool readFullyAt(int fd, void* data, size_t bytes, int64_t at);
// Writes `bytes` at `at`: false with errno set on failure.
bool writeFullyAt(int fd, const void* data, size_t bytes, int64_t at);
// Writes `bytes` where the descriptor stands (a pipe too): false with errno set
// on failure.
bool writeFully(int fd, const void* data, size_t bytes);

// The muxer's writes into the output file: straight from its buffer into the
// file, the written blocks handed to the disk as they go (writeback.h), and
// seeking back only where the file's positions are its own; elsewhere (a pipe,
// standard output at an offset or appending) the container's streaming form.
// A failed write keeps its cause, and the muxer's own refusal its words, for the
// message that ends the render.
#pragma once
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "fxhost/media/writeback.h"
#include "fxhost/y4m/output.h"

struct MuxerOutput {
    OutputFile* out = nullptr;
    AVFormatContext* muxer = nullptr;
    AVIOContext* io = nullptr;
    Writeback writeback;
    int writeErrno = 0;   // the first failed write's
    std::string refusal;  // the muxer's last error, in its words
};

// Gives the muxer its I/O on the open output file.
bool muxerOutputOpen(MuxerOutput* m, OutputFile* out, AVFormatContext* muxer, std::string* error);
// Writes out the muxer's buffer: false with the message when any write failed.
bool muxerOutputFlush(MuxerOutput* m, std::string* error);
// For a render that failed: its message is the failed write's, or the muxer's
// own words, where either is what stopped it.
void muxerOutputFailure(const MuxerOutput* m, std::string* error);
// Stops the writing (nothing when never opened); the output file stays open.
void muxerOutputClose(MuxerOutput* m);

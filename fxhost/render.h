// Driving a plug-in over clips: the host's field provider, rendering single
// fields, and the streaming render of a transition or of Film into a clip.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/plugin.h"
#include "fxhost/timeline.h"
#include "fxhost/y4m.h"

// The clip rectangle in frame coordinates; width 0 means the whole picture.
struct ClipRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

bool parseClipRect(const std::string& text, ClipRect* clip, std::string* error);
// The rectangle in the coordinates of one field of a frame of the given size, or a
// message when it does not lie inside the frame.
bool fieldClip(const ClipRect* clip, int32_t width, int32_t height, int16_t out[4],
               std::string* error);

// Renders one field: input 0 (and input 1 for a transition) as yuv8 pictures of
// width x fieldHeight; the result replaces *input0. Fails with a message when the
// plug-in fails the field or hands fields back wrongly.
bool renderField(const Plugin* plugin, std::vector<uint8_t>* input0,
                 const std::vector<uint8_t>* input1, int32_t width, int32_t fieldHeight,
                 const int16_t clip[4], int32_t parity, int32_t length, int32_t position,
                 std::string* error);

struct RenderJob {
    std::string inputA, inputB;  // B empty for Film
    std::string output;          // "-" for standard output
    std::string duration, offset;
    ClipRect clip;
    bool progress = false;
};

// Streams the clips through the plug-in into the output. Writes to a temporary
// file that replaces the output only when everything succeeded.
bool renderClip(const Plugin* plugin, const RenderJob* job, std::string* error);

// A file written beside its final path and renamed into place on commit; removed
// when abandoned. Path "-" writes straight to standard output.
struct OutputFile {
    std::string path, tempPath;
    FILE* file = nullptr;
};
bool outputOpen(OutputFile* out, const std::string& path, std::string* error);
bool outputCommit(OutputFile* out, std::string* error);
void outputAbandon(OutputFile* out);

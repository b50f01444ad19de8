// YUV4MPEG2 clips: 4:2:2 8-bit interlaced, the one layout fxhost exchanges.
// A frame is stored planar: Y (W x H), then Cb and Cr (W/2 x H each).
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

enum FieldOrder { FIELD_ORDER_TOP_FIRST, FIELD_ORDER_BOTTOM_FIRST };

struct Y4mInfo {
    int32_t width = 0, height = 0;
    int32_t rateNum = 25, rateDen = 1;
    int32_t aspectNum = 0, aspectDen = 0;  // 0:0 unknown
    FieldOrder order = FIELD_ORDER_TOP_FIRST;
    std::string tags;  // header fields fxhost does not use (X...), passed on to its output
};

inline size_t y4mFrameBytes(const Y4mInfo* info) { return (size_t)info->width * info->height * 2; }

// A clip being read. Frames are read with read() straight into the caller's
// buffer; the few bytes read beyond a frame (the next frame line and the start
// of its picture) wait in `ahead`.
struct Y4mReader {
    int fd = -1;
    bool ownsFd = false;
    bool regular = false;  // a regular file, whose reads never wait
    // When not -1, a read that would wait on a stream waits on this descriptor
    // too, and gives up once it is readable: how a render stops a reader thread.
    int wakeFd = -1;
    std::string name;  // for messages
    Y4mInfo info;
    int64_t frameIndex = 0;  // frames read so far
    std::vector<uint8_t> ahead;
    size_t aheadAt = 0, aheadEnd = 0;
};

// Opens a clip ("-" is standard input) and reads its header. On failure returns
// false with a message naming the file and, where it helps, an FFmpeg command
// that converts the clip.
bool y4mOpen(Y4mReader* reader, const std::string& path, std::string* error);
// Reads the next frame into frame (y4mFrameBytes bytes). Returns 1 for a frame, 0
// at the clean end of the clip, -1 with a message for a malformed or cut frame.
int y4mReadFrame(Y4mReader* reader, std::vector<uint8_t>* frame, std::string* error);
void y4mClose(Y4mReader* reader);

// Parses a header line (without "YUV4MPEG2 " handling of the stream): exposed for tests.
bool y4mParseHeader(const std::string& line, Y4mInfo* info, std::string* error);
// The FFmpeg command that turns a clip with this refused header into one fxhost
// takes, keeping its field order (or making real interlaced video of progressive
// frames), and converting chroma field by field.
std::string y4mConvertHint(const std::string& line, const std::string& name);

// Text from a file made fit for a message: control characters escaped (\r, \x01).
std::string printableText(const std::string& text);

bool y4mWriteHeader(FILE* file, const Y4mInfo* info);
bool y4mWriteFrame(FILE* file, const Y4mInfo* info, const uint8_t* frame);
// The same straight to a descriptor, the frame line and the picture in one
// call, going on after short writes and interruptions; false with errno set.
bool y4mWriteFrameFd(int fd, const Y4mInfo* info, const uint8_t* frame);

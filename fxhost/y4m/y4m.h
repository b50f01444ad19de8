// YUV4MPEG2 clips: 4:2:2 8-bit interlaced, the one layout fxhost exchanges.
// A frame is stored planar: Y (W x H), then Cb and Cr (W/2 x H each).
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "core/fieldPlan.h"

// The sample range a clip's XCOLORRANGE field names; without one a clip is taken
// as limited range, as players do.
enum Y4mRange { Y4M_RANGE_UNNAMED, Y4M_RANGE_LIMITED, Y4M_RANGE_FULL };

struct Y4mInfo {
    int32_t width = 0, height = 0;
    int32_t rateNum = 25, rateDen = 1;
    int32_t aspectNum = 0, aspectDen = 0;  // 0:0 unknown
    FieldOrder order = FIELD_ORDER_TOP_FIRST;
    Y4mRange range = Y4M_RANGE_UNNAMED;  // from the XCOLORRANGE field, which stays in tags
    std::string tags;  // header fields fxhost does not use (X...), passed on to its output
};

// The longest header or frame line fxhost reads (without its '\n'). A header is
// taken only when the header fxhost writes for it fits too.
const size_t kY4mMaxLine = 4096;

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
    int readErrno = 0;       // why a read failed; a clip ends cleanly only while this is 0
    int64_t frameIndex = 0;  // frames read so far
    std::vector<uint8_t> ahead;
    size_t aheadAt = 0, aheadEnd = 0;
};

// Gives a pipe that carries frames a buffer of a megabyte where the system allows
// it: a frame then goes through in a few large writes, not in sixteen-odd turns
// of 64 KiB with the other end. A clip read from a pipe and a clip written to
// standard output get it; nothing changes where it is refused.
void y4mWidenPipe(int fd);

// A clip the program reads from an inherited descriptor under the name the user
// gave it: y4mOpen of that name reads the first such descriptor not read yet.
void y4mReadFromFd(const std::string& name, int fd);

// Opens a clip ("-" is standard input) and reads its header. On failure returns
// false with a message naming the file and, where it helps, an FFmpeg command
// that converts the clip.
bool y4mOpen(Y4mReader* reader, const std::string& path, std::string* error);
// Reads the next frame into frame (y4mFrameBytes bytes). Returns 1 for a frame, 0
// at the clean end of the clip, -1 with a message for a malformed or cut frame or
// a failed read ("read failed: Connection reset by peer"). A FRAME line whose
// interlacing (I) differs from the clip's is refused: every frame must have the
// header's field order. A read given up when woken (wakeFd) ends the clip.
int y4mReadFrame(Y4mReader* reader, std::vector<uint8_t>* frame, std::string* error);
void y4mClose(Y4mReader* reader);

// Parses a header line (without its '\n'). A field given twice is refused, and so is
// a header whose output header (y4mHeaderLine) would be longer than kY4mMaxLine.
bool y4mParseHeader(const std::string& line, Y4mInfo* info, std::string* error);
// The header line fxhost writes for a clip (without its '\n').
std::string y4mHeaderLine(const Y4mInfo* info);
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

/*
 * Reads and writes YUV4MPEG2 clips through stdio. y4mOpen takes the header line and hands it to
 * y4mParseHeader, which accepts only interlaced 4:2:2 of even size; y4mReadFrame then expects a
 * FRAME line and a picture of the size that header fixed. The reader carries the stream and frame
 * count between calls, so frames come strictly in order and y4mClose ends the sequence. Refusals
 * become messages, with a conversion command where one helps.
 */
#include "fxhost/y4m.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

// Clips over 2 GiB need 64-bit file offsets, which i386 code gets from the build.
static_assert(sizeof(off_t) == 8, "fxhost needs 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace {

const char kMagic[] = "YUV4MPEG2";
const size_t kMaxLine = 4096;  // header and frame lines are far shorter

// Standard input has no file name to repeat, so "-" gives INPUT and out.y4m; a clip a.y4m gives
// a.y4m.422.y4m, which leaves the source name untouched.
std::string convertHint(const std::string& name)
{
    std::string out = name == "-" ? "out.y4m" : name + ".422.y4m";
    return "convert it with: ffmpeg -i " + (name == "-" ? std::string("INPUT") : name) +
           " -vf 'scale=trunc(iw/2)*2:trunc(ih/2)*2,setfield=tff' -pix_fmt yuv422p"
           " -f yuv4mpegpipe " +
           out;
}

// Reads one line ending in '\n' (not stored). Returns false at end of file before
// any byte; *cut is set when the file ends inside the line or the line is too long.
bool readLine(FILE* f, std::string* line, bool* cut)
{
    line->clear();
    *cut = false;
    int c;
    // c is an int so that a 0xFF byte stays distinct from EOF.
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n')
            return true;
        // Tested after the newline check, so a line of exactly 4096 bytes still passes. The limit
        // stops a file without newlines from being read whole into memory.
        if (line->size() >= kMaxLine) {
            *cut = true;
            return true;
        }
        line->push_back((char)c);
    }
    if (line->empty())
        return false;
    *cut = true;
    return true;
}

// Accepts 0 to 1000000000 with nothing after the digits. A number too large for long comes back
// from strtol as its extreme value and fails the same range test, so errno is not needed.
bool parseInt(const char* s, int32_t* value)
{
    char* end;
    long v = strtol(s, &end, 10);
    if (end == s || *end != '\0' || v < 0 || v > 1000000000)
        return false;
    *value = (int32_t)v;
    return true;
}

bool parseRatio(const std::string& s, int32_t* num, int32_t* den)
{
    size_t colon = s.find(':');
    if (colon == std::string::npos)
        return false;
    return parseInt(s.substr(0, colon).c_str(), num) && parseInt(s.substr(colon + 1).c_str(), den);
}

}  // namespace

bool y4mParseHeader(const std::string& line, Y4mInfo* info, std::string* error)
{
    // The signature must be the whole first word: "YUV4MPEG2 W720" passes, "YUV4MPEG20" does not.
    if (line.compare(0, sizeof kMagic - 1, kMagic) != 0 ||
        (line.size() > sizeof kMagic - 1 && line[sizeof kMagic - 1] != ' ')) {
        *error = "not a YUV4MPEG2 clip (no YUV4MPEG2 signature)";
        return false;
    }
    *info = Y4mInfo();
    bool haveW = false, haveH = false;
    std::string chroma = "420jpeg", interlace = "?";
    size_t pos = sizeof kMagic - 1;
    while (pos < line.size()) {
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        // pos is at a non-space here, so the token has at least one character and both substr(1)
        // and token[0] are valid. Fields may come in any order, and a repeated one overrides the
        // earlier.
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        const std::string token = line.substr(pos, end - pos);
        pos = end;
        const std::string value = token.substr(1);
        switch (token[0]) {
        case 'W':
            if (!(haveW = parseInt(value.c_str(), &info->width))) {
                *error = "bad width '" + token + "'";
                return false;
            }
            break;
        case 'H':
            if (!(haveH = parseInt(value.c_str(), &info->height))) {
                *error = "bad height '" + token + "'";
                return false;
            }
            break;
        case 'F':
            // A zero in the rate is refused because times are converted with it; the aspect ratio
            // below may be 0:0, meaning unknown.
            if (!parseRatio(value, &info->rateNum, &info->rateDen) || info->rateNum == 0 ||
                info->rateDen == 0) {
                *error = "bad frame rate '" + token + "'";
                return false;
            }
            break;
        case 'A':
            if (!parseRatio(value, &info->aspectNum, &info->aspectDen)) {
                *error = "bad aspect ratio '" + token + "'";
                return false;
            }
            break;
        case 'I':
            interlace = value;
            break;
        case 'C':
            chroma = value;
            break;
        case 'X':
            break;  // comments and extensions
        default:
            *error = "unknown header field '" + token + "'";
            return false;
        }
    }
    if (!haveW || !haveH) {
        *error = "header lacks the width or height";
        return false;
    }
    // The match is exact, so variants such as 422p10 are refused too.
    if (chroma != "422") {
        *error = "chroma layout is " + chroma + ", fxhost needs 4:2:2 8-bit (C422)";
        return false;
    }
    if (interlace == "t") {
        info->order = FIELD_ORDER_TOP_FIRST;
    } else if (interlace == "b") {
        info->order = FIELD_ORDER_BOTTOM_FIRST;
    } else {
        *error = "field order is '" + interlace + "' (" +
                 (interlace == "p"   ? "progressive"
                  : interlace == "m" ? "mixed"
                                     : "unknown") +
                 "), fxhost needs interlaced video, top (It) or bottom (Ib) field first";
        return false;
    }
    // Evenness gives whole chroma rows of width / 2. With both sides at most 32766 a frame is at
    // most 2147221512 bytes, which still fits in 31 bits.
    if (info->width < 2 || info->width > 32766 || info->width % 2 != 0) {
        *error = "width " + std::to_string(info->width) +
                 ": fxhost needs an even width from 2 to 32766 (pixel pairs share chroma)";
        return false;
    }
    if (info->height < 2 || info->height > 32766 || info->height % 2 != 0) {
        *error = "height " + std::to_string(info->height) +
                 ": fxhost needs an even height from 2 to 32766 (two fields per frame)";
        return false;
    }
    return true;
}

bool y4mOpen(Y4mReader* reader, const std::string& path, std::string* error)
{
    reader->name = path;
    reader->frameIndex = 0;
    if (path == "-") {
        reader->file = stdin;
        // Standard input is not the reader's to close; y4mClose goes by this flag.
        reader->ownsFile = false;
    } else {
        reader->file = fopen(path.c_str(), "rb");
        reader->ownsFile = true;
        if (!reader->file) {
            *error = path + ": cannot open: " + strerror(errno);
            return false;
        }
    }
    std::string line;
    bool cut;
    // An empty line here means that the file gave no byte or began with a newline; a cut line
    // always holds some text.
    if (!readLine(reader->file, &line, &cut) || cut) {
        *error = path + ": " + (line.empty() ? "empty file" : "header line is cut or too long");
        y4mClose(reader);
        return false;
    }
    std::string why;
    if (!y4mParseHeader(line, &reader->info, &why)) {
        *error = path + ": " + why;
        // The word "needs" in the parser's message marks a clip that conversion can cure, as
        // opposed to a malformed header. Rewording those messages changes who gets the hint.
        if (why.find("needs") != std::string::npos)
            *error += "; " + convertHint(path);
        y4mClose(reader);
        return false;
    }
    return true;
}

int y4mReadFrame(Y4mReader* reader, std::vector<uint8_t>* frame, std::string* error)
{
    // Built before the count goes up, so messages number frames from 0.
    const std::string where = reader->name + ": frame " + std::to_string(reader->frameIndex);
    std::string line;
    bool cut;
    // Only an end of file right at a frame boundary counts as a clean end; once any byte of a
    // frame line is there, a shortage is an error.
    if (!readLine(reader->file, &line, &cut))
        return 0;
    // Parameters after "FRAME " are accepted and ignored.
    if (cut || line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
        *error = where + ": expected a FRAME line";
        return -1;
    }
    // For 720x576 this is 829440 bytes. A caller that passes the same vector each time avoids a
    // new allocation per frame.
    frame->resize(y4mFrameBytes(&reader->info));
    size_t got = fread(frame->data(), 1, frame->size(), reader->file);
    // After a short read the buffer holds a partial picture, so its contents count only when the
    // result is 1.
    if (got != frame->size()) {
        *error = where + ": cut short (" + std::to_string(got) + " of " +
                 std::to_string(frame->size()) + " bytes)";
        return -1;
    }
    ++reader->frameIndex;
    return 1;
}

void y4mClose(Y4mReader* reader)
{
    // Clearing the pointer makes a second call harmless, and a reader whose fopen failed can be
    // closed too.
    if (reader->file && reader->ownsFile)
        fclose(reader->file);
    reader->file = nullptr;
}

// The chroma tag is fixed at C422, and the field order is written as t or b, so y4mParseHeader
// takes the line back.
bool y4mWriteHeader(FILE* file, const Y4mInfo* info)
{
    return fprintf(file, "YUV4MPEG2 W%d H%d F%d:%d I%c A%d:%d C422\n", info->width, info->height,
                   info->rateNum, info->rateDen, info->order == FIELD_ORDER_TOP_FIRST ? 't' : 'b',
                   info->aspectNum, info->aspectDen) > 0;
}

// The frame must hold y4mFrameBytes(info) bytes. The stream is buffered, so success means that
// stdio took the data; a full disk may show only when it is flushed or closed.
bool y4mWriteFrame(FILE* file, const Y4mInfo* info, const uint8_t* frame)
{
    return fputs("FRAME\n", file) >= 0 &&
           fwrite(frame, 1, y4mFrameBytes(info), file) == y4mFrameBytes(info);
}

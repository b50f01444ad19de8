/*
 * Reads and writes YUV4MPEG2 clips of interlaced 8-bit 4:2:2 video. y4mOpen chooses a descriptor,
 * reads the header line and parses it into Y4mInfo; y4mReadFrame then takes one FRAME line and its
 * picture per call. Line and block reads share one read-ahead buffer, so bytes taken beyond a
 * frame become the start of the next line, and the descriptor must not be read elsewhere
 * meanwhile. Read failures are kept in readErrno, which tells them from the end of the clip. The
 * writers build the header from the same Y4mInfo, and the last functions put text and conversion
 * advice into messages.
 */
#include "fxhost/y4m/y4m.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <vector>

// Clips over 2 GiB need 64-bit file offsets, which i386 code gets from the build.
static_assert(sizeof(off_t) == 8, "fxhost needs 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace {

const char kMagic[] = "YUV4MPEG2";

const size_t kAhead = 4096;  // read beyond a frame: its successor's line and a little more

// One read from the clip, waiting on a stream only until the wake descriptor is
// readable: the bytes read, 0 at the end, -1 on failure (noted in readErrno) or
// when woken.
ssize_t readSome(Y4mReader* r, struct iovec* parts, int count)
{
    for (;;) {
        // The poll has no time limit: it ends when the clip has data or has closed, or when the
        // wake descriptor stirs. Regular files skip it, as they have no writer to wait for.
        if (r->wakeFd >= 0 && !r->regular) {
            struct pollfd wait[2] = {{r->fd, POLLIN, 0}, {r->wakeFd, POLLIN, 0}};
            if (poll(wait, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                r->readErrno = errno;
                return -1;
            }
            // The wake is looked at before the clip, so it wins even when data is ready. Its
            // descriptor is not drained here, so while it stays readable it stops later reads too.
            if (wait[1].revents) {
                // readErrno is left alone, so a wake is not reported as a failed read. If it comes
                // before the first byte of a FRAME line, y4mReadFrame returns 0 as at the end of
                // the clip.
                errno = ECANCELED;
                return -1;
            }
        }
        const ssize_t n = readv(r->fd, parts, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            r->readErrno = errno;
        return n;
    }
}

// The next byte of the clip, or EOF at its end or on failure (readErrno set).
int nextByte(Y4mReader* r)
{
    if (r->aheadAt == r->aheadEnd) {
        r->ahead.resize(kAhead);
        struct iovec part = {r->ahead.data(), kAhead};
        const ssize_t n = readSome(r, &part, 1);
        // The positions are reset on failure as well, so the buffer counts as empty and the next
        // call tries the descriptor again.
        r->aheadAt = 0;
        r->aheadEnd = n > 0 ? (size_t)n : 0;
        if (n <= 0)
            return EOF;
    }
    return r->ahead[r->aheadAt++];
}

// Reads `bytes` into data: what was read ahead, then straight from the clip,
// taking the next read-ahead in the same call. Returns the bytes read, fewer at
// the end of the clip or on failure.
size_t readBlock(Y4mReader* r, uint8_t* data, size_t bytes)
{
    // The smaller of what is buffered and what is wanted. These bytes come first in the clip, so
    // they must be used before the descriptor is read again.
    size_t got = r->aheadEnd - r->aheadAt < bytes ? r->aheadEnd - r->aheadAt : bytes;
    memcpy(data, r->ahead.data() + r->aheadAt, got);
    r->aheadAt += got;
    if (got == bytes)
        return got;
    // Reached when the buffer has been used up, so its contents may be overwritten by the read
    // below.
    r->ahead.resize(kAhead);
    r->aheadAt = r->aheadEnd = 0;
    while (got < bytes) {
        struct iovec parts[2] = {{data + got, bytes - got}, {r->ahead.data(), kAhead}};
        const ssize_t n = readSome(r, parts, 2);
        if (n <= 0)
            break;
        // readv fills the frame before the buffer. With 1000 bytes still wanted and 1300 read, the
        // frame is complete and 300 bytes wait in the buffer for the next line.
        if ((size_t)n > bytes - got) {
            r->aheadEnd = (size_t)n - (bytes - got);
            got = bytes;
        } else {
            got += (size_t)n;
        }
    }
    return got;
}

// Reads one line ending in '\n' (not stored). Returns false at end of file before
// any byte; *cut is set when the file ends inside the line or the line is too long.
bool readLine(Y4mReader* r, std::string* line, bool* cut)
{
    line->clear();
    *cut = false;
    int c;
    while ((c = nextByte(r)) != EOF) {
        if (c == '\n')
            return true;
        // The limit bounds memory for input without line ends. A line of exactly kY4mMaxLine
        // characters passes if '\n' follows; one character more sets *cut, and that character is
        // consumed.
        if (line->size() >= kY4mMaxLine) {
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

bool parseInt(const char* s, int32_t* value)
{
    char* end;
    long v = strtol(s, &end, 10);
    // Empty text and trailing characters are refused, while zero passes and is left to the caller.
    // An overflowing number needs no errno check: strtol then returns an extreme value outside the
    // range. The upper limit also lets two parsed values be multiplied in 64 bits.
    if (end == s || *end != '\0' || v < 0 || v > 1000000000)
        return false;
    *value = (int32_t)v;
    return true;
}

// A FRAME line's parameters: an interlacing (I) that is not the clip's field
// order, interlaced, is refused (the frames of a clip are rendered in one field
// order); others (X) are skipped. The interlacing is "It" or "Ib", or the three
// letters of order, sampling and chroma sampling ("Iti").
bool frameLineFits(const std::string& line, FieldOrder order, std::string* why)
{
    const char want = order == FIELD_ORDER_TOP_FIRST ? 't' : 'b';
    // Starts behind the five letters of FRAME, which the caller has checked. Repeated spaces give
    // empty tokens, which are skipped.
    for (size_t pos = 5; pos < line.size();) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        const std::string token = line.substr(pos, end - pos);
        pos = end + 1;
        if (token.empty() || token[0] != 'I')
            continue;
        // In a clip with top field first, 'It', 'Itii' and 'Itip' pass, while 'Ib' and 'Itpp' are
        // refused.
        if (token.size() >= 2 && token[1] == want &&
            (token.size() == 2 ||
             (token.size() == 4 && token[2] == 'i' && (token[3] == 'i' || token[3] == 'p'))))
            continue;
        *why = "its FRAME line says '" + printableText(token) + "', but the clip is " +
               (want == 't' ? "top field first (It)" : "bottom field first (Ib)") +
               "; fxhost takes only frames interlaced in the clip's field order";
        return false;
    }
    return true;
}

// Splits text such as 30000:1001. On failure *num may already be changed: '30:x' stores 30 and
// returns false, so the outputs count only after true.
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
    // The signature must end the line or be followed by a space, so that YUV4MPEG20 is refused.
    if (line.compare(0, sizeof kMagic - 1, kMagic) != 0 ||
        (line.size() > sizeof kMagic - 1 && line[sizeof kMagic - 1] != ' ')) {
        *error = "not a YUV4MPEG2 clip (no YUV4MPEG2 signature)";
        return false;
    }
    *info = Y4mInfo();
    for (size_t i = 0; i < line.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken
        // for control characters. The check comes before the fields are split, so no X field
        // carries a control character into an output header.
        if ((unsigned char)line[i] < 0x20 || line[i] == 0x7f) {
            *error = "the header holds a control character (" + printableText(line.substr(i, 1)) +
                     " at byte " + std::to_string(i + 1) + "): '" + printableText(line) + "'" +
                     (line[i] == '\r' ? "; is it a copy with DOS line ends?" : "");
            return false;
        }
    }
    bool haveW = false, haveH = false;
    // Values for a header without C or I. Both are refused below, so a clip has to name its layout
    // and field order.
    std::string chroma = "420jpeg", interlace = "?";
    // Each field once: the first of a field given twice, by its letter (or
    // XCOLORRANGE, the one X field read).
    std::string given[128];
    const std::string kRangeTag = "XCOLORRANGE=";
    size_t pos = sizeof kMagic - 1;
    while (pos < line.size()) {
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        const std::string token = line.substr(pos, end - pos);
        pos = end;
        // A token holds at least one character, because spaces were skipped above, so substr(1)
        // stays in range.
        const std::string value = token.substr(1);
        const bool rangeTag = token.compare(0, kRangeTag.size(), kRangeTag) == 0;
        // The mask keeps the index within the 128 entries. Slot 0 serves the colour range, since a
        // NUL byte was refused above. Other X fields get no slot and may be repeated.
        std::string* first = token[0] != 'X' ? &given[token[0] & 127]
                             : rangeTag      ? &given[0]
                                             : nullptr;
        if (first && !first->empty()) {
            *error = "header field given twice: '" + *first + "' and '" + token + "'";
            return false;
        }
        if (first)
            *first = token;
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
            // A zero on either side is refused, since later code divides by rateDen and compares
            // rates by cross products.
            if (!parseRatio(value, &info->rateNum, &info->rateDen) || info->rateNum == 0 ||
                info->rateDen == 0) {
                *error = "bad frame rate '" + token + "'";
                return false;
            }
            break;
        case 'A':
            // Unlike the frame rate, zeros pass here: 0:0 is the format's way of saying that the
            // pixel aspect is unknown, and checkSameShape then leaves it out of the comparison.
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
        case 'X':  // comments and extensions
            if (rangeTag) {
                const std::string range = token.substr(kRangeTag.size());
                if (range != "LIMITED" && range != "FULL") {
                    *error = "bad colour range '" + token + "' (LIMITED or FULL)";
                    return false;
                }
                info->range = range == "FULL" ? Y4M_RANGE_FULL : Y4M_RANGE_LIMITED;
            }
            // X fields, the colour range among them, are kept in their order for y4mHeaderLine to
            // pass on.
            info->tags += (info->tags.empty() ? "" : " ") + token;
            break;
        default:
            *error = "unknown header field '" + token + "'";
            return false;
        }
    }
    if (!haveW || !haveH) {
        *error = "header lacks the width or height";
        return false;
    }
    // Checked after the loop because fields may come in any order. The word "needs" in this
    // message and in those on field order, width and height makes y4mOpen add a conversion
    // command, so rewording them changes that too.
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
    // At both upper limits a 4:2:2 frame takes 32766 * 32766 * 2 = 2147221512 bytes, still below
    // 2^31.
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
    // Measures the line that would be written, not the one read: it can be longer, as it names the
    // pixel aspect even where the input did not. An accepted clip's output header therefore fits
    // the limit readLine applies.
    const size_t written = y4mHeaderLine(info).size();
    if (written > kY4mMaxLine) {
        *error = "the header is too long to pass on: with its X fields the output's header "
                 "would be " +
                 std::to_string(written) + " characters, more than the " +
                 std::to_string(kY4mMaxLine) + " a header may have; shorten the X fields";
        return false;
    }
    return true;
}

void y4mWidenPipe(int fd)
{
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // refused beyond the system's limit: kept as it is
}

namespace {

// A descriptor waiting to be opened under a name in place of a file.
struct NamedFd {
    std::string name;
    int fd;
};
// Filled by y4mReadFromFd and emptied by y4mOpen without a lock, so those calls must not overlap
// between threads.
std::vector<NamedFd> gNamedFds;

}  // namespace

// The descriptor is handed over: the reader that opens this name closes it. For a name given
// twice, the earlier descriptor is used first.
void y4mReadFromFd(const std::string& name, int fd) { gNamedFds.push_back({name, fd}); }

bool y4mOpen(Y4mReader* reader, const std::string& path, std::string* error)
{
    reader->name = path == "-" ? "standard input" : path;
    // wakeFd is not reset here, so a wake descriptor set before opening also covers the wait for
    // the header.
    reader->frameIndex = 0;
    reader->readErrno = 0;
    reader->aheadAt = reader->aheadEnd = 0;
    std::vector<NamedFd>::iterator named = gNamedFds.begin();
    // The name must be spelled exactly as the path given to y4mOpen; no links or relative parts
    // are resolved.
    while (named != gNamedFds.end() && named->name != path)
        ++named;
    if (path == "-") {
        reader->fd = 0;
        reader->ownsFd = false;
    } else if (named != gNamedFds.end()) {
        reader->fd = named->fd;
        reader->ownsFd = true;
        // Each registration serves one opening; a later one of the same name goes to the file
        // system.
        gNamedFds.erase(named);
    } else {
        reader->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        reader->ownsFd = true;
        if (reader->fd < 0) {
            *error = path + ": cannot open: " + strerror(errno);
            return false;
        }
    }
    struct stat st;
    // A failed fstat does not end the opening; the clip is then treated as a stream.
    const bool known = fstat(reader->fd, &st) == 0;
    reader->regular = known && S_ISREG(st.st_mode);
    if (known && S_ISFIFO(st.st_mode))
        y4mWidenPipe(reader->fd);
    // Opening a folder for reading succeeds, so it is caught here, where the message can say what
    // it is.
    if (known && S_ISDIR(st.st_mode)) {
        *error = reader->name + ": is a folder, not a clip";
        y4mClose(reader);
        return false;
    }
    std::string line;
    bool cut;
    // A read failure is named first, because it also leaves the line empty or cut.
    if (!readLine(reader, &line, &cut) || cut || reader->readErrno) {
        *error = reader->name + ": " +
                 (reader->readErrno ? std::string("read failed: ") + strerror(reader->readErrno)
                  : line.empty()    ? (reader->regular ? "empty file" : "empty: no clip header")
                                    : "header line is cut or too long");
        y4mClose(reader);
        return false;
    }
    std::string why;
    if (!y4mParseHeader(line, &reader->info, &why)) {
        *error = path + ": " + why;
        // Finds the word in the parser's message: damaged headers get no command, while
        // well-formed ones of an unsupported kind do.
        if (why.find("needs") != std::string::npos)
            *error += "; " + y4mConvertHint(line, path);
        y4mClose(reader);
        return false;
    }
    return true;
}

// Returns 1 with a frame, 0 when the clip ends between two frames, and -1 with a message. The
// reader must have been opened successfully, since the frame's size comes from its header.
int y4mReadFrame(Y4mReader* reader, std::vector<uint8_t>* frame, std::string* error)
{
    // Messages only: nothing is allocated for a frame that reads well.
    auto where = [reader] {
        return reader->name + ": frame " + std::to_string(reader->frameIndex);
    };
    auto readFailed = [&] {
        *error = where() + ": read failed: " + strerror(reader->readErrno);
        return -1;
    };
    std::string line;
    bool cut;
    // False means that no byte of a new line came, which is the regular end of the clip unless
    // readErrno is set.
    if (!readLine(reader, &line, &cut))
        return reader->readErrno ? readFailed() : 0;
    if (reader->readErrno)
        return readFailed();
    if (cut || line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
        *error = where() + ": expected a FRAME line";
        return -1;
    }
    std::string why;
    if (!frameLineFits(line, reader->info.order, &why)) {
        *error = where() + ": " + why;
        return -1;
    }
    // A vector passed again for the next frame already has this size, so its memory is reused.
    frame->resize(y4mFrameBytes(&reader->info));
    const size_t got = readBlock(reader, frame->data(), frame->size());
    if (reader->readErrno)
        return readFailed();
    // A 720x576 frame needs 720 * 576 * 2 = 829440 bytes; fewer without a read error mean that the
    // clip stopped inside the picture.
    if (got != frame->size()) {
        *error = where() + ": cut short (" + std::to_string(got) + " of " +
                 std::to_string(frame->size()) + " bytes)";
        return -1;
    }
    // Counted after success, so messages give the number of the frame being read, starting at 0.
    ++reader->frameIndex;
    return 1;
}

void y4mClose(Y4mReader* reader)
{
    // Standard input is left open for the process. Setting fd to -1 afterwards makes a second call
    // do nothing.
    if (reader->fd >= 0 && reader->ownsFd)
        close(reader->fd);
    reader->fd = -1;
}

std::string y4mHeaderLine(const Y4mInfo* info)
{
    // With the largest values the parser accepts, this part has 77 characters. The X fields can be
    // much longer and are therefore appended outside the array.
    char fields[128];
    snprintf(fields, sizeof fields, "YUV4MPEG2 W%d H%d F%d:%d I%c A%d:%d C422", info->width,
             info->height, info->rateNum, info->rateDen,
             info->order == FIELD_ORDER_TOP_FIRST ? 't' : 'b', info->aspectNum, info->aspectDen);
    return fields + (info->tags.empty() ? "" : " " + info->tags);
}

bool y4mWriteHeader(FILE* file, const Y4mInfo* info)
{
    return fprintf(file, "%s\n", y4mHeaderLine(info).c_str()) > 0;
}

bool y4mWriteFrame(FILE* file, const Y4mInfo* info, const uint8_t* frame)
{
    // Success means that the stream took the bytes. Some may still be buffered, so a full disk can
    // show up only at a later flush or close.
    return fputs("FRAME\n", file) >= 0 &&
           fwrite(frame, 1, y4mFrameBytes(info), file) == y4mFrameBytes(info);
}

// Sends the FRAME line and the picture in one writev without copying the frame. It bypasses stdio,
// so anything buffered in a FILE on the same descriptor must be flushed first.
bool y4mWriteFrameFd(int fd, const Y4mInfo* info, const uint8_t* frame)
{
    static const char kLine[] = "FRAME\n";
    struct iovec parts[2] = {{(void*)kLine, sizeof kLine - 1}, {(void*)frame, y4mFrameBytes(info)}};
    struct iovec* next = parts;
    int count = 2;
    while (count > 0) {
        const ssize_t n = writev(fd, next, count);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            // No progress without an error would repeat forever, so it ends as a failure with a
            // code set.
            if (n == 0)
                errno = EIO;
            return false;
        }
        size_t done = (size_t)n;
        // Steps over the parts written in full, then trims the one written in part. After 1006
        // bytes the six of the line are done and the frame continues at byte 1000; after 4 bytes
        // "E\n" is still to be sent.
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = (uint8_t*)next->iov_base + done;
            next->iov_len -= done;
        }
    }
    return true;
}

// Keeps a message on one line and control codes off the terminal: an escape byte becomes \x1b.
// Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable.
std::string printableText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const unsigned char u = (unsigned char)c;
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7f) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Reads the header line afresh, because the parser may have refused it before it set the field
// order.
std::string y4mConvertHint(const std::string& line, const std::string& name)
{
    // What the header says, as far as it can be read.
    char interlace = '?';
    int32_t rateNum = 25, rateDen = 1;
    for (size_t pos = 0; pos < line.size();) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        const std::string token = line.substr(pos, end - pos);
        pos = end + 1;
        // If the ratio cannot be used, both numbers return to 25 and 1, as parseRatio may have
        // changed one of them.
        if (token.size() == 2 && token[0] == 'I')
            interlace = token[1];
        else if (token[0] == 'F' &&
                 (!parseRatio(token.substr(1), &rateNum, &rateDen) || rateNum <= 0 || rateDen <= 0))
            rateNum = 25, rateDen = 1;
    }
    // Cuts an odd size down to the even one the parser requires: a width of 721 becomes 720.
    const std::string even = "scale=trunc(iw/2)*2:trunc(ih/2)*2";
    std::string filters, note;
    if (interlace == 't' || interlace == 'b') {
        filters = even + ":interl=1,format=yuv422p";  // chroma field by field, order kept
    } else if (interlace == 'p' && (int64_t)rateNum > 30 * (int64_t)rateDen) {
        // Pairs of progressive frames become the two fields of one frame.
        filters = even + ",format=yuv422p,interlace=scan=tff";
        note = " (two frames become the two fields of one: the frame rate halves)";
    } else if (interlace == 'p') {
        filters = even + ",format=yuv422p,setfield=tff";
        note = " (both fields of a frame show one instant)";
    } else {  // no usable field order: the source's own order has to be named
        filters = even + ":interl=1,format=yuv422p,setfield=tff";
        note = " (setfield=bff if the source is bottom field first)";
    }
    const bool stream = name == "-";
    return "convert it with: ffmpeg -i " + (stream ? std::string("INPUT") : name) + " -vf '" +
           filters + "' -pix_fmt yuv422p -f yuv4mpegpipe " +
           (stream ? std::string("out.y4m") : name + ".422.y4m") + note;
}

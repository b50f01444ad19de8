/*
 * Parses an MPEG-2 or H.264 video stream packet by packet into a GopStructure, then uses that
 * record to plan which packets can be copied and which frames have to be encoded again. The calls
 * build on one another: gopInit clears the record and reads H.264 extradata, gopReadPacket takes
 * the packets in decode order, and gopFinish works out display order and GOP membership. gopPlan,
 * gopReferences and gopSettings rely on what gopFinish filled in. gopSettings condenses the stream
 * headers and the picture list into a GopSettings, which gopEncoderSetup turns into encoder fields
 * and options so that new frames match the copied ones.
 */
#include "fxhost/media/gop.h"

#include <string.h>

#include <algorithm>
#include <map>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/timecode.h>
}

namespace {

// A bit reader over outside input: reading past the end gives zeros and sets
// `over`, which the caller checks once at the end of a header.
struct Bits {
    // Borrowed, not owned: the buffer, often a vector from rbspOf, has to outlive the reader.
    const uint8_t* data = nullptr;
    // Both count bits, not bytes. `at` can run beyond `bits`, which is how reads past the end keep
    // their count.
    int64_t bits = 0, at = 0;
    bool over = false;
};

// The size is widened before the multiplication, so a large packet's bit count does not overflow
// an int.
Bits bitsOver(const uint8_t* data, int size)
{
    Bits b;
    b.data = data;
    b.bits = (int64_t)size * 8;
    return b;
}

// Takes n bits, most significant first, with n from 0 to 32. Reading 4 bits of the byte 0xB3
// (10110011) gives 1011, which is 11.
uint32_t bitsRead(Bits* b, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        int bit = 0;
        if (b->at < b->bits)
            bit = (b->data[b->at >> 3] >> (7 - (b->at & 7))) & 1;
        else
            b->over = true;
        // The position moves on even past the end, so a caller's later reads stay past the end too
        // and `over` stays set.
        ++b->at;
        v = v << 1 | bit;
    }
    return v;
}

// Landing exactly on the end is not an overrun: skipping the last 8 of 8 bits leaves `over` unset,
// and the next read sets it.
void bitsSkip(Bits* b, int64_t n)
{
    b->at += n;
    if (b->at > b->bits)
        b->over = true;
}

// Exp-Golomb, ue(v): more than 31 leading zeros is broken input.
uint32_t bitsUe(Bits* b)
{
    // The loop counts zeros and also consumes the 1 bit that ends them, then as many bits again
    // follow as the suffix. For 00101, zeros is 2 and the suffix is 01, so the result is 3 + 1 =
    // 4.
    int zeros = 0;
    while (bitsRead(b, 1) == 0) {
        // Past the end bitsRead returns zeros, which would look like more prefix, so `over` ends
        // the loop as well. With 31 zeros at most, the largest result is 2^32 - 2 and fits the
        // return type.
        if (++zeros > 31 || b->over) {
            b->over = true;
            return 0;
        }
    }
    if (zeros == 0)
        return 0;
    return (uint32_t)((1ull << zeros) - 1 + bitsRead(b, zeros));
}

// Signed values are folded onto the unsigned code, odd for positive and even for negative: 0, 1,
// 2, 3, 4 become 0, 1, -1, 2, -2.
int32_t bitsSe(Bits* b)
{
    const uint32_t k = bitsUe(b);
    return k & 1 ? (int32_t)((k + 1) / 2) : -(int32_t)(k / 2);
}

// Whether RBSP data is left before the trailing stop bit.
bool bitsMoreRbsp(const Bits* b)
{
    // Walks back over the trailing zero bits to the last 1 bit, the stop bit. Data is left if the
    // reader stands before it; with no 1 bit at all `last` ends at -1 and the answer is false.
    int64_t last = b->bits - 1;
    while (last >= 0 && !((b->data[last >> 3] >> (7 - (last & 7))) & 1))
        --last;
    return b->at < last;
}

// A NAL unit's payload without its emulation-prevention bytes (at most `limit`
// bytes of it).
std::vector<uint8_t> rbspOf(const uint8_t* nal, int size, int limit)
{
    // The bytes 00 00 03 01 come out as 00 00 01. Bit fields have to be read from this copy,
    // because an inserted 3 would shift every field after it. `size` must not be negative, since
    // reserve takes an unsigned count.
    std::vector<uint8_t> out;
    out.reserve(std::min(size, limit));
    int zeros = 0;
    for (int i = 0; i < size && (int)out.size() < limit; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            // The count restarts after a dropped byte, so 00 00 03 00 00 03 loses both of its 3s
            // and a 3 straight after a dropped one is kept.
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        out.push_back(nal[i]);
    }
    return out;
}

const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Already in natural order, so it is copied without the zigzag table. It fills in for a header
// that sends no intra matrix, and gopSettings compares against it to tell whether a sent matrix
// really differs.
const uint8_t kMpeg2DefaultIntra[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// A quantiser matrix as the bitstream sends it (zigzag) into natural order.
void matrixRead(Bits* b, uint8_t* matrix)
{
    // The loop index is the order of arrival and the table gives the place to store: the third
    // value, k = 2, goes to index 8, the start of the second row.
    for (int k = 0; k < 64; ++k)
        matrix[kZigzag[k]] = (uint8_t)bitsRead(b, 8);
}

// gopReadPacket raises `packets` after a packet has parsed, so during parsing this number is the
// zero-based index of the packet at hand.
std::string packetName(const GopStructure* s)
{
    return s->name + ": packet " + std::to_string(s->packets);
}

// ---- MPEG-2 ----

bool mpeg2SequenceHeader(GopMpeg2Header* h, const uint8_t* body, int size)
{
    Bits b = bitsOver(body, size);
    h->width = (int)bitsRead(&b, 12);
    h->height = (int)bitsRead(&b, 12);
    h->aspectCode = (int)bitsRead(&b, 4);
    h->rateCode = (int)bitsRead(&b, 4);
    // These are the low 18 bits of the rate and, two reads on, the low 10 bits of the buffer size.
    // The single bits read between the fields are there to keep the position right.
    const uint32_t rate = bitsRead(&b, 18);
    bitsRead(&b, 1);
    const uint32_t vbv = bitsRead(&b, 10);
    bitsRead(&b, 1);
    h->customIntra = bitsRead(&b, 1);
    if (h->customIntra)
        matrixRead(&b, h->intraMatrix);
    else
        memcpy(h->intraMatrix, kMpeg2DefaultIntra, 64);
    // This flag comes after the optional intra matrix, so its position depends on whether those 64
    // bytes were read.
    h->customInter = bitsRead(&b, 1);
    if (h->customInter)
        matrixRead(&b, h->interMatrix);
    else
        memset(h->interMatrix, 16, 64);
    // One check covers all the reads above, and `seen` is set after it, so a truncated header does
    // not count as one.
    if (b.over)
        return false;
    // The extension's high bits come later; keep the low ones until then.
    h->bitRate = rate;
    h->vbvBufferSize = (int)vbv;
    h->seen = true;
    return true;
}

// One packet's start codes: its pictures, GOP header and the stream headers.
bool mpeg2Packet(GopStructure* s, GopPicture* pic, const uint8_t* data, int size,
                 std::string* error)
{
    // Walks all start codes in the packet. The stream-wide values in `h` come from the first
    // packet that has a sequence header; later packets still have their headers checked, but they
    // change only the picture's own record.
    GopMpeg2Header* h = &s->mpeg2;
    // Taken before the scan, because storing the sequence header sets h->seen. The extensions that
    // follow it in the same packet still have to see the header as new, or their values would be
    // dropped.
    const bool headerKnown = h->seen;
    bool inPicture = false, gotSequence = false;
    int pictures = 0;
    uint32_t rateLow = 0, vbvLow = 0;
    // Stops where the code byte after 00 00 01 would fall outside the packet.
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] || data[i + 1] || data[i + 2] != 1)
            continue;
        const int code = data[i + 3];
        const uint8_t* body = data + i + 4;
        const int bodyBytes = size - (i + 4);
        // Together with the loop's own step this lands on the first body byte: a start code at 0
        // makes i 3, then 4.
        i += 3;
        if (code >= 0x01 && code <= 0xAF)
            continue;  // a slice
        Bits b = bitsOver(body, bodyBytes);
        if (code == 0xB3) {
            // Parsed into a copy, so a header that is cut short leaves the stream's record as it
            // was. For a repeated header the copy is discarded once it has passed the check.
            GopMpeg2Header seq = *h;
            if (!mpeg2SequenceHeader(&seq, body, bodyBytes)) {
                *error = packetName(s) + ": its sequence header is cut short";
                return false;
            }
            pic->headers = true;
            // Kept aside because a sequence extension holds just the high bits and needs these low
            // ones from the same packet.
            rateLow = (uint32_t)seq.bitRate;
            vbvLow = (uint32_t)seq.vbvBufferSize;
            gotSequence = true;
            if (!headerKnown)
                *h = seq;
            // An extension after a sequence header belongs to the sequence, so a picture coding
            // extension is not accepted again until the next picture header.
            inPicture = false;
        } else if (code == 0xB8) {
            // The 25 bits are a drop-frame flag, 5 bits of hours, 6 of minutes, a marker bit, 6 of
            // seconds and 6 of pictures. The value 544964 splits into 1, 2, 3 and 4 and is written
            // 01:02:03:04.
            const uint32_t tc = bitsRead(&b, 25);
            pic->opensGop = true;
            pic->closedGop = bitsRead(&b, 1);
            pic->brokenLink = bitsRead(&b, 1);
            if (b.over) {
                *error = packetName(s) + ": its GOP header is cut short";
                return false;
            }
            // The first GOP header's timecode stands for the whole stream. A semicolon before the
            // picture number marks drop-frame counting.
            if (h->timecode.empty()) {
                char text[16];
                snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", (tc >> 19) & 31,
                         (tc >> 13) & 63, (tc >> 6) & 63, tc >> 24 ? ';' : ':', tc & 63);
                h->timecode = text;
            }
        } else if (code == 0x00) {
            const int temporal = (int)bitsRead(&b, 10);
            const int type = (int)bitsRead(&b, 3);
            const uint32_t vbvDelay = bitsRead(&b, 16);
            // The check comes before the type is used as an index into "IPB" below, where types 1,
            // 2 and 3 pick I, P and B.
            if (b.over || type < 1 || type > 3) {
                *error = packetName(s) + ": its picture header is " +
                         (b.over ? "cut short" : "of coding type " + std::to_string(type));
                return false;
            }
            if (pictures++ == 0) {
                pic->type = "IPB"[type - 1];
                pic->temporalReference = temporal;
                pic->reference = type != 3;
                // The picture list is still empty while the first packet is parsed, so that packet
                // alone decides whether the stream counts as variable rate: a delay of 0xFFFF says
                // that no buffer timing is given.
                if (s->pictures.empty())
                    h->vbr = vbvDelay == 0xFFFF;
            }
            inPicture = true;
        } else if (code == 0xB5 && bodyBytes >= 1) {
            const int id = (int)bitsRead(&b, 4);
            if (id == 1) {  // sequence extension
                const int profileLevel = (int)bitsRead(&b, 8);
                const bool progressive = bitsRead(&b, 1);
                const int chroma = (int)bitsRead(&b, 2);
                const int wExt = (int)bitsRead(&b, 2), hExt = (int)bitsRead(&b, 2);
                const uint32_t rateExt = bitsRead(&b, 12);
                bitsRead(&b, 1);
                const uint32_t vbvExt = bitsRead(&b, 8);
                const bool lowDelay = bitsRead(&b, 1);
                if (b.over) {
                    *error = packetName(s) + ": its sequence extension is cut short";
                    return false;
                }
                // Without a sequence header in this same packet rateLow and vbvLow would be zero
                // and the joined values wrong, so the extension is then left out.
                if (!headerKnown && gotSequence) {
                    h->profileLevel = profileLevel;
                    h->progressiveSequence = progressive;
                    h->chromaFormat = chroma;
                    // The extension carries bits 12 and 13 of each dimension: a low part of 1024
                    // with an extension of 1 makes 5120.
                    h->width |= wExt << 12;
                    h->height |= hExt << 12;
                    // The rate is in units of 400 bits per second, with 12 high bits above the 18
                    // low ones: a low part of 125000 and no high bits give 50,000,000.
                    h->bitRate = (int64_t)(rateExt << 18 | rateLow) * 400;
                    h->vbvBufferSize = (int)(vbvExt << 10 | vbvLow);
                    h->lowDelay = lowDelay;
                }
            } else if (id == 2 && !headerKnown) {  // sequence display extension
                h->videoFormat = (int)bitsRead(&b, 3);
                h->colourDescription = bitsRead(&b, 1);
                // The colour codes are in the bitstream only when this flag is set; otherwise the
                // header record's own values stay.
                if (h->colourDescription) {
                    h->primaries = (int)bitsRead(&b, 8);
                    h->transfer = (int)bitsRead(&b, 8);
                    h->matrix = (int)bitsRead(&b, 8);
                }
            } else if (id == 3 && !headerKnown) {  // quant matrix extension
                // Matrices sent here replace those of the sequence header. The intra one comes
                // first, and each has its own flag bit.
                if (bitsRead(&b, 1)) {
                    h->customIntra = true;
                    matrixRead(&b, h->intraMatrix);
                }
                if (bitsRead(&b, 1)) {
                    h->customInter = true;
                    matrixRead(&b, h->interMatrix);
                }
            } else if (id == 8 && inPicture) {  // picture coding extension
                // Steps over the four 4-bit motion vector range codes, which the record has no use
                // for.
                bitsRead(&b, 16);
                const int dc = (int)bitsRead(&b, 2);
                const int structure = (int)bitsRead(&b, 2);
                const bool tff = bitsRead(&b, 1);
                const bool frameDct = bitsRead(&b, 1);
                bitsRead(&b, 1);
                const int qScale = (int)bitsRead(&b, 1);
                const bool intraVlc = bitsRead(&b, 1);
                const bool alternate = bitsRead(&b, 1);
                bitsRead(&b, 2);
                const bool progressive = bitsRead(&b, 1);
                // Structure 1 is a top field, 2 a bottom field and 3 a whole frame; 0 is reserved,
                // so it is refused before the value is used.
                if (b.over || structure == 0) {
                    *error = packetName(s) + ": its picture coding extension is " +
                             (b.over ? "cut short" : "of no picture structure");
                    return false;
                }
                // The first picture header in the packet describes the frame; a later one can only
                // add its second field.
                if (pictures == 1) {
                    pic->pictureStructure = structure;
                    // `fields` is 0 for a frame picture, 1 for a single field and 2 once both are
                    // in. gopReadPacket looks for 1 to join a field with its partner from the next
                    // packet.
                    pic->fields = structure == 3 ? 0 : 1;
                    // A field picture carries no field order of its own here, so the first field's
                    // parity gives it: a top field arriving first means top field first.
                    pic->topFieldFirst = structure == 3 ? tff : structure == 1;
                    pic->progressiveFrame = progressive;
                    // The stream's coding tools are taken from its first picture alone; later
                    // pictures may differ without changing these.
                    if (s->pictures.empty()) {
                        h->intraDcPrecision = 8 + dc;
                        h->topFieldFirst = pic->topFieldFirst;
                        h->frameDct = frameDct;
                        h->alternateScan = alternate;
                        h->qScaleType = qScale;
                        h->intraVlc = intraVlc;
                    }
                } else if (structure != 3) {
                    pic->fields = 2;
                }
                // Each picture header is matched with one coding extension; another one before the
                // next picture header is ignored.
                inPicture = false;
            }
        }
    }
    if (pictures == 0) {
        *error = packetName(s) + ": no picture header in it";
        return false;
    }
    // Reading has to begin at a packet with a sequence header, or have passed one earlier, since
    // the picture means nothing without its size and rate.
    if (!h->seen) {
        *error = packetName(s) + ": a picture before any sequence header";
        return false;
    }
    return true;
}

// ---- H.264 ----

// Skips a scaling list of `count` entries.
void scalingListSkip(Bits* b, int count)
{
    // The entries are coded as differences, so the values have to be followed even when they are
    // thrown away. Once `next` becomes 0 the rest of the list has no bits in the stream: a first
    // difference of -8 from the starting 8 ends the reading at once.
    int last = 8, next = 8;
    for (int j = 0; j < count && !b->over; ++j) {
        if (next != 0)
            next = (last + bitsSe(b) + 256) % 256;
        last = next == 0 ? last : next;
    }
}

// `first` says whether to keep the rate, buffer size and constant-rate flag, taken from the first
// schedule listed. The delay lengths at the end are stored on every call, because h264Sei needs
// them to step over fields.
void hrdRead(Bits* b, GopH264Sps* sps, bool first)
{
    const uint32_t count = bitsUe(b) + 1;
    const int rateScale = (int)bitsRead(b, 4), sizeScale = (int)bitsRead(b, 4);
    for (uint32_t i = 0; i < count && i < 32 && !b->over; ++i) {
        // The coded value is one less than the real one and is scaled by a power of two: 781249
        // with a scale of 0 gives 781250 * 64 = 50,000,000 bits per second. The buffer size below
        // works alike from 16 bits.
        const int64_t rate = ((int64_t)bitsUe(b) + 1) << (6 + rateScale);
        const int64_t cpb = ((int64_t)bitsUe(b) + 1) << (4 + sizeScale);
        const bool cbr = bitsRead(b, 1);
        if (i == 0 && first) {
            sps->hrdBitRate = rate;
            sps->hrdCpbSize = cpb;
            sps->cbr = cbr;
        }
    }
    bitsRead(b, 5);
    // Widths in bits, not delays, each sent as one less than it is. The 5-bit fields read before
    // and after the two are passed over.
    sps->cpbDelayBits = (int)bitsRead(b, 5) + 1;
    sps->dpbDelayBits = (int)bitsRead(b, 5) + 1;
    bitsRead(b, 5);
}

// Builds the set in a local and stores it under its id after the final check, so one that fails
// leaves an earlier set in place and a later one with the same id replaces it. The first byte is
// the NAL header and is not part of the payload.
bool h264Sps(GopStructure* s, const uint8_t* nal, int size)
{
    const std::vector<uint8_t> r = rbspOf(nal + 1, size - 1, 4096);
    Bits b = bitsOver(r.data(), (int)r.size());
    GopH264Sps sps;
    sps.profile = (int)bitsRead(&b, 8);
    sps.constraints = (int)bitsRead(&b, 8);
    sps.level = (int)bitsRead(&b, 8);
    const uint32_t id = bitsUe(&b);
    // The id indexes s->sps, so it has to be checked before anything is stored.
    if (id >= 32)
        return false;
    const int p = sps.profile;
    // These profiles carry chroma format, bit depth and scaling lists at this point. For other
    // profiles the bits are absent, and reading them would shift every later field.
    if (p == 100 || p == 110 || p == 122 || p == 244 || p == 44 || p == 83 || p == 86 || p == 118 ||
        p == 128 || p == 138 || p == 139 || p == 134 || p == 135) {
        sps.chromaFormat = (int)bitsUe(&b);
        if (sps.chromaFormat == 3)
            sps.separatePlanes = bitsRead(&b, 1);
        // The luma depth stands for the whole picture; the chroma depth and the bypass flag that
        // follow are read just to pass them.
        sps.bitDepth = (int)bitsUe(&b) + 8;
        bitsUe(&b);
        bitsRead(&b, 1);
        // There are 12 lists for 4:4:4 and 8 otherwise, each behind its own flag; the first six
        // have 16 entries and the rest 64.
        if (bitsRead(&b, 1))
            for (int i = 0; i < (sps.chromaFormat == 3 ? 12 : 8); ++i)
                if (bitsRead(&b, 1))
                    scalingListSkip(&b, i < 6 ? 16 : 64);
    }
    // This and log2MaxPocLsb are bit widths that h264Slice needs to read frame_num and the picture
    // order count in slice headers.
    sps.log2MaxFrameNum = (int)bitsUe(&b) + 4;
    sps.pocType = (int)bitsUe(&b);
    if (sps.pocType == 0) {
        sps.log2MaxPocLsb = (int)bitsUe(&b) + 4;
    } else if (sps.pocType == 1) {
        bitsRead(&b, 1);
        bitsSe(&b);
        bitsSe(&b);
        // The picture order count's offsets are skipped. The loop is capped and also stops on
        // overrun, so a damaged count cannot keep it running.
        const uint32_t cycle = bitsUe(&b);
        for (uint32_t i = 0; i < cycle && i < 256 && !b.over; ++i)
            bitsSe(&b);
    }
    sps.maxRefFrames = (int)bitsUe(&b);
    bitsRead(&b, 1);
    sps.widthMbs = (int)bitsUe(&b) + 1;
    // Counts macroblock rows of a frame, or of a field when the stream is not frame-only, in which
    // case the frame is twice as high. gopSettings does the doubling.
    sps.heightMapUnits = (int)bitsUe(&b) + 1;
    sps.frameMbsOnly = bitsRead(&b, 1);
    if (!sps.frameMbsOnly)
        sps.mbaff = bitsRead(&b, 1);
    bitsRead(&b, 1);
    // Cropping is kept in the units the stream uses; gopSettings converts it to pixels, since the
    // unit depends on chroma format and interlacing.
    if (bitsRead(&b, 1)) {
        sps.cropLeft = (int)bitsUe(&b);
        sps.cropRight = (int)bitsUe(&b);
        sps.cropTop = (int)bitsUe(&b);
        sps.cropBottom = (int)bitsUe(&b);
    }
    // Each optional part of the VUI stands behind its own flag, so the parts without a use here
    // still have to be read in order to reach the HRD and pic_struct fields.
    if (bitsRead(&b, 1)) {  // VUI
        if (bitsRead(&b, 1)) {
            const int idc = (int)bitsRead(&b, 8);
            static const int kSar[17][2] = {{0, 1},   {1, 1},   {12, 11}, {10, 11},  {16, 11},
                                            {40, 33}, {24, 11}, {20, 11}, {32, 11},  {80, 33},
                                            {18, 11}, {15, 11}, {64, 33}, {160, 99}, {4, 3},
                                            {3, 2},   {2, 1}};
            // 255 means the ratio follows as two 16-bit numbers, 0 to 16 pick a table row, and
            // other codes leave the ratio as it was: code 14 gives 4:3.
            if (idc == 255) {
                sps.sarNum = (int)bitsRead(&b, 16);
                sps.sarDen = (int)bitsRead(&b, 16);
            } else if (idc < 17) {
                sps.sarNum = kSar[idc][0];
                sps.sarDen = kSar[idc][1];
            }
        }
        if (bitsRead(&b, 1))
            bitsRead(&b, 1);
        if (bitsRead(&b, 1)) {
            sps.videoFormat = (int)bitsRead(&b, 3);
            sps.fullRange = bitsRead(&b, 1);
            sps.colourDescription = bitsRead(&b, 1);
            if (sps.colourDescription) {
                sps.primaries = (int)bitsRead(&b, 8);
                sps.transfer = (int)bitsRead(&b, 8);
                sps.matrix = (int)bitsRead(&b, 8);
            }
        }
        if (bitsRead(&b, 1)) {
            bitsUe(&b);
            bitsUe(&b);
        }
        if (bitsRead(&b, 1)) {
            sps.unitsInTick = bitsRead(&b, 32);
            sps.timeScale = bitsRead(&b, 32);
            sps.fixedRate = bitsRead(&b, 1);
        }
        sps.nalHrd = bitsRead(&b, 1);
        if (sps.nalHrd)
            hrdRead(&b, &sps, true);
        sps.vclHrd = bitsRead(&b, 1);
        // The VCL parameters supply the rate and buffer only when there are no NAL ones.
        if (sps.vclHrd)
            hrdRead(&b, &sps, !sps.nalHrd);
        if (sps.nalHrd || sps.vclHrd)
            bitsRead(&b, 1);
        // Tells h264Sei whether picture timing messages contain a pic_struct field at all.
        sps.picStruct = bitsRead(&b, 1);
        if (bitsRead(&b, 1)) {
            bitsRead(&b, 1);
            for (int i = 0; i < 4; ++i)
                bitsUe(&b);
            sps.maxReorder = (int)bitsUe(&b);
            sps.maxDecBuffering = (int)bitsUe(&b);
        }
    }
    // The bit widths are held to 16 because they go to bitsRead as lengths, and the chroma format
    // to 3 because it picks a format. A width above 1024 macroblocks, 16384 pixels, is refused.
    if (b.over || sps.widthMbs > 1024 || sps.heightMapUnits > 1024 || sps.log2MaxFrameNum > 16 ||
        sps.log2MaxPocLsb > 16 || sps.chromaFormat > 3)
        return false;
    sps.seen = true;
    s->sps[id] = sps;
    return true;
}

// Stored only when it parses. The SPS it names need not have arrived yet: h264Slice checks for it
// when the PPS is used.
bool h264Pps(GopStructure* s, const uint8_t* nal, int size)
{
    const std::vector<uint8_t> r = rbspOf(nal + 1, size - 1, 4096);
    Bits b = bitsOver(r.data(), (int)r.size());
    GopH264Pps pps;
    const uint32_t id = bitsUe(&b);
    pps.sps = (int)bitsUe(&b);
    if (id >= 256 || pps.sps >= 32)
        return false;
    pps.cabac = bitsRead(&b, 1);
    pps.bottomPocPresent = bitsRead(&b, 1);
    if (bitsUe(&b) != 0)
        return false;  // slice groups: no broadcast profile has them
    // The two default reference counts, and below them the three quantiser offsets and three
    // flags, are read to reach the end of the fixed part.
    bitsUe(&b);
    bitsUe(&b);
    pps.weightedPred = bitsRead(&b, 1);
    pps.weightedBipred = (int)bitsRead(&b, 2);
    bitsSe(&b);
    bitsSe(&b);
    bitsSe(&b);
    bitsRead(&b, 3);
    // Checked before the optional tail, so the bit position that bitsMoreRbsp compares is a real
    // one.
    if (b.over)
        return false;
    // The 8x8 transform flag was added to the syntax later and is there only if data remains
    // before the stop bit; otherwise the field keeps its initial value.
    if (bitsMoreRbsp(&b))
        pps.transform8x8 = bitsRead(&b, 1);
    pps.seen = true;
    s->pps[id] = pps;
    return true;
}

// The AU's SEI messages: a recovery point, and a picture timing's pic_struct.
void h264Sei(const GopStructure* s, GopPicture* pic, int* picStruct, const uint8_t* nal, int size)
{
    // A malformed message ends the reading quietly and is no error for the packet; what earlier
    // messages set stays.
    const std::vector<uint8_t> r = rbspOf(nal + 1, size - 1, 1 << 16);
    size_t at = 0;
    // A message needs at least a type byte and a size byte, and 0x80 at a message boundary is the
    // trailing stop bit.
    while (at + 2 <= r.size() && r[at] != 0x80) {
        int type = 0, bytes = 0;
        // Type and size are both coded as a run of 0xFF bytes plus a last byte, so FF 05 means
        // 260.
        while (at < r.size() && r[at] == 0xFF)
            type += 255, ++at;
        if (at >= r.size())
            return;
        type += r[at++];
        while (at < r.size() && r[at] == 0xFF)
            bytes += 255, ++at;
        if (at >= r.size())
            return;
        bytes += r[at++];
        if (at + bytes > r.size())
            return;
        // The reader ends with this message, so a short payload sets `over` instead of running
        // into the next message.
        Bits b = bitsOver(r.data() + at, bytes);
        if (type == 6) {
            const int frames = (int)bitsUe(&b);
            bitsRead(&b, 1);
            const bool broken = bitsRead(&b, 1);
            // The values are stored together, and only when the message held both.
            if (!b.over) {
                pic->recoveryFrames = frames;
                pic->brokenLink = broken;
            }
        } else if (type == 1) {
            // The active SPS: the only one, or the first seen (the AU's slices
            // name it, but come after).
            const GopH264Sps* sps = nullptr;
            for (const GopH264Sps& one : s->sps)
                if (one.seen && !sps)
                    sps = &one;
            if (sps && sps->picStruct) {
                // The two delays come before pic_struct only in a stream with HRD parameters, and
                // their widths come from the SPS.
                if (sps->nalHrd || sps->vclHrd)
                    bitsSkip(&b, sps->cpbDelayBits + sps->dpbDelayBits);
                const int value = (int)bitsRead(&b, 4);
                if (!b.over)
                    *picStruct = value;
            }
        }
        // Moves by the stated size and not by what was read, so unknown types and unread fields
        // are passed correctly.
        at += bytes;
    }
}

// The leading fields of a slice header, as far as the GOP record needs them. `sps` points into the
// GopStructure's own array and is not owned.
struct SliceHeader {
    int firstMb = 0, type = 0, frameNum = 0;
    bool field = false, bottom = false;
    int pocLsb = 0, deltaBottom = 0;
    const GopH264Sps* sps = nullptr;
};

// Fails when the PPS named, or the SPS that PPS names, has not been seen, because the widths of
// the later fields are then unknown.
bool h264Slice(const GopStructure* s, const uint8_t* nal, int size, bool idr, SliceHeader* out)
{
    // 64 payload bytes are enough: even with every variable-length code at its longest of 63 bits,
    // the fields below take 351 bits, or 44 bytes. It spares unescaping the whole slice.
    const std::vector<uint8_t> r = rbspOf(nal + 1, size - 1, 64);
    Bits b = bitsOver(r.data(), (int)r.size());
    out->firstMb = (int)bitsUe(&b);
    out->type = (int)bitsUe(&b);
    const uint32_t ppsId = bitsUe(&b);
    // Slice types run from 0 to 9, where 5 to 9 repeat the kinds of 0 to 4. The PPS id is checked
    // before it is used as an index.
    if (b.over || out->type > 9 || ppsId >= 256 || !s->pps[ppsId].seen)
        return false;
    const GopH264Pps* pps = &s->pps[ppsId];
    const GopH264Sps* sps = &s->sps[pps->sps];
    if (!sps->seen)
        return false;
    out->sps = sps;
    if (sps->separatePlanes)
        bitsRead(&b, 2);  // colour_plane_id
    out->frameNum = (int)bitsRead(&b, sps->log2MaxFrameNum);
    if (!sps->frameMbsOnly) {
        out->field = bitsRead(&b, 1);
        if (out->field)
            out->bottom = bitsRead(&b, 1);
    }
    // An IDR slice has an extra id at this point that has to be passed to reach the picture order
    // count.
    if (idr)
        bitsUe(&b);
    if (sps->pocType == 0) {
        out->pocLsb = (int)bitsRead(&b, sps->log2MaxPocLsb);
        // The bottom field's offset is sent for frame pictures only; a field picture has its own
        // count.
        if (pps->bottomPocPresent && !out->field)
            out->deltaBottom = bitsSe(&b);
    }
    return !b.over;
}

// Calls `unit` for each NAL unit of a packet (Annex B or length-prefixed).
template <typename Unit> bool nalUnits(int lengthSize, const uint8_t* data, int size, Unit unit)
{
    // A lengthSize of 0 selects Annex B start codes. The result is false both for bad framing and
    // when `unit` refuses a NAL unit, so a caller that must tell them apart records its own
    // reason, as h264Packet does.
    if (lengthSize) {
        for (int at = 0; at < size;) {
            if (size - at < lengthSize)
                return false;
            uint32_t n = 0;
            for (int i = 0; i < lengthSize; ++i)
                n = n << 8 | data[at + i];
            at += lengthSize;
            // Refuses an empty unit as well as one that runs past the packet, so `unit` can read
            // the header byte without a check.
            if (n == 0 || n > (uint32_t)(size - at))
                return false;
            if (!unit(data + at, (int)n))
                return false;
            at += (int)n;
        }
        return true;
    }
    // Start of the unit being collected, or -1 before the first start code; bytes ahead of that
    // are ignored.
    int start = -1;
    for (int i = 0; i + 2 < size; ++i) {
        if (data[i] || data[i + 1] || data[i + 2] != 1)
            continue;
        if (start >= 0) {
            // Zeros before a start code are its longer form or padding, not payload, as a NAL unit
            // does not end in a zero byte.
            int end = i;
            while (end > start && data[end - 1] == 0)
                --end;
            if (end > start && !unit(data + start, end - start))
                return false;
        }
        start = i + 3;
        // With the loop's step this continues at the unit's first byte.
        i += 2;
    }
    if (start < 0)
        return false;
    // No start code closes the last unit, so it runs to the end of the packet, less any zero
    // padding.
    int end = size;
    while (end > start && data[end - 1] == 0)
        --end;
    return end <= start || unit(data + start, end - start);
}

// Reads one access unit. Parameter sets are stored as they are met, so slices later in the same
// packet can use them, and the picture's fields are settled after all its NAL units are through.
bool h264Packet(GopStructure* s, GopPicture* pic, const uint8_t* data, int size, std::string* error)
{
    std::string why;
    bool sawSlice = false, anyB = false, anyP = false, anyRef = false;
    // -1 means that no picture timing message gave a pic_struct.
    int picStruct = -1, firstFields = 0;
    SliceHeader first;
    const bool ok = nalUnits(s->lengthSize, data, size, [&](const uint8_t* nal, int n) {
        if (nal[0] & 0x80) {
            why = "a NAL unit's forbidden bit is set";
            return false;
        }
        // The low 5 bits are the type and the 2 above them the reference importance: 0x67 is type
        // 7, an SPS, with importance 3.
        const int type = nal[0] & 31, refIdc = nal[0] >> 5 & 3;
        if (type == 7 && !h264Sps(s, nal, n)) {
            why = "its SPS does not parse";
            return false;
        }
        if (type == 8 && !h264Pps(s, nal, n)) {
            why = "its PPS does not parse";
            return false;
        }
        pic->headers |= type == 7;
        if (type == 6)
            h264Sei(s, pic, &picStruct, nal, n);
        if (type == 1 || type == 5) {
            SliceHeader slice;
            if (n < 2 || !h264Slice(s, nal, n, type == 5, &slice)) {
                why = "a slice header does not parse (or names no known PPS)";
                return false;
            }
            // A slice at macroblock 0 begins a new coded picture, so two such field slices mean
            // both fields are in this packet. The first slice counts even if it does not start at
            // 0.
            if (!sawSlice || slice.firstMb == 0) {
                if (!sawSlice)
                    first = slice;
                if (slice.field)
                    ++firstFields;
            }
            sawSlice = true;
            const int t = slice.type % 5;
            anyB |= t == 1;
            anyP |= t == 0 || t == 3;
            anyRef |= refIdc != 0;
            pic->idr |= type == 5;
        }
        return true;
    });
    // An empty reason means the callback refused nothing, so the framing itself was at fault.
    if (!ok && why.empty())
        why = s->lengthSize ? "a NAL unit's length runs past its end" : "no start code in it";
    if (!ok || !sawSlice) {
        *error = packetName(s) + ": " + (!ok ? why : "no slice in it");
        return false;
    }
    pic->type = anyB ? 'B' : anyP ? 'P' : 'I';
    pic->reference = anyRef;
    pic->frameNum = first.frameNum;
    pic->fields = first.field ? firstFields : 0;
    pic->mbaff = !first.field && first.sps->mbaff;
    // An explicit pic_struct wins: 3 and 5 start with the top field, 4 and 6 with the bottom.
    // Without one a field picture goes by its first field's parity, and a frame by whether its
    // bottom field's count is not below the top's.
    if (picStruct == 3 || picStruct == 5)
        pic->topFieldFirst = true;
    else if (picStruct == 4 || picStruct == 6)
        pic->topFieldFirst = false;
    else if (first.field)
        pic->topFieldFirst = !first.bottom;
    else
        pic->topFieldFirst = first.deltaBottom >= 0;
    pic->progressiveFrame = first.sps->frameMbsOnly;
    pic->closedGop = pic->idr;
    pic->opensGop = pic->idr || (pic->type == 'I' && pic->recoveryFrames >= 0);
    // An IDR is right from its own frame on, whatever a recovery message said.
    if (pic->idr)
        pic->recoveryFrames = 0;
    return true;
}

}  // namespace

bool gopInit(GopStructure* s, const AVCodecParameters* par, const std::string& name,
             std::string* error)
{
    *s = GopStructure();
    // Begins the error messages about this stream.
    s->name = name;
    if (par->codec_id == AV_CODEC_ID_MPEG2VIDEO) {
        // MPEG-2 takes nothing from the extradata; its headers are read from the packets.
        s->codec = GOP_CODEC_MPEG2;
        return true;
    }
    if (par->codec_id != AV_CODEC_ID_H264) {
        *error = name + ": " + avcodec_get_name(par->codec_id) + " is not MPEG-2 or H.264 video";
        return false;
    }
    s->codec = GOP_CODEC_H264;
    const uint8_t* x = par->extradata;
    const int n = par->extradata_size;
    // No extradata is no error: the parameter sets then have to come in the packets, ahead of the
    // first slice.
    if (n == 0)
        return true;
    // NAL units other than SPS and PPS are accepted and ignored.
    auto parameterSet = [&](const uint8_t* nal, int size) {
        const int type = nal[0] & 31;
        if (type == 7)
            return h264Sps(s, nal, size);
        if (type == 8)
            return h264Pps(s, nal, size);
        return true;
    };
    bool ok;
    // A first byte of 1 is the avcC version; Annex B data begins with zeros instead.
    if (x[0] == 1) {  // avcC
        ok = n >= 7;
        // The field holds the length size less one, so 3 means 4-byte lengths. Once set,
        // h264Packet reads each packet as length-prefixed.
        if (ok)
            s->lengthSize = (x[4] & 3) + 1;
        int at = 5;
        // First the SPS list, whose count is the low 5 bits of its byte, then the PPS list, whose
        // count is the whole byte.
        for (int list = 0; list < 2 && ok; ++list) {
            if (at >= n) {
                ok = false;
                break;
            }
            const int count = list == 0 ? x[at] & 31 : x[at];
            ++at;
            for (int i = 0; i < count && ok; ++i) {
                // -1 stands for a size field that is cut off, and fails the test below along with
                // a size of 0. That test confirms the set lies inside the extradata before parsing
                // it.
                const int size = at + 2 <= n ? x[at] << 8 | x[at + 1] : -1;
                ok = size > 0 && at + 2 + size <= n && parameterSet(x + at + 2, size);
                at += 2 + size;
            }
        }
    } else {
        ok = nalUnits(0, x, n, parameterSet);
    }
    if (!ok)
        *error = name + ": its H.264 extradata (SPS and PPS) does not parse";
    return ok;
}

// Takes packets in decode order and adds one picture per frame. A packet that fails adds no
// picture and does not raise the packet count.
bool gopReadPacket(GopStructure* s, const uint8_t* data, int size, int64_t pts, std::string* error)
{
    GopPicture pic;
    pic.pts = pts;
    pic.packet = s->packets;
    const bool ok = s->codec == GOP_CODEC_MPEG2 ? mpeg2Packet(s, &pic, data, size, error)
                                                : h264Packet(s, &pic, data, size, error);
    if (!ok)
        return false;
    // Raised after parsing, so that an error message names the packet that failed.
    ++s->packets;
    // The second field of a pair in a packet of its own (as a parser splits
    // field pictures): the same frame, the other parity.
    GopPicture* last = s->pictures.empty() ? nullptr : &s->pictures.back();
    // An IDR never joins the picture before it, even at an equal frame number.
    const bool sameFrame =
        last && (s->codec == GOP_CODEC_MPEG2 ? last->temporalReference == pic.temporalReference
                                             : last->frameNum == pic.frameNum && !pic.idr);
    // Both have to be lone fields. For a lone field topFieldFirst normally tells its parity, so
    // differing values mean a top and a bottom.
    if (sameFrame && last->fields == 1 && pic.fields == 1 && !pic.opensGop &&
        last->topFieldFirst != pic.topFieldFirst) {
        // The frame keeps the first field's timestamp, type and packet number. The raised packet
        // count lets gopPlan copy or leave both packets together.
        last->fields = 2;
        ++last->packets;
        last->reference |= pic.reference;
        return true;
    }
    s->pictures.push_back(pic);
    return true;
}

// Call after the last packet and before planning. It fills in display, gop, opener, refsBefore and
// leading, and fails on a missing or repeated timestamp, since display order would then be
// undefined.
bool gopFinish(GopStructure* s, std::string* error)
{
    std::vector<GopPicture>& p = s->pictures;
    const int n = (int)p.size();
    // Indices are sorted, not the pictures, whose positions have to stay in decode order.
    // Timestamps 0, 3, 1, 2 for I P B B give those same numbers as display places.
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) {
        if (p[i].pts == AV_NOPTS_VALUE) {
            *error = s->name + ": packet " + std::to_string(p[i].packet) + " has no timestamp";
            return false;
        }
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return p[a].pts < p[b].pts; });
    for (int k = 0; k < n; ++k) {
        if (k && p[order[k]].pts == p[order[k - 1]].pts) {
            *error = s->name + ": packets " + std::to_string(p[order[k - 1]].packet) + " and " +
                     std::to_string(p[order[k]].packet) + " have one timestamp";
            return false;
        }
        p[order[k]].display = k;
    }
    int gop = -1, opener = -1;
    for (int i = 0; i < n; ++i) {
        // The first picture opens GOP 0 even when it is no proper opening point, so every picture
        // has an opener; gopDecodesFrom checks opensGop for that case.
        if (p[i].opensGop || gop < 0) {
            ++gop;
            opener = i;
        }
        p[i].gop = gop;
        p[i].opener = opener;
        // Counts the reference pictures from the opener up to, but not including, this one: I P B
        // B with plain Bs gives 0, 1, 2, 2.
        p[i].refsBefore = i == opener ? 0 : p[i - 1].refsBefore + p[i - 1].reference;
        // Leading pictures are decoded after their opener but shown before it.
        p[i].leading = p[i].display < p[opener].display;
    }
    return true;
}

namespace {

// The first packet of each GOP, and one past the last.
std::vector<int> gopStarts(const GopStructure* s)
{
    // With the end mark, starts[g + 1] - starts[g] is GOP g's length, the last GOP included. An
    // empty stream gives a single 0.
    std::vector<int> starts;
    for (int i = 0; i < (int)s->pictures.size(); ++i)
        if (i == 0 || s->pictures[i].gop != s->pictures[i - 1].gop)
            starts.push_back(i);
    starts.push_back((int)s->pictures.size());
    return starts;
}

// The picture that opens picture i's GOP.
int gopOpener(const GopStructure* s, int i) { return s->pictures[i].opener; }

// Whether an H.264 picture comes out right when decoding starts at its GOP's
// opener: not a leading picture, and not before the recovery point's frame.
bool h264Covered(const GopStructure* s, int opener, int i)
{
    // With a recovery count of 2, a picture with at least two reference pictures from the opener
    // on before it is covered, while the opener itself, with none before it, is not.
    const GopPicture* o = &s->pictures[opener];
    const GopPicture* p = &s->pictures[i];
    if (p->leading)
        return false;
    // An IDR clears the references, so whatever follows it in display order needs nothing older.
    if (o->idr)
        return true;
    if (o->brokenLink)
        return false;
    // recovery_frame_cnt frames on in frame_num: each reference picture moves it on.
    return p->refsBefore >= o->recoveryFrames;
}

// Whether decoding from a GOP's first packet gives picture i right.
bool gopDecodesFrom(const GopStructure* s, int opener, int i)
{
    // In MPEG-2 only leading B pictures can need the GOP before; a closed GOP's do not, unless its
    // broken link flag is set.
    const GopPicture* o = &s->pictures[opener];
    if (s->codec == GOP_CODEC_MPEG2)
        return !s->pictures[i].leading || (o->closedGop && !o->brokenLink);
    // The stream's first picture may open GOP 0 without being an entry point, and then nothing is
    // taken to decode from it.
    return o->opensGop && h264Covered(s, opener, i);
}

}  // namespace

std::vector<int> gopReferences(const GopStructure* s, int picture, const GopPlanOptions* options)
{
    // Returns indices in decode order, not frame numbers. MPEG-2 lists the nearer anchor first,
    // H.264 the oldest picture first.
    const std::vector<GopPicture>& p = s->pictures;
    std::vector<int> refs;
    const GopPicture* pic = &p[picture];
    if (s->codec == GOP_CODEC_MPEG2) {
        // The two anchors before it in decode order: a P (or an I's second field)
        // takes the nearer, a B both; a closed GOP's leading B only its I.
        int anchors[2] = {-1, -1}, found = 0;
        // For I0 P1 B2 the walk back from B2 finds 1 and then 0, so its references are {1, 0}.
        for (int k = picture - 1; k >= 0 && found < 2; --k)
            if (p[k].reference)
                anchors[found++] = k;
        if (pic->type == 'I')
            return refs;
        if (anchors[0] >= 0)
            refs.push_back(anchors[0]);
        // The nearest anchor being the opener of a closed GOP means the second one found lies in
        // the GOP before, which this B does not use.
        const bool closedLead =
            pic->leading && anchors[0] >= 0 && p[anchors[0]].opensGop && p[anchors[0]].closedGop;
        if (pic->type == 'B' && anchors[1] >= 0 && !closedLead)
            refs.push_back(anchors[1]);
        return refs;
    }
    // H.264: any reference picture of its GOP before it; where its GOP's I does
    // not cover it, or may not restart a copy, those of the GOP before too. A
    // covered picture predicts from none of its GOP's leading pictures, but
    // those that are references hold their place in its reference lists.
    const int opener = gopOpener(s, picture);
    int from = opener;
    const bool restarts = p[opener].idr || options->resumeAtRecoveryPoint;
    // The picture before an opener belongs to the previous GOP, so its opener is where that GOP
    // begins. With openers at 0 and 12, a leading picture at 13 gets the references from 0 to 12.
    if (pic->gop > 0 && (!restarts || !h264Covered(s, opener, picture)))
        from = gopOpener(s, opener - 1);
    // Takes in every reference picture in the range and not just those the slices name, so the set
    // may be too large.
    for (int k = from; k < picture; ++k)
        if (p[k].reference)
            refs.push_back(k);
    return refs;
}

// `first` and `last` are frames in display order, both included. The encoded stretch is widened to
// [a, b], so that no copied picture depends on a re-encoded one, and the output is then laid out
// as copied packets around one encoded segment.
bool gopPlan(const GopStructure* s, int first, int last, const GopPlanOptions* options,
             std::vector<GopSegment>* segments, std::string* error)
{
    const std::vector<GopPicture>& p = s->pictures;
    const int n = (int)p.size();
    segments->clear();
    if (first < 0 || last < first || last >= n) {
        *error = s->name + ": frames " + std::to_string(first) + " to " + std::to_string(last) +
                 " are not inside its " + std::to_string(n);
        return false;
    }
    std::vector<std::string> reasons;
    // The start: the last point at or before `first` where every packet before
    // it in decode order shows before every one after (frames 0..k-1 are then
    // packets 0..k-1).
    int a = 0, shown = -1;
    for (int k = 0; k <= first; ++k) {
        if (shown == k - 1)
            a = k;
        shown = std::max(shown, p[k].display);
    }
    if (a < first)
        reasons.push_back("the span starts mid-GOP: frames " + std::to_string(a) + " to " +
                          std::to_string(first - 1) +
                          " are decoded after an anchor the span re-encodes");
    // The end: the first frame b >= last such that no picture shown after b
    // predicts from one shown at or before it. A picture at frame f whose
    // earliest reference shows at or before b makes b at least f; one sweep
    // over the frames after the span finds it, since b only grows.
    std::vector<int> byFrame(n), lowRef(n);  // by frame: the picture, its earliest reference
    for (int i = 0; i < n; ++i)
        byFrame[p[i].display] = i;
    // Picks the picture shown first of the two, with -1 standing for none.
    auto earlier = [&](int x, int y) {
        return x < 0 ? y : y < 0 ? x : p[y].display < p[x].display ? y : x;
    };
    if (s->codec == GOP_CODEC_MPEG2) {
        for (int i = 0; i < n; ++i) {
            lowRef[p[i].display] = -1;
            for (int r : gopReferences(s, i, options))
                lowRef[p[i].display] = earlier(lowRef[p[i].display], r);
        }
    } else {
        // gopReferences' H.264 sets are runs of a GOP or two: their earliest
        // picture from the running earliest of each GOP's references.
        std::vector<int> soFar(n, -1), ofGop;  // before each picture in its GOP; each GOP's
        for (int i = 0; i < n; ++i) {
            // One entry is added for each opener, and GOPs are numbered from 0 without gaps, so
            // ofGop can be indexed by GOP number.
            if (i == p[i].opener)
                ofGop.push_back(-1);
            else
                soFar[i] = earlier(soFar[i - 1], p[i - 1].reference ? i - 1 : -1);
            ofGop.back() = earlier(ofGop.back(), p[i].reference ? i : -1);
        }
        for (int i = 0; i < n; ++i) {
            const int opener = p[i].opener;
            const bool restarts = p[opener].idr || options->resumeAtRecoveryPoint;
            // The same condition as in gopReferences; the two have to change together, or the plan
            // would disagree with the references.
            const bool before = p[i].gop > 0 && (!restarts || !h264Covered(s, opener, i));
            lowRef[p[i].display] = earlier(soFar[i], before ? ofGop[p[i].gop - 1] : -1);
        }
    }
    int b = last;
    for (int f = last + 1; f < n; ++f) {
        const int r = lowRef[f];
        // Either no references or all of them shown after b, so this frame can be copied as things
        // stand.
        if (r < 0 || p[r].display > b)
            continue;
        // With b at 5, a frame 6 whose earliest reference shows at 3 moves b to 6; a frame 7 that
        // depends on frame 6 then moves it to 7.
        b = f;
        const GopPicture* pic = &p[byFrame[f]];
        const int opener = gopOpener(s, byFrame[f]);
        const std::string at = std::to_string(p[opener].display);
        std::string why;
        // The cases go from the narrowest down, and each relies on those above having failed: from
        // the third on, the reference lies in the GOP before.
        if (p[r].gop == pic->gop && p[r].leading && !pic->leading)
            why = "the GOP at frame " + at +
                  ": its leading reference pictures hold places in the reference lists of the "
                  "rest";
        else if (p[r].gop == pic->gop)
            why = "the span ends mid-GOP: the rest of the GOP at frame " + at +
                  " references the re-encoded frames";
        else if (pic->leading)
            why = "open GOP at frame " + at + ": its leading " +
                  (s->codec == GOP_CODEC_MPEG2 ? "B-frames" : "pictures") +
                  " reference the GOP before it";
        else if (!options->resumeAtRecoveryPoint && !p[opener].idr)
            why = "the GOP at frame " + at +
                  " opens with a recovery point, not an IDR: the copy restarts at an IDR";
        else
            why = "the GOP at frame " + at + " recovers only " +
                  std::to_string(p[opener].recoveryFrames) + " frames after its I";
        // Neighbouring frames of a GOP tend to give the same reason, so a repeat of the last one
        // is left out.
        if (reasons.empty() || reasons.back() != why)
            reasons.push_back(why);
    }
    if (b > last)
        reasons.push_back("re-encoded to frame " + std::to_string(b) + ", " +
                          std::to_string(b - last) + " past the span");
    // The output: the packets shown before a, the encoded frames, then the
    // packets shown after b in decode order (a GOP's leading pictures inside
    // [a, b] are left out of its copy). A picture may be two packets, a field each.
    auto firstPacket = [&](int i) { return p[i].packet; };
    auto lastPacket = [&](int i) { return p[i].packet + p[i].packets - 1; };
    // Frames 0 to a - 1 are also the first a pictures in decode order, so picture a - 1 ends the
    // copy.
    if (a > 0)
        segments->push_back(GopSegment{false, 0, lastPacket(a - 1), 0, 0, {}});
    // An encode segment's first and last are frame numbers, while a copy's are packet numbers. The
    // decode range starts inverted, n and -1, so the first frame in the loop sets both ends.
    GopSegment enc{true, a, b, n, -1, reasons};
    for (int f = a; f <= b; ++f) {
        const int i = byFrame[f];
        // Decoding a picture starts at its GOP's first packet, or the GOP
        // before's where its own I does not cover it.
        int from = gopOpener(s, i);
        // Goes back one GOP at most, and for the first GOP not at all, as there is none before it.
        if (!gopDecodesFrom(s, from, i) && p[i].gop > 0)
            from = gopOpener(s, from - 1);
        enc.decodeFirst = std::min(enc.decodeFirst, from);
        enc.decodeLast = std::max(enc.decodeLast, i);
    }
    // Until here the decode range held picture indices; where a frame takes two packets they
    // differ from packet numbers.
    enc.decodeFirst = firstPacket(enc.decodeFirst);
    enc.decodeLast = lastPacket(enc.decodeLast);
    segments->push_back(enc);
    // Pictures before a are in the first copy already, and those shown up to b come from the
    // encoder.
    for (int i = a; i < n; ++i) {
        if (p[i].display <= b)
            continue;
        // Neighbouring packets join one copy. The encode test is needed because that segment's
        // `last` is a frame number and could match by chance. With packets 6, 7 and 8 showing at
        // 8, 4 and 9 and b at 5, the copies are 6 and 8.
        if (!segments->back().encode && segments->back().last == firstPacket(i) - 1)
            segments->back().last = lastPacket(i);
        else
            segments->push_back(GopSegment{false, firstPacket(i), lastPacket(i), 0, 0, {}});
    }
    return true;
}

namespace {

// The GOP length N (the longest but the last, which the clip may cut), the
// anchor distance M (the widest gap between anchors in display order) and
// whether every GOP after the first is closed.
void gopPattern(const GopStructure* s, GopSettings* out)
{
    // Needs the gop and display values from gopFinish.
    const std::vector<GopPicture>& p = s->pictures;
    const std::vector<int> starts = gopStarts(s);
    const int gops = (int)starts.size() - 1;
    out->gopLength = 0;
    // GOPs starting at 0, 12 and 24 in a clip of 30 pictures are 12, 12 and 6 long, and the last
    // is left out. A lone GOP has to serve as it is.
    for (int g = 0; g < gops; ++g)
        if (g + 1 < gops || gops == 1)
            out->gopLength = std::max(out->gopLength, starts[g + 1] - starts[g]);
    out->closedGops = true;
    // The first GOP is passed over when there are others; a lone one is judged itself.
    for (int g = gops > 1 ? 1 : 0; g < gops; ++g)
        out->closedGops &= p[starts[g]].closedGop;
    std::vector<int> anchors;
    for (const GopPicture& pic : p)
        if (pic.type != 'B')
            anchors.push_back(pic.display);
    // Anchors are gathered in decode order, so they are sorted before the gaps are measured: 0, 3,
    // 6, 9 give a distance of 3, meaning two Bs between anchors.
    std::sort(anchors.begin(), anchors.end());
    out->anchorDistance = 1;
    for (size_t k = 1; k < anchors.size(); ++k)
        out->anchorDistance = std::max(out->anchorDistance, anchors[k] - anchors[k - 1]);
}

// The chroma code indexes the tables: 0 is grey, 1 is 4:2:0, 2 is 4:2:2 and 3 is 4:4:4. Other
// codes, and depths besides 8 and 10, give AV_PIX_FMT_NONE for the caller to handle.
AVPixelFormat formatOf(int chroma, int depth)
{
    static const AVPixelFormat k8[4] = {AV_PIX_FMT_GRAY8, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P,
                                        AV_PIX_FMT_YUV444P};
    static const AVPixelFormat k10[4] = {AV_PIX_FMT_GRAY10LE, AV_PIX_FMT_YUV420P10LE,
                                         AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV444P10LE};
    if (chroma < 0 || chroma > 3 || (depth != 8 && depth != 10))
        return AV_PIX_FMT_NONE;
    return depth == 8 ? k8[chroma] : k10[chroma];
}

}  // namespace

// Fills the settings from the headers, the first picture and the GOP pattern, so gopFinish has to
// have run. It does not set averageRate, which gopEncoderSetup reads; a caller that knows the
// average has to supply it.
bool gopSettings(const GopStructure* s, GopSettings* out, std::string* error)
{
    *out = GopSettings();
    out->codec = s->codec;
    if (s->pictures.empty()) {
        *error = s->name + ": no pictures";
        return false;
    }
    gopPattern(s, out);
    const GopPicture* first = &s->pictures[0];
    if (s->codec == GOP_CODEC_MPEG2) {
        const GopMpeg2Header* h = &s->mpeg2;
        // Indexed by the header's code; entry 0 just fills the place, as the check below lets 1 to
        // 8 through.
        static const AVRational kRates[9] = {{0, 1},  {24000, 1001}, {24, 1},
                                             {25, 1}, {30000, 1001}, {30, 1},
                                             {50, 1}, {60000, 1001}, {60, 1}};
        if (h->rateCode < 1 || h->rateCode > 8) {
            *error = s->name + ": its sequence header's frame rate code " +
                     std::to_string(h->rateCode) + " is not MPEG-2's";
            return false;
        }
        out->width = h->width;
        out->height = h->height;
        out->format = formatOf(h->chromaFormat, 8);
        out->rate = kRates[h->rateCode];
        static const AVRational kDar[5] = {{0, 1}, {1, 1}, {4, 3}, {16, 9}, {221, 100}};
        // Code 1 means square pixels, while 2 to 4 give the shape of the whole picture, which has
        // to be divided by the frame size. 16:9 at 1440x1080 becomes 17280:12960, a pixel aspect
        // of 4:3.
        if (h->aspectCode == 1)
            out->aspect = AVRational{1, 1};
        else if (h->aspectCode >= 2 && h->aspectCode <= 4)
            av_reduce(&out->aspect.num, &out->aspect.den,
                      (int64_t)kDar[h->aspectCode].num * h->height,
                      (int64_t)kDar[h->aspectCode].den * h->width, 1 << 30);
        out->primaries = (AVColorPrimaries)h->primaries;
        out->transfer = (AVColorTransferCharacteristic)h->transfer;
        out->matrix = (AVColorSpace)h->matrix;
        out->videoFormat = h->videoFormat;
        out->interlaced = !h->progressiveSequence;
        out->topFieldFirst = h->topFieldFirst;
        // profile_and_level_indication: an escape bit for 4:2:2 (FFmpeg's profile 0).
        out->profile = h->profileLevel & 0x80 ? 0 : h->profileLevel >> 4 & 7;
        out->level = h->profileLevel & 15;
        out->bitRate = h->bitRate;
        // The header counts the buffer in units of 16384 bits, so 112 means 1,835,008 bits.
        out->bufferSize = (int64_t)h->vbvBufferSize * 16384;
        out->constantRate = !h->vbr;
        out->frameDct = h->frameDct;
        out->alternateScan = h->alternateScan;
        out->intraVlc = h->intraVlc;
        out->lowDelay = h->lowDelay;
        out->intraDcPrecision = h->intraDcPrecision;
        out->qScaleType = h->qScaleType;
        // A stream may send the default matrix explicitly; that does not count as custom. The
        // inter matrix is compared with the flat 16s in the same way.
        out->customIntra = h->customIntra && memcmp(h->intraMatrix, kMpeg2DefaultIntra, 64);
        uint8_t flat[64];
        memset(flat, 16, 64);
        out->customInter = h->customInter && memcmp(h->interMatrix, flat, 64);
        // Copied whether custom or not, because the encoder setup writes both matrices when either
        // one is custom.
        memcpy(out->intraMatrix, h->intraMatrix, 64);
        memcpy(out->interMatrix, h->interMatrix, 64);
        out->timecode = h->timecode;
        return true;
    }
    // H.264: the first SPS and PPS seen (a broadcast stream carries one of each).
    const GopH264Sps* sps = nullptr;
    const GopH264Pps* pps = nullptr;
    for (const GopH264Pps& one : s->pps)
        if (one.seen && !pps)
            pps = &one;
    // The SPS is found through the PPS, so the two belong together.
    if (pps && s->sps[pps->sps].seen)
        sps = &s->sps[pps->sps];
    if (!sps) {
        *error = s->name + ": no SPS and PPS in its extradata or its packets";
        return false;
    }
    // Crop units are chroma samples, and rows count double where the stream may hold fields. For
    // 4:2:0 with 34 field map units and a bottom crop of 2, the height is 34 * 16 * 2 - 4 * 2 =
    // 1080.
    const int cropX = sps->chromaFormat == 1 || sps->chromaFormat == 2 ? 2 : 1;
    const int cropY = (sps->chromaFormat == 1 ? 2 : 1) * (2 - sps->frameMbsOnly);
    out->width = sps->widthMbs * 16 - cropX * (sps->cropLeft + sps->cropRight);
    out->height = sps->heightMapUnits * 16 * (2 - sps->frameMbsOnly) -
                  cropY * (sps->cropTop + sps->cropBottom);
    out->format = formatOf(sps->chromaFormat, sps->bitDepth);
    // H.264 ticks count fields, two to a frame, so a time scale of 50 with 1 unit per tick is 25
    // frames a second. With either value zero, the rate is left unset.
    if (sps->unitsInTick && sps->timeScale)
        av_reduce(&out->rate.num, &out->rate.den, sps->timeScale, 2 * (int64_t)sps->unitsInTick,
                  1 << 30);
    if (sps->sarNum && sps->sarDen)
        out->aspect = AVRational{sps->sarNum, sps->sarDen};
    out->primaries = (AVColorPrimaries)sps->primaries;
    out->transfer = (AVColorTransferCharacteristic)sps->transfer;
    out->matrix = (AVColorSpace)sps->matrix;
    out->fullRange = sps->fullRange;
    out->videoFormat = sps->videoFormat;
    out->interlaced = !sps->frameMbsOnly;
    out->topFieldFirst = out->interlaced && first->topFieldFirst;
    out->profile = sps->profile;
    out->level = sps->level;
    out->nalHrd = sps->nalHrd;
    out->bitRate = sps->hrdBitRate;
    out->bufferSize = sps->hrdCpbSize;
    out->constantRate = sps->cbr;
    out->cabac = pps->cabac;
    out->transform8x8 = pps->transform8x8;
    out->weightedPred = pps->weightedPred;
    out->refFrames = sps->maxRefFrames;
    // Counts successive B pictures in decode order: I P B B P has a longest run of 2. The flags in
    // this loop are set as soon as one picture shows the feature.
    int run = 0;
    for (const GopPicture& pic : s->pictures) {
        out->mbaff |= pic.mbaff;
        out->paff |= pic.fields > 0;
        run = pic.type == 'B' ? run + 1 : 0;
        out->bFrames = std::max(out->bFrames, run);
        out->bPyramid |= pic.type == 'B' && pic.reference;
    }
    return true;
}

// Sets the context's fields and adds to `options`; both have to be in place before the encoder is
// opened. g->rate must not be zero, as the time base is its inverse, 1/25 for 25 frames a second.
void gopEncoderSetup(const GopSettings* g, AVCodecContext* e, AVDictionary** options)
{
    e->width = g->width;
    e->height = g->height;
    e->pix_fmt = g->format;
    e->framerate = g->rate;
    e->time_base = av_inv_q(g->rate);
    e->sample_aspect_ratio = g->aspect;
    e->color_primaries = g->primaries;
    e->color_trc = g->transfer;
    e->colorspace = g->matrix;
    e->color_range = g->fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    e->field_order = !g->interlaced     ? AV_FIELD_PROGRESSIVE
                     : g->topFieldFirst ? AV_FIELD_TT
                                        : AV_FIELD_BB;
    e->gop_size = g->gopLength;
    // A distance of 3 between anchors leaves room for two B-frames; a distance of 1 means none.
    e->max_b_frames = g->anchorDistance - 1;
    if (g->codec == GOP_CODEC_MPEG2) {
        e->profile = g->profile;
        e->level = g->level;
        if (g->interlaced)
            e->flags |= AV_CODEC_FLAG_INTERLACED_ME;
        if (g->interlaced && !g->frameDct)
            e->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
        if (g->closedGops)
            e->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        if (g->lowDelay)
            e->flags |= AV_CODEC_FLAG_LOW_DELAY;
        // The encoder field counts from 0 for 8 bits, so 10 bits of precision become 2.
        e->intra_dc_precision = g->intraDcPrecision - 8;
        // The sequence header's rate is the encoder's maximum, and its buffer the
        // VBV's; a rate the buffer cannot take a frame of is none stated (FFmpeg
        // writes the largest there is where it was given none).
        const bool stated = g->bitRate * g->rate.den <= g->bufferSize * g->rate.num;
        // The average is used when it lies below the stated maximum, or when there is no usable
        // maximum; 0 means there is none to use.
        const int64_t average =
            g->averageRate > 0 && (g->averageRate < g->bitRate || !stated) ? g->averageRate : 0;
        if (stated) {
            e->rc_max_rate = g->bitRate;
            // A constant rate runs at the maximum, a variable one at its known average, or else at
            // three quarters of the maximum: 37,500,000 for 50,000,000.
            e->bit_rate = g->constantRate ? g->bitRate : average ? average : g->bitRate / 4 * 3;
            // Equal minimum and maximum rates are what make the encoder hold a constant rate.
            if (g->constantRate)
                e->rc_min_rate = g->bitRate;
            e->rc_buffer_size = (int)std::min<int64_t>(g->bufferSize, INT32_MAX);
            e->rc_initial_buffer_occupancy = e->rc_buffer_size * 3 / 4;
        } else if (average) {
            e->bit_rate = average;
        }
        if (g->customIntra || g->customInter) {
            // FFmpeg's matrices are in natural order, as the record keeps them.
            av_freep(&e->intra_matrix);
            av_freep(&e->inter_matrix);
            e->intra_matrix = (uint16_t*)av_malloc(64 * sizeof(uint16_t));
            e->inter_matrix = (uint16_t*)av_malloc(64 * sizeof(uint16_t));
            for (int i = 0; i < 64; ++i) {
                e->intra_matrix[i] = g->intraMatrix[i];
                e->inter_matrix[i] = g->interMatrix[i];
            }
        }
        av_dict_set_int(options, "alternate_scan", g->alternateScan, 0);
        av_dict_set_int(options, "intra_vlc", g->intraVlc, 0);
        av_dict_set_int(options, "non_linear_quant", g->qScaleType, 0);
        if (g->qScaleType)
            e->qmax = std::min(e->qmax, 28);  // the encoder's non-linear table ends there
        av_dict_set_int(options, "video_format", g->videoFormat, 0);
        // The GOP pattern held: no scene-cut I-frames, N pictures to every GOP.
        av_dict_set_int(options, "sc_threshold", 1000000000, 0);
        // Without strict_gop the encoder may shift a GOP's end to suit its B-frames.
        av_dict_set(options, "mpv_flags", "+strict_gop", 0);
        if (!g->timecode.empty())
            av_dict_set(options, "gop_timecode", g->timecode.c_str(), 0);
        // MPEG-2 is done; the rest applies to H.264.
        return;
    }
    // libx264: the structure in x264's own parameters, which its presets do not override.
    static const struct {
        int idc;
        const char* name;
    } kProfiles[] = {{66, "baseline"}, {77, "main"},     {100, "high"},
                     {110, "high10"},  {122, "high422"}, {244, "high444"}};
    // A profile that is not in the table sets no option, which leaves the choice to the encoder.
    for (const auto& one : kProfiles)
        if (one.idc == g->profile)
            av_dict_set(options, "profile", one.name, 0);
    // Equal keyint and min-keyint with no scene cuts fix the GOP length, and b-adapt=0 fixes the
    // run of B-frames, so the new GOPs follow the source's pattern. The level is split into
    // digits: 41 becomes 4.1.
    std::string x264 =
        "keyint=" + std::to_string(g->gopLength) + ":min-keyint=" + std::to_string(g->gopLength) +
        ":scenecut=0" + ":bframes=" + std::to_string(g->bFrames) + ":b-adapt=0" +
        ":b-pyramid=" + (g->bPyramid ? "normal" : "none") +
        ":ref=" + std::to_string(std::max(1, g->refFrames)) +
        ":open-gop=" + (g->closedGops ? "0" : "1") + ":cabac=" + (g->cabac ? "1" : "0") +
        ":8x8dct=" + (g->transform8x8 ? "1" : "0") + ":weightp=" + (g->weightedPred ? "2" : "0") +
        ":level=" + std::to_string(g->level / 10) + "." + std::to_string(g->level % 10);
    if (g->interlaced)
        x264 += std::string(":interlaced=1:") + (g->topFieldFirst ? "tff=1" : "bff=1");
    // The buffer model needs both values, and nal-hrd depends on it, so all of it is left out when
    // either is zero. x264 takes these in thousands of bits.
    if (g->bitRate && g->bufferSize) {
        const int64_t kbit = g->bitRate / 1000, bufferKbit = g->bufferSize / 1000;
        x264 +=
            ":vbv-maxrate=" + std::to_string(kbit) + ":vbv-bufsize=" + std::to_string(bufferKbit);
        if (g->constantRate)
            x264 += ":bitrate=" + std::to_string(kbit);
        if (g->nalHrd)
            x264 += std::string(":nal-hrd=") + (g->constantRate ? "cbr" : "vbr");
    }
    // A stream of no constant rate at its average, below the maximum where it states one.
    const int64_t average =
        g->bitRate && g->bufferSize ? std::min(g->averageRate, g->bitRate) : g->averageRate;
    // A constant rate has had its bitrate added above where it is stated, so this covers the other
    // streams. Without a known average no bitrate is given.
    if (!g->constantRate && average > 0)
        x264 += ":bitrate=" + std::to_string(average / 1000);
    av_dict_set(options, "x264-params", x264.c_str(), 0);
}

// Gives the timecode `frame` frames after the stream's first one: from 01:00:00:00 at 25 frames a
// second, frame 30 is 01:00:01:05. The result is empty when the stream has no timecode or it does
// not parse at this rate.
std::string gopTimecodeAt(const GopSettings* settings, int frame)
{
    AVTimecode tc;
    char text[AV_TIMECODE_STR_SIZE];
    if (settings->timecode.empty() ||
        av_timecode_init_from_string(&tc, settings->rate, settings->timecode.c_str(), nullptr) < 0)
        return "";
    return av_timecode_make_string(&tc, text, frame);
}

// Lists the differing settings as "name a / b", separated by commas; an empty result means that
// all compared settings agree. averageRate is not compared, so it can differ unnoticed.
std::string gopSettingsDiff(const GopSettings* a, const GopSettings* b)
{
    std::string out;
    // Widening to 64 bits lets one helper serve flags, enums and bit rates alike.
    auto field = [&](const char* name, int64_t x, int64_t y) {
        if (x != y)
            out += std::string(out.empty() ? "" : ", ") + name + " " + std::to_string(x) + " / " +
                   std::to_string(y);
    };
    field("codec", a->codec, b->codec);
    field("width", a->width, b->width);
    field("height", a->height, b->height);
    field("format", a->format, b->format);
    // Ratios are compared by value, so 50/2 equals 25/1. Two with zero numerators count as equal,
    // which covers ratios that neither side states.
    auto ratio = [&](const char* name, AVRational x, AVRational y) {
        if (av_cmp_q(x, y) != 0 && (x.num || y.num))
            out += std::string(out.empty() ? "" : ", ") + name + " " + std::to_string(x.num) + "/" +
                   std::to_string(x.den) + " / " + std::to_string(y.num) + "/" +
                   std::to_string(y.den);
    };
    ratio("rate", a->rate, b->rate);
    ratio("aspect", a->aspect, b->aspect);
    field("primaries", a->primaries, b->primaries);
    field("transfer", a->transfer, b->transfer);
    field("matrix", a->matrix, b->matrix);
    field("fullRange", a->fullRange, b->fullRange);
    field("interlaced", a->interlaced, b->interlaced);
    field("topFieldFirst", a->topFieldFirst, b->topFieldFirst);
    field("profile", a->profile, b->profile);
    field("level", a->level, b->level);
    field("gopLength", a->gopLength, b->gopLength);
    field("anchorDistance", a->anchorDistance, b->anchorDistance);
    field("closedGops", a->closedGops, b->closedGops);
    field("bitRate", a->bitRate, b->bitRate);
    field("bufferSize", a->bufferSize, b->bufferSize);
    field("constantRate", a->constantRate, b->constantRate);
    field("frameDct", a->frameDct, b->frameDct);
    field("alternateScan", a->alternateScan, b->alternateScan);
    field("intraVlc", a->intraVlc, b->intraVlc);
    field("lowDelay", a->lowDelay, b->lowDelay);
    field("intraDcPrecision", a->intraDcPrecision, b->intraDcPrecision);
    field("qScaleType", a->qScaleType, b->qScaleType);
    field("customIntra", a->customIntra, b->customIntra);
    field("customInter", a->customInter, b->customInter);
    // Compared when either side has a custom matrix, since the flags can agree while the values
    // differ. Just the fact is reported, not the 64 values.
    if ((a->customIntra || b->customIntra) && memcmp(a->intraMatrix, b->intraMatrix, 64))
        out += std::string(out.empty() ? "" : ", ") + "intraMatrix differs";
    if ((a->customInter || b->customInter) && memcmp(a->interMatrix, b->interMatrix, 64))
        out += std::string(out.empty() ? "" : ", ") + "interMatrix differs";
    if (a->timecode != b->timecode)
        out +=
            std::string(out.empty() ? "" : ", ") + "timecode " + a->timecode + " / " + b->timecode;
    field("cabac", a->cabac, b->cabac);
    field("mbaff", a->mbaff, b->mbaff);
    field("paff", a->paff, b->paff);
    field("transform8x8", a->transform8x8, b->transform8x8);
    field("refFrames", a->refFrames, b->refFrames);
    field("bFrames", a->bFrames, b->bFrames);
    field("bPyramid", a->bPyramid, b->bPyramid);
    field("weightedPred", a->weightedPred, b->weightedPred);
    field("videoFormat", a->videoFormat, b->videoFormat);
    field("nalHrd", a->nalHrd, b->nalHrd);
    return out;
}

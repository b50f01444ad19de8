/*
 * Reads header fields straight from the bytes of a frame or file. The MPEG-2 reader walks the
 * start codes as far as the first picture's coding extension, and the group timecode it finds can
 * then be carried forward through libavutil. The ProRes and MXF readers look for a signature and
 * count offsets from it. Data that is absent or cut short gives defaults, an empty string or
 * false, not an error message.
 */
#include "fxhost/media/framehead.h"

#include <stdio.h>
#include <string.h>

#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/timecode.h>
}

#include "fxhost/media/avtext.h"

namespace {

struct Bits {
    const uint8_t* data;
    int size, at;  // at: the bit
};

// Takes the most significant bit first. Past the end of the data it yields zeros and still
// advances, so a header cut short gives zero fields instead of an overrun.
unsigned bitsRead(Bits* b, int count)
{
    unsigned v = 0;
    for (int i = 0; i < count; ++i, ++b->at) {
        const int byte = b->at >> 3;
        v = v << 1 | (byte < b->size ? (b->data[byte] >> (7 - (b->at & 7))) & 1 : 0);
    }
    return v;
}

// The scan order of a block's coefficients, as the sequence header lists a matrix.
const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

}  // namespace

Mpeg2Headers mpeg2HeadersRead(const uint8_t* data, int size)
{
    Mpeg2Headers h;
    bool picture = false;
    // The search moves one byte at a time, through the payload of a parsed header too: b is a
    // cursor of its own and never moves i.
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] || data[i + 1] || data[i + 2] != 1)
            continue;
        const int code = data[i + 3];
        Bits b{data + i + 4, size - i - 4, 0};
        if (code == 0xB3) {
            h.sequence = true;
            // Size, aspect, rate, bit rate, VBV buffer, constrained: 62 bits.
            bitsRead(&b, 62);
            h.intraMatrix = bitsRead(&b, 1);
            // Without the flag no matrix bytes follow and the matrix stays zero. The third value
            // listed, k = 2, lands at index 8, the start of the second row.
            for (int k = 0; h.intraMatrix && k < 64; ++k)
                h.matrix[kZigzag[k]] = (uint16_t)bitsRead(&b, 8);
        } else if (code == 0xB8) {
            h.gop = true;
            h.dropFrame = bitsRead(&b, 1);
            h.hours = (int)bitsRead(&b, 5);
            h.minutes = (int)bitsRead(&b, 6);
            // A marker bit sits between minutes and seconds; unless it is skipped, the fields
            // after it shift by one bit.
            bitsRead(&b, 1);
            h.seconds = (int)bitsRead(&b, 6);
            h.pictures = (int)bitsRead(&b, 6);
        } else if (code == 0x00) {
            picture = true;
        } else if (code == 0xB5) {
            const unsigned id = bitsRead(&b, 4);
            if (id == 1) {  // the sequence extension
                bitsRead(&b, 8 + 1 + 2 + 2 + 2 + 12 + 1 + 8);
                h.lowDelay = (int)bitsRead(&b, 1);
            } else if (id == 2) {  // the sequence display extension
                h.displayExtension = true;
                h.videoFormat = (int)bitsRead(&b, 3);
            } else if (id == 8 && picture) {  // the picture coding extension
                // Reached only after a picture header, and it ends the read, so a later picture in
                // the packet cannot overwrite these values.
                h.codingExtension = true;
                bitsRead(&b, 16);  // the motion vectors' ranges
                h.dcPrecision = (int)bitsRead(&b, 2);
                bitsRead(&b, 2 + 1 + 1 + 1);  // structure, field order, frame DCT
                h.qScaleType = (int)bitsRead(&b, 1);
                h.intraVlc = (int)bitsRead(&b, 1);
                h.alternateScan = (int)bitsRead(&b, 1);
                return h;
            }
        } else if (code >= 0x01 && code <= 0xAF) {
            return h;  // the first slice
        }
    }
    return h;
}

std::string proresCreator(const std::vector<uint8_t>* frame)
{
    // The frame's size, "icpf", the header's size and version, then the creator.
    if (frame->size() < 16 || memcmp(frame->data() + 4, "icpf", 4))
        return "";
    // Offset 12 is 4 + 4 + 2 + 2 bytes, and the test for 16 above covers the four read here.
    return std::string(reinterpret_cast<const char*>(frame->data()) + 12, 4);
}

std::string mpeg2TimecodeAfter(const Mpeg2Headers* h, int rateNum, int rateDen, int64_t frames)
{
    AVTimecode tc;
    const int flags = (h->dropFrame ? AV_TIMECODE_FLAG_DROPFRAME : 0) | AV_TIMECODE_FLAG_24HOURSMAX;
    // At 25 frames a second, 10:00:00:12 and 13 frames on give 10:00:01:00; the 24-hour flag wraps
    // past midnight. Components or a rate the library refuses give an empty string.
    if (av_timecode_init_from_components(&tc, AVRational{rateNum, rateDen}, flags, h->hours,
                                         h->minutes, h->seconds, h->pictures, nullptr) < 0)
        return "";
    char text[AV_TIMECODE_STR_SIZE];
    return av_timecode_make_string(&tc, text, (int)frames);
}

bool mxfIsD10(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // The header partition pack, after a run-in of at most 64 KiB.
    std::vector<uint8_t> head(65536 + 1024);
    // Cut to what was really read, so that the bounds below also hold for a short file.
    head.resize(fread(head.data(), 1, head.size(), f));
    fclose(f);
    const uint8_t key[] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01};
    const uint8_t partition[] = {0x0D, 0x01, 0x02, 0x01, 0x01, 0x02};
    const uint8_t d10[] = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01};
    const uint8_t d10Mapping[] = {0x0D, 0x01, 0x03, 0x01, 0x02, 0x01};
    for (size_t at = 0; at + 17 <= head.size() && at <= 65536; ++at) {
        const uint8_t* p = &head[at];
        // Byte 7, the registry version, and the bytes from 14 on, which hold the partition's
        // status, are left out of the comparison, so open and closed header partitions both match.
        if (memcmp(p, key, sizeof key) || memcmp(p + 8, partition, sizeof partition))
            continue;
        // The pack's value past its BER length: versions, sizes and offsets (64
        // bytes), the operational pattern (16), then the essence containers' batch.
        size_t v = at + 16;
        // A set top bit means the low seven bits count the length bytes that follow. With 0x83 at
        // offset 16, v becomes 19, then 20; the batch is at 100 and its first label at 108.
        if (head[v] & 0x80)
            v += head[v] & 0x7F;
        ++v;
        size_t batch = v + 80;
        if (batch + 8 > head.size())
            return false;
        const uint32_t count = (uint32_t)head[batch] << 24 | head[batch + 1] << 16 |
                               head[batch + 2] << 8 | head[batch + 3];
        const uint32_t length = (uint32_t)head[batch + 4] << 24 | head[batch + 5] << 16 |
                                head[batch + 6] << 8 | head[batch + 7];
        if (length != 16)
            return false;
        // The count comes from the file, so the second test stops the loop at the end of the bytes
        // read.
        for (uint32_t k = 0; k < count && batch + 8 + 16 * (k + 1) <= head.size(); ++k) {
            const uint8_t* ul = &head[batch + 8 + 16 * k];
            if (!memcmp(ul, d10, sizeof d10) && !memcmp(ul + 8, d10Mapping, sizeof d10Mapping))
                return true;
        }
        return false;
    }
    return false;
}

#include "fxhost/media/damage.h"

#include <string.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/crc.h>
#include <libavutil/intreadwrite.h>
}

namespace {

// A DIF sequence is 150 blocks of 80 bytes: the header, two of subcode, three of
// video auxiliary data, then nine of audio each followed by fifteen of video.
const int kBlockBytes = 80, kSequenceBlocks = 150;
enum { SECTION_HEADER, SECTION_SUBCODE, SECTION_VAUX, SECTION_AUDIO, SECTION_VIDEO };

void blockAt(int k, int* section, int* number)
{
    if (k == 0) {
        *section = SECTION_HEADER, *number = 0;
    } else if (k < 3) {
        *section = SECTION_SUBCODE, *number = k - 1;
    } else if (k < 6) {
        *section = SECTION_VAUX, *number = k - 3;
    } else if ((k - 6) % 16 == 0) {
        *section = SECTION_AUDIO, *number = (k - 6) / 16;
    } else {
        *section = SECTION_VIDEO, *number = k - 7 - (k - 6) / 16;
    }
}

// The first block whose identification does not fit its place, or -1.
int dvBadBlock(const AVDVProfile* dv, const uint8_t* data)
{
    const int sequences = dv->difseg_size * dv->n_difchan;
    for (int s = 0; s < sequences; ++s)
        for (int k = 0; k < kSequenceBlocks; ++k) {
            const uint8_t* id = data + ((size_t)s * kSequenceBlocks + k) * kBlockBytes;
            int section, number;
            blockAt(k, &section, &number);
            if (id[0] >> 5 != section || id[1] >> 4 != s % dv->difseg_size || id[2] != number)
                return s * kSequenceBlocks + k;
        }
    return -1;
}

std::string hexByte(int value)
{
    char text[8];
    snprintf(text, sizeof text, "0x%02X", value & 0xff);
    return text;
}

// DNxHD: a picture's header opens with a prefix that gives the header's size
// (640 bytes, or DNxHR's own); 0 where it is none.
int dnxhdHeaderSize(const uint8_t* p)
{
    if (p[0] || p[1])
        return 0;
    if (p[2] == 0x02 && p[3] == 0x80 && (p[4] == 0x01 || p[4] == 0x02))
        return 0x280;
    const int size = AV_RB16(p + 2);
    return p[4] == 0x03 && size >= 0x280 && size <= 0x2170 && size % 4 == 0 ? size : 0;
}

// The frame's size by its compression ID, as libavcodec's parser finds it in
// the packet: 0 if the ID is unknown or its size is larger.
int dnxhdFrameSize(AVCodecContext* parsed, const uint8_t* data, int size)
{
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_DNXHD);
    if (!parser)
        return 0;
    uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(parser, parsed, &out, &outSize, data, size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    av_parser_close(parser);
    return out == data ? outSize : 0;
}

// One picture (a field, or the frame) of `bytes` from `p`: its header, the
// offsets of its macroblock rows, its end-of-frame marker.
std::string dnxhdPictureDamage(const uint8_t* p, int bytes, const std::string& whose)
{
    const int kMinHeader = 0x280, kRowTable = 0x170;
    const int header = bytes >= kMinHeader ? dnxhdHeaderSize(p) : 0;
    if (!header || header > bytes)
        return whose + " header is broken";
    const int rows = AV_RB16(p + 0x16c);
    if (kRowTable + 4 * rows > header)
        return whose + " header states " + std::to_string(rows) + " macroblock rows";
    uint32_t last = 0;
    for (int row = 0; row < rows; ++row) {
        const uint32_t offset = AV_RB32(p + kRowTable + 4 * row);
        if (offset < last || offset > (uint32_t)(bytes - header))
            return whose + " macroblock row " + std::to_string(row) + " starts outside it";
        last = offset;
    }
    if (AV_RB32(p + bytes - 4) != 0x600DC0DE)
        return whose + " end-of-frame marker is missing";
    return "";
}

std::string dnxhdDamage(const PacketCheck* check, const uint8_t* data, int size)
{
    if (size < 0x280 || !dnxhdHeaderSize(data))
        return "its header is broken";
    const uint32_t cid = AV_RB32(data + 0x28);
    const int frame = dnxhdFrameSize(check->parsed, data, size);
    // An interlaced frame is two fields of half its size (or of the ID's size
    // each, where the ID sizes a field), each with its header and marker.
    const bool fields = data[5] & 2;
    const int first = !fields ? frame : frame == size ? frame / 2 : frame;
    if (frame == 0)
        return "its compression ID " + std::to_string(cid) + " is unknown or gives more than its " +
               std::to_string(size) + " bytes";
    if ((fields ? 2 * first : first) != size)
        return "its compression ID " + std::to_string(cid) + " gives " + std::to_string(frame) +
               " bytes a frame, not its " + std::to_string(size);
    std::string found = dnxhdPictureDamage(data, first, fields ? "its first field's" : "its");
    if (found.empty() && fields)
        found = dnxhdPictureDamage(data + first, size - first, "its second field's");
    return found;
}

// MPEG-2: start codes in order; each picture's slices one a macroblock row at
// least, from the first row to the last.
struct MpegPicture {
    int count = 0;      // pictures seen
    int structure = 3;  // 1, 2: a field; 3: a frame
    int lastRow = 0;    // the last slice's row (from 1), 0 before the first
    bool open = false;  // a picture header seen, its slices not yet checked
};

std::string mpegRowsDone(const PacketCheck* check, const MpegPicture* pic, bool progressive)
{
    // Above 2800 lines a slice's row takes an extension the start code lacks.
    if (!pic->open || check->height > 2800)
        return "";
    const int rows = progressive && pic->structure == 3 ? (check->height + 15) / 16
                     : pic->structure == 3              ? 2 * ((check->height + 31) / 32)
                                                        : (check->height + 31) / 32;
    if (pic->lastRow != rows)
        return "picture " + std::to_string(pic->count) + "'s slices end at macroblock row " +
               std::to_string(pic->lastRow) + " of " + std::to_string(rows);
    return "";
}

std::string mpeg2Damage(PacketCheck* check, const uint8_t* data, int size)
{
    int at = 0;
    while (at < size && data[at] == 0)
        ++at;
    if (at < 2 || at >= size || data[at] != 1)
        return "it does not open with a start code";
    MpegPicture pic;
    bool progressive = check->mpegProgressive, first = true;
    int frames = 0;  // pictures as frames: a field is half
    std::string found;
    for (int i = at; i + 1 < size;) {
        // The next start code: 00 00 01 and its value.
        const uint8_t* one = static_cast<const uint8_t*>(memchr(data + i, 1, size - i - 1));
        if (!one)
            break;
        const int k = (int)(one - data);
        i = k + 1;
        if (k < 2 || data[k - 1] || data[k - 2])
            continue;
        const int code = data[k + 1];
        const uint8_t* body = data + k + 2;
        const int bodyBytes = size - (k + 2);
        if (first && code != 0xB3 && code != 0xB8 && code != 0x00)
            return "it opens with start code " + hexByte(code) +
                   ", not a sequence, group or picture header";
        first = false;
        if (code >= 0x01 && code <= 0xAF) {
            if (!pic.open)
                return "a slice comes before its picture header";
            if (check->height <= 2800 && (code < pic.lastRow || code > pic.lastRow + 1))
                return "picture " + std::to_string(pic.count) + "'s slice for macroblock row " +
                       std::to_string(code) + " follows row " + std::to_string(pic.lastRow);
            pic.lastRow = code;
            continue;
        }
        if (code == 0x00 || code == 0xB3 || code == 0xB8 || code == 0xB7) {
            found = mpegRowsDone(check, &pic, progressive);
            if (!found.empty())
                return found;
            if (pic.open)
                frames += pic.structure == 3 ? 2 : 1;
            pic.open = false;
        }
        if (code == 0x00) {
            ++pic.count;
            pic.open = true;
            pic.structure = 3;
            pic.lastRow = 0;
        } else if (code == 0xB3) {
            if (bodyBytes < 3)
                return "its sequence header is cut short";
            const int w = body[0] << 4 | body[1] >> 4, h = (body[1] & 15) << 8 | body[2];
            if (w != (check->width & 0xfff) || h != (check->height & 0xfff))
                return "its sequence header says " + std::to_string(w) + "x" + std::to_string(h) +
                       ", not the stream's " + std::to_string(check->width) + "x" +
                       std::to_string(check->height);
        } else if (code == 0xB5 && bodyBytes >= 3) {
            if (body[0] >> 4 == 1)  // sequence extension
                progressive = check->mpegProgressive = (body[1] >> 3) & 1;
            else if (body[0] >> 4 == 8 && pic.open)  // picture coding extension
                pic.structure = body[2] & 3;
            if (pic.open && pic.structure == 0)
                return "picture " + std::to_string(pic.count) + " has no picture structure";
        } else if (code == 0xB4) {
            return "it carries a sequence error code";
        } else if (code == 0xB7) {
            if (k + 2 != size)
                return "its sequence end code is not at its end";
        } else if (code != 0xB2 && code != 0xB5 && code != 0xB8) {
            return "start code " + hexByte(code) + " has no place in a video stream";
        }
    }
    found = mpegRowsDone(check, &pic, progressive);
    if (!found.empty())
        return found;
    if (pic.open)
        frames += pic.structure == 3 ? 2 : 1;
    if (frames != 2)
        return frames == 0 ? "it holds no picture"
                           : "its pictures make " +
                                 std::string(frames == 1 ? "half a frame" : "more than a frame");
    return "";
}

// MJPEG: one image, or two (the fields), each SOI, segments, scan, EOI.
std::string mjpegDamage(const uint8_t* data, int size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return "it does not open with SOI";
    int at = 0;
    for (int image = 0;; ++image) {
        const std::string whose = image == 0 ? "" : " (second field)";
        at += 2;  // the SOI
        bool frameHeader = false;
        for (;;) {
            if (at >= size)
                return "it ends before its EOI" + whose;
            if (data[at] != 0xFF)
                return "no marker at byte " + std::to_string(at) + whose +
                       ", where its segments lead";
            while (at < size && data[at] == 0xFF)
                ++at;
            if (at >= size)
                return "it ends before its EOI" + whose;
            const int marker = data[at++];
            if (marker == 0xD9)
                break;
            if (marker == 0xD8)
                return "a second SOI at byte " + std::to_string(at - 2) + whose;
            if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
                continue;
            const int length = at + 2 <= size ? AV_RB16(data + at) : 0;
            if (length < 2 || at + length > size)
                return "segment 0xFF" + hexByte(marker).substr(2) + " at byte " +
                       std::to_string(at - 2) + " runs past the packet's end" + whose;
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                marker != 0xCC)
                frameHeader = true;
            at += length;
            if (marker != 0xDA)
                continue;
            if (!frameHeader)
                return "a scan comes before its frame header" + whose;
            // The entropy-coded data: a 0xFF is stuffed (00), a restart marker in
            // its cycle, fill, or the next marker.
            int restart = 0;
            for (;;) {
                const uint8_t* ff =
                    static_cast<const uint8_t*>(memchr(data + at, 0xFF, (size_t)(size - at)));
                if (!ff || ff + 1 >= data + size)
                    return "its scan runs to the end without EOI" + whose;
                at = (int)(ff - data);
                const int next = ff[1];
                if (next == 0x00) {
                    at += 2;
                } else if (next >= 0xD0 && next <= 0xD7) {
                    if (next != 0xD0 + restart % 8)
                        return "restart marker RST" + std::to_string(next - 0xD0) +
                               " comes where RST" + std::to_string(restart % 8) + " belongs" +
                               whose;
                    ++restart;
                    at += 2;
                } else if (next == 0xFF) {
                    at += 1;
                } else {
                    break;
                }
            }
        }
        // After the EOI: the second field's image, or padding.
        if (image == 0 && at + 1 < size && data[at] == 0xFF && data[at + 1] == 0xD8)
            continue;
        for (int i = at; i < size; ++i)
            if (data[i] && data[i] != 0xFF)
                return std::to_string(size - at) + " bytes follow its EOI";
        return "";
    }
}

// FFV1 version 3: the slices from the end back, each `trailer` bytes of footer
// (its size first) after its data; their starts into `starts`. False unless they
// reach the packet's start exactly.
bool ffv1Walk(const uint8_t* data, int size, int trailer, std::vector<int>* starts)
{
    starts->clear();
    for (int end = size; end > 0;) {
        if (end < trailer)
            return false;
        const int bytes = (int)AV_RB24(data + end - trailer) + trailer;
        if (bytes > end)
            return false;
        end -= bytes;
        starts->insert(starts->begin(), end);
    }
    return true;
}

// The first of the slices from `starts` (each to the next start) whose CRC
// fails, or -1.
int crcBadSlice(const uint8_t* data, const std::vector<int>& starts)
{
    const AVCRC* crc = av_crc_get_table(AV_CRC_32_IEEE);
    for (size_t s = 0; s + 1 < starts.size(); ++s)
        if (av_crc(crc, 0, data + starts[s], (size_t)(starts[s + 1] - starts[s])))
            return (int)s;
    return -1;
}

}  // namespace

// The same on threads: each takes the next slice until none is left, the
// caller among them.
struct CrcPool {
    std::mutex lock;
    std::condition_variable start, finished;
    std::vector<std::thread> threads;
    bool quit = false;
    uint64_t round = 0;
    const uint8_t* data = nullptr;
    const int* starts = nullptr;
    int slices = 0, next = 0, busy = 0, bad = -1;
};

namespace {

void crcTake(CrcPool* pool, std::unique_lock<std::mutex>* held)
{
    const AVCRC* crc = av_crc_get_table(AV_CRC_32_IEEE);
    while (pool->next < pool->slices) {
        const int s = pool->next++;
        ++pool->busy;
        const uint8_t* from = pool->data + pool->starts[s];
        const size_t bytes = (size_t)(pool->starts[s + 1] - pool->starts[s]);
        held->unlock();
        const bool good = av_crc(crc, 0, from, bytes) == 0;
        held->lock();
        --pool->busy;
        if (!good && (pool->bad < 0 || s < pool->bad))
            pool->bad = s;
    }
    if (pool->busy == 0)
        pool->finished.notify_all();
}

void crcThread(CrcPool* pool)
{
    std::unique_lock<std::mutex> held(pool->lock);
    for (uint64_t seen = 0;;) {
        pool->start.wait(held, [&] { return pool->quit || pool->round != seen; });
        if (pool->quit)
            return;
        seen = pool->round;
        crcTake(pool, &held);
    }
}

CrcPool* crcPoolStart(int threads)
{
    CrcPool* pool = new CrcPool;
    for (int i = 0; i < threads; ++i)
        pool->threads.emplace_back(crcThread, pool);
    return pool;
}

int crcPoolBadSlice(CrcPool* pool, const uint8_t* data, const std::vector<int>& starts)
{
    std::unique_lock<std::mutex> held(pool->lock);
    pool->data = data;
    pool->starts = starts.data();
    pool->slices = (int)starts.size() - 1;
    pool->next = 0;
    pool->bad = -1;
    ++pool->round;
    pool->start.notify_all();
    crcTake(pool, &held);
    pool->finished.wait(held, [&] { return pool->busy == 0; });
    pool->slices = 0;  // a thread that wakes late finds nothing to take
    return pool->bad;
}

std::string ffv1Damage(PacketCheck* check, const uint8_t* data, int size)
{
    if (!check->ffv1Slices)
        return "";
    const int kCrcTrailer = 8, kSizeTrailer = 3;
    std::vector<int> starts;
    int trailer = 0;
    for (int t : {kCrcTrailer, kSizeTrailer})
        if ((!check->ffv1Trailer || check->ffv1Trailer == t) && ffv1Walk(data, size, t, &starts)) {
            trailer = t;
            break;
        }
    if (!trailer)
        return "its slices' sizes do not walk back to its start";
    check->ffv1Trailer = trailer;
    if (trailer != kCrcTrailer)
        return "";
    starts.push_back(size);
    const int slices = (int)starts.size() - 1;
    // A CRC runs at about the pace packets are copied at: a large frame's slices
    // are checked on the clip's few threads.
    const int kThreadBytes = 1 << 18;
    const unsigned cores = std::thread::hardware_concurrency();
    if (!check->crcPool && size >= kThreadBytes && slices > 1 && cores > 1)
        check->crcPool = crcPoolStart(std::min(3, (int)cores - 1));
    const int bad = check->crcPool && size >= kThreadBytes
                        ? crcPoolBadSlice(check->crcPool, data, starts)
                        : crcBadSlice(data, starts);
    if (bad >= 0)
        return "slice " + std::to_string(bad + 1) + " of " + std::to_string(slices) +
               " fails its CRC";
    return "";
}

}  // namespace

void packetCheckInit(PacketCheck* check, const AVCodecParameters* par, AVRational rate)
{
    packetCheckFree(check);
    *check = PacketCheck();
    check->width = par->width;
    check->height = par->height;
    switch (par->codec_id) {
    case AV_CODEC_ID_DVVIDEO:
        check->dv = av_dv_codec_profile2(par->width, par->height, (AVPixelFormat)par->format, rate);
        if (check->dv) {
            check->codec = PACKET_DV;
            check->fixedSize = check->dv->frame_size;
        }
        break;
    case AV_CODEC_ID_PRORES:
        check->codec = PACKET_PRORES;
        break;
    case AV_CODEC_ID_DNXHD:
        check->parsed = avcodec_alloc_context3(nullptr);
        if (check->parsed) {
            check->parsed->codec_type = AVMEDIA_TYPE_VIDEO;
            check->parsed->codec_id = AV_CODEC_ID_DNXHD;
            check->codec = PACKET_DNXHD;
        }
        break;
    case AV_CODEC_ID_MPEG2VIDEO:
        check->codec = PACKET_MPEG2;
        check->mpegProgressive = par->field_order == AV_FIELD_PROGRESSIVE;
        break;
    case AV_CODEC_ID_MJPEG:
        check->codec = PACKET_MJPEG;
        break;
    case AV_CODEC_ID_FFV1:
        check->codec = PACKET_FFV1;
        // Version 3's stream header ends in a CRC of it all: its slices carry their
        // sizes (earlier versions' headers have none).
        check->ffv1Slices =
            par->extradata_size >= 4 &&
            av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0, par->extradata, par->extradata_size) == 0;
        break;
    default:
        break;
    }
}

void packetCheckFree(PacketCheck* check)
{
    avcodec_free_context(&check->parsed);
    CrcPool* pool = check->crcPool;
    if (!pool)
        return;
    {
        std::lock_guard<std::mutex> held(pool->lock);
        pool->quit = true;
    }
    pool->start.notify_all();
    for (std::thread& t : pool->threads)
        t.join();
    delete pool;
    check->crcPool = nullptr;
}

std::string packetDamage(PacketCheck* check, const AVPacket* packet)
{
    if (packet->flags & AV_PKT_FLAG_CORRUPT)
        return "the demuxer marks it corrupt";
    if (check->fixedSize && packet->size != check->fixedSize)
        return std::to_string(packet->size) + " bytes, not the " +
               std::to_string(check->fixedSize) + " of every frame";
    const uint8_t* data = packet->data;
    const int size = packet->size;
    switch (check->codec) {
    case PACKET_DV: {
        const int block = dvBadBlock(check->dv, data);
        if (block >= 0)
            return "DIF block " + std::to_string(block) + " of " +
                   std::to_string(check->dv->frame_size / kBlockBytes) + " is not in its place";
        return "";
    }
    case PACKET_PRORES:
        // A ProRes frame opens with its size and "icpf".
        if (size < 8 || AV_RB32(data) > (unsigned)size ||
            AV_RL32(data + 4) != MKTAG('i', 'c', 'p', 'f'))
            return "its frame header is broken";
        return "";
    case PACKET_DNXHD:
        return dnxhdDamage(check, data, size);
    case PACKET_MPEG2:
        return mpeg2Damage(check, data, size);
    case PACKET_MJPEG:
        return mjpegDamage(data, size);
    case PACKET_FFV1:
        return ffv1Damage(check, data, size);
    default:
        return "";
    }
}

// The damage checks on packets FFmpeg's own encoders make, in-process: each
// codec's packet as it comes passes, and each break in its structure (cut
// short, a marker overwritten, bytes inserted or added) is found and worded.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/crc.h>
#include <libavutil/dict.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
}

#include "fxhost/media/damage.h"

namespace {

// Makes packets, breaks them in known ways and compares what packetDamage says with the expected
// words. For the first test a setup is encoded into one packet with its stream parameters, a
// change edits the bytes in place, and a new PacketCheck judges them. The second test builds FFV1
// frames by hand and keeps one PacketCheck through all its rounds, with a plain loop as the
// reference. Seeds are fixed, so each run works on the same pictures and the same random bytes.
struct Setup {
    const char* name;
    const char* encoder;
    AVPixelFormat format;
    int width, height;
    int64_t bitRate;
    bool interlaced;
    const char* options;  // the encoder's options, "key=value:..."
};

const Setup kMjpeg{"mjpeg", "mjpeg", AV_PIX_FMT_YUVJ422P, 256, 64, 0, false, ""};
const Setup kImx{"imx", "mpeg2video", AV_PIX_FMT_YUV422P, 720, 608, 50000000, true, ""};
// The encoder picks the compression ID from size, format and rate; these values lead to the 1242
// that the expected messages name.
const Setup kDnxhd{"dnxhd", "dnxhd", AV_PIX_FMT_YUV422P, 1920, 1080, 120000000, true, ""};
// Four slices are asked for, which is why the finding reads slice 1 of 4.
const Setup kFfv1{"ffv1", "ffv1", AV_PIX_FMT_YUV422P10LE, 256, 64, 0, false, "level=3:slices=4"};
// Without slice CRCs only the walk over the slices' sizes can find damage, so this setup is tested
// with an added byte and not with a changed one.
const Setup kFfv1NoCrc{"ffv1 without slice CRCs",    "ffv1", AV_PIX_FMT_YUV422P, 256, 64, 0, false,
                       "level=3:slices=4:slicecrc=0"};

// One frame of a busy picture, encoded: the packet and the stream's parameters.
struct Encoded {
    std::vector<uint8_t> packet;
    // Owned by whoever receives the struct, which has no destructor: the test frees it with
    // avcodec_parameters_free. A copy shares the pointer.
    AVCodecParameters* par = nullptr;
};

// Opens the encoder, draws one frame, sends it and takes the first packet. If none comes the
// packet stays empty, which the caller must test before changing it.
Encoded encodeOne(const Setup* s)
{
    Encoded out;
    const AVCodec* codec = avcodec_find_encoder_by_name(s->encoder);
    EXPECT_TRUE(codec);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = s->width;
    c->height = s->height;
    c->pix_fmt = s->format;
    c->time_base = AVRational{1, 25};
    c->framerate = AVRational{25, 1};
    c->bit_rate = s->bitRate;
    if (s->interlaced)
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    AVDictionary* options = nullptr;
    av_dict_parse_string(&options, s->options, "=", ":", 0);
    EXPECT_GE(avcodec_open2(c, codec, &options), 0);
    // avcodec_open2 takes out the entries it used and leaves the rest, so an empty dictionary
    // shows that each option was known to the encoder.
    EXPECT_EQ(av_dict_count(options), 0);
    av_dict_free(&options);
    AVFrame* f = av_frame_alloc();
    f->format = s->format;
    f->width = s->width;
    f->height = s->height;
    EXPECT_GE(av_frame_get_buffer(f, 0), 0);
    uint32_t seed = 12345;
    const bool deep = s->format == AV_PIX_FMT_YUV422P10LE;
    // The setups' formats are all 4:2:2: planes 1 and 2 have half the width but the full height.
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < (plane ? s->width / 2 : s->width); ++x) {
                // Unsigned arithmetic wraps by definition, so the sequence is the same on each
                // platform.
                seed = seed * 1103515245 + 12345;
                // A slope with noise of 0 to 31 from the seed's top five bits: at x 10, y 2 the
                // slope gives 40 and the sample lies between 40 and 71. Sums over 255 wrap.
                const int v = (x * 3 + y * 5 + (int)(seed >> 27)) & 255;
                // linesize counts bytes and may be more than the row's samples, so rows are found
                // through it and not through the width.
                uint8_t* row = f->data[plane] + (size_t)y * f->linesize[plane];
                // Ten-bit samples take two bytes each; the shift by two spreads 0 to 255 over 0 to
                // 1020.
                if (deep)
                    reinterpret_cast<uint16_t*>(row)[x] = (uint16_t)(v << 2);
                else
                    row[x] = (uint8_t)v;
            }
    f->pts = 0;
    f->interlaced_frame = s->interlaced;
    f->top_field_first = 1;
    EXPECT_GE(avcodec_send_frame(c, f), 0);
    // The null frame ends the stream, so an encoder that holds frames back gives up its packet
    // now.
    avcodec_send_frame(c, nullptr);
    AVPacket* p = av_packet_alloc();
    if (avcodec_receive_packet(c, p) == 0)
        out.packet.assign(p->data, p->data + p->size);
    // Copied after the opening, when the context also holds the header data the encoder made.
    out.par = avcodec_parameters_alloc();
    avcodec_parameters_from_context(out.par, c);
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

// Starts a new check for each call, so the data is judged as the first packet of a stream, with
// nothing learned from an earlier one.
std::string damageOf(const AVCodecParameters* par, const std::vector<uint8_t>& data)
{
    PacketCheck check;
    packetCheckInit(&check, par, AVRational{25, 1});
    AVPacket* p = av_packet_alloc();
    av_new_packet(p, (int)data.size());
    memcpy(p->data, data.data(), data.size());
    const std::string found = packetDamage(&check, p);
    av_packet_free(&p);
    packetCheckFree(&check);
    return found;
}

// Finds the first match at or after from. Adding the pattern's size on the left of the comparison
// avoids an unsigned wrap when the data is shorter than the pattern. A miss fails the test but
// still returns 0, so the caller goes on.
size_t offsetOf(const std::vector<uint8_t>& d, std::vector<uint8_t> what, size_t from = 0)
{
    for (size_t i = from; i + what.size() <= d.size(); ++i)
        if (std::equal(what.begin(), what.end(), d.begin() + (long)i))
            return i;
    ADD_FAILURE() << "not in the packet";
    return 0;
}

using Change = std::function<void(std::vector<uint8_t>*)>;

struct Case {
    const Setup* setup;
    const char* what;
    Change change;
    std::string found;  // the start of the finding; empty: none
};

TEST(PacketDamage, EachCodecsStructure)
{
    av_log_set_level(AV_LOG_ERROR);
    const Change none = [](std::vector<uint8_t>*) {};
    // Captures the count by value, because the change runs after this call has returned. The count
    // must not exceed the packet's size. Cutting 1000 bytes takes the DNxHD frame from 606208 to
    // 605208, the number in its message.
    const auto cut = [](size_t bytes) {
        return Change([bytes](std::vector<uint8_t>* d) { d->resize(d->size() - bytes); });
    };
    const auto add = [](std::vector<uint8_t> bytes) {
        return Change(
            [bytes](std::vector<uint8_t>* d) { d->insert(d->end(), bytes.begin(), bytes.end()); });
    };
    // Overwrites without changing the length, so the range must lie inside the packet. For the
    // sequence header, 2D 02 40 at byte 4 holds two 12-bit numbers, 0x2D0 and 0x240: 720 by 576.
    const auto put = [](size_t at, std::vector<uint8_t> bytes) {
        return Change([at, bytes](std::vector<uint8_t>* d) {
            std::copy(bytes.begin(), bytes.end(), d->begin() + (long)at);
        });
    };
    // MJPEG: the scan follows SOS's segment.
    const Change restartOutOfCycle = [](std::vector<uint8_t>* d) {
        const size_t sos = offsetOf(*d, {0xFF, 0xDA});
        // The segment's length is big-endian and counts its own two bytes but not the marker: with
        // a length of 12 the scan starts at sos + 14.
        const size_t scan = sos + 2 + ((*d)[sos + 2] << 8 | (*d)[sos + 3]);
        // The cycle of restart markers begins at RST0, so an RST3 as the first one is out of turn.
        d->insert(d->begin() + (long)scan + 10, {0xFF, 0xD3});
    };
    const Change twoFields = [](std::vector<uint8_t>* d) {
        // Copied first, since inserting a vector's own range into itself is not allowed.
        const std::vector<uint8_t> field = *d;
        d->insert(d->end(), field.begin(), field.end());
    };
    const Change sequenceError = [](std::vector<uint8_t>* d) {
        // The count is given because the bytes begin with zeros, which would end an ordinary
        // string copy.
        std::copy_n("\x00\x00\x01\xB4", 4, d->begin() + (long)d->size() / 2);
    };
    const Change firstEndMarker = [](std::vector<uint8_t>* d) {
        // The search starts at 1 to pass the first field's header and find the second's. The byte
        // just before that is the last of the first field's end marker.
        const size_t second = offsetOf(*d, {0x00, 0x00, 0x02, 0x80, 0x01}, 1);
        (*d)[second - 1] = 0;
    };
    const Change half = [](std::vector<uint8_t>* d) { d->resize(d->size() / 2); };
    // One bit near the start: the slice sizes at the slices' ends stay whole, so only the CRC can
    // notice.
    const Change flip = [](std::vector<uint8_t>* d) { (*d)[10] ^= 0x10; };
    const Case cases[] = {
        {&kMjpeg, "as encoded", none, ""},
        {&kMjpeg, "two fields' images", twoFields, ""},
        {&kMjpeg, "SOI overwritten", put(0, {0}), "it does not open with SOI"},
        {&kMjpeg, "a segment's length overwritten", put(4, {0xFF, 0xF0}),
         "segment 0xFFFE at byte 2 runs past"},
        {&kMjpeg, "cut short", cut(100), "its scan runs to the end without EOI"},
        {&kMjpeg, "a restart marker out of its cycle", restartOutOfCycle,
         "restart marker RST3 comes where RST0"},
        {&kMjpeg, "bytes after EOI", add({1, 2, 3}), "3 bytes follow its EOI"},
        {&kImx, "as encoded", none, ""},
        {&kImx, "cut short", half, "picture 1's slices end at macroblock row"},
        {&kImx, "a sequence error code", sequenceError, "it carries a sequence error code"},
        {&kImx, "another size in its sequence header", put(4, {0x2D, 0x02, 0x40}),
         "its sequence header says 720x576, not the stream's 720x608"},
        {&kImx, "no start code first", put(2, {0x02}), "it does not open with a start code"},
        {&kDnxhd, "as encoded", none, ""},
        {&kDnxhd, "cut short", cut(1000),
         "its compression ID 1242 is unknown or gives more than its 605208 bytes"},
        {&kDnxhd, "the first field's end marker", firstEndMarker,
         "its first field's end-of-frame marker is missing"},
        {&kDnxhd, "its header prefix", put(3, {0x81}), "its header is broken"},
        {&kDnxhd, "bytes after its frame", add(std::vector<uint8_t>(700)),
         "its compression ID 1242 gives 606208 bytes a frame, not its 606908"},
        {&kFfv1, "as encoded", none, ""},
        {&kFfv1, "a byte of its first slice changed", flip, "slice 1 of 4 fails its CRC"},
        {&kFfv1, "cut short", cut(1), "its slices' sizes do not walk back to its start"},
        {&kFfv1NoCrc, "as encoded", none, ""},
        {&kFfv1NoCrc, "a byte added", add({0}), "its slices' sizes do not walk back to its start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup->name) + ": " + c.what);
        // Encoded again for each case, because the change spoils the packet.
        Encoded e = encodeOne(c.setup);
        ASSERT_FALSE(e.packet.empty());
        c.change(&e.packet);
        const std::string found = damageOf(e.par, e.packet);
        // An expected text of no length would match the start of any finding, so the undamaged
        // cases compare the whole string.
        if (c.found.empty())
            EXPECT_EQ(found, "");
        else
            EXPECT_EQ(found.substr(0, c.found.size()), c.found) << found;
        avcodec_parameters_free(&e.par);
    }
}

// FFV1 version 3 frames of random slices, each with its footer (size, status,
// CRC), damaged at random or not: the check (on threads for a large frame) finds
// what the plain walk and CRC loop here find.
TEST(PacketDamage, Ffv1SliceChecksAsThePlainLoop)
{
    const AVCRC* table = av_crc_get_table(AV_CRC_32_IEEE);
    std::mt19937 random(7);
    const auto bytes = [&](std::vector<uint8_t>* d, size_t n) {
        for (size_t i = 0; i < n; ++i)
            d->push_back((uint8_t)random());
    };
    std::vector<uint8_t> header;
    bytes(&header, 40);
    const uint32_t headerCrc = av_crc(table, 0, header.data(), header.size());
    header.resize(header.size() + 4);
    // Stored low byte first, the order in which av_crc over the data and its CRC together gives 0;
    // the slices below use the same property.
    AV_WL32(header.data() + header.size() - 4, headerCrc);
    AVCodecParameters* par = avcodec_parameters_alloc();
    par->codec_id = AV_CODEC_ID_FFV1;
    // FFmpeg wants extradata from its own allocator, with zeroed padding after it;
    // avcodec_parameters_free releases it with the parameters.
    par->extradata =
        static_cast<uint8_t*>(av_mallocz(header.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    par->extradata_size = (int)header.size();
    memcpy(par->extradata, header.data(), header.size());
    PacketCheck check;
    packetCheckInit(&check, par, AVRational{25, 1});
    // The reference: walks back from the end by the slice sizes, then checks the CRCs from the
    // front, so a broken walk is reported before a bad CRC and the first bad slice is the one
    // named.
    const auto plain = [&](const std::vector<uint8_t>& d) -> std::string {
        std::vector<size_t> starts;
        for (size_t end = d.size(); end > 0;) {
            // The stored size leaves out the 8-byte footer: 100 means a slice of 108 bytes. With
            // fewer than 8 bytes left no footer fits, and SIZE_MAX makes the test below fail.
            const size_t slice = end >= 8 ? AV_RB24(&d[end - 8]) + 8 : SIZE_MAX;
            if (slice > end)
                return "its slices' sizes do not walk back to its start";
            end -= slice;
            starts.insert(starts.begin(), end);
        }
        // The end is added as a last start, so slice k always runs from starts[k] to starts[k +
        // 1].
        starts.push_back(d.size());
        for (size_t k = 0; k + 1 < starts.size(); ++k)
            if (av_crc(table, 0, &d[starts[k]], starts[k + 1] - starts[k]))
                return "slice " + std::to_string(k + 1) + " of " +
                       std::to_string(starts.size() - 1) + " fails its CRC";
        return "";
    };
    AVPacket* p = av_packet_alloc();
    int damaged = 0, threaded = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> frame;
        const int slices = 1 + (int)(random() % 12);
        // Two rounds in three may have large slices. In the others a frame has at most 12 times
        // 2008 bytes, 24096, far below the size counted as threaded.
        const size_t most = round % 3 ? 150000 : 2000;
        for (int k = 0; k < slices; ++k) {
            const size_t start = frame.size(), n = 1 + random() % most;
            bytes(&frame, n);
            frame.resize(frame.size() + 8);
            // Taken after the resize, which may move the buffer. Here n is at most 150000, which
            // fits the footer's 24 bits.
            uint8_t* footer = &frame[start + n];
            AV_WB24(footer, (unsigned)n);
            footer[3] = 0;
            // The CRC covers the payload and the footer's first four bytes, size and status, hence
            // n + 4.
            AV_WL32(footer + 4, av_crc(table, 0, &frame[start], n + 4));
        }
        // The first frame teaches the check the footers' size.
        if (round > 0 && random() % 2) {
            ++damaged;
            // One to three bytes are changed, each by a nonzero XOR. They may fall in a footer as
            // well as in a payload, so both kinds of finding come up.
            for (int k = 1 + (int)(random() % 3); k > 0; --k)
                frame[random() % frame.size()] ^= (uint8_t)(1 + random() % 255);
        }
        threaded += frame.size() >= (1 << 18);
        av_new_packet(p, (int)frame.size());
        memcpy(p->data, frame.data(), frame.size());
        // Worked out from the bytes as they now are, not from whether damage was meant.
        const std::string want = plain(frame);
        EXPECT_EQ(packetDamage(&check, p), want) << "round " << round;
        if (round == 0) {
            ASSERT_EQ(want, "");
        }
        av_packet_unref(p);
    }
    // These two guard the test itself: they fail if the random choices hardly ever gave damaged or
    // large frames.
    EXPECT_GT(damaged, 100);
    EXPECT_GT(threaded, 50);
    av_packet_free(&p);
    packetCheckFree(&check);
    avcodec_parameters_free(&par);
}

}  // namespace

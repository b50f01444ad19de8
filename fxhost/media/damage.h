// Damage in a compressed video packet that shows without decoding it, for the
// packets a smart render copies (which are never decoded) and those of the span.
// Each codec's check walks the structure its pictures are built of, reading no
// more than headers, markers and lengths (and FFV1's slice CRCs):
//   every codec: the demuxer's corrupt flag;
//   DV: the frame's fixed size, and each DIF block's section, sequence and
//     number, which follow from its place in the frame (a dropout or a splice
//     breaks them);
//   ProRes: the frame header's size and "icpf";
//   DNxHD/DNxHR: the frame's size is the one its compression ID gives
//     (libavcodec's tables, through its parser), and each of its pictures (two
//     fields, or the frame) opens with the header prefix, has its macroblock
//     rows' offsets inside it, and ends with the end-of-frame marker;
//   MPEG-2: a sequence, group or picture header first, then for each picture
//     (one frame, or two fields) a slice for each macroblock row of its height,
//     in order, nothing that belongs to no video stream, and a sequence header of
//     the stream's size;
//   MJPEG: SOI first, the segments' lengths walking to the scan, a frame header
//     before it, restart markers in their cycle, EOI last (one image or two
//     fields);
//   FFV1 version 3: the slices' sizes in their footers walk back from the end to
//     the start, and with slice CRCs each slice's holds (earlier versions carry
//     nothing to check).
// What none of them sees (FFV1's CRCs aside) is damage inside the coded data
// that leaves the structure whole: that shows only when the picture is decoded.
#pragma once
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/dv_profile.h>
}

enum PacketCodec {
    PACKET_OTHER,
    PACKET_DV,
    PACKET_PRORES,
    PACKET_DNXHD,
    PACKET_MPEG2,
    PACKET_MJPEG,
    PACKET_FFV1
};

struct CrcPool;

struct PacketCheck {
    PacketCodec codec = PACKET_OTHER;
    const AVDVProfile* dv = nullptr;  // a DV stream's profile
    int fixedSize = 0;                // every packet's size, where the codec fixes it
    int width = 0, height = 0;        // the stream's
    // DNxHD: the context libavcodec's parser reports to.
    AVCodecContext* parsed = nullptr;
    // FFV1: version 3's slice footers, 3 bytes of size and, with slice CRCs, 5
    // more: learned from the first packet whose slices walk back to its start with
    // either (0 until then).
    bool ffv1Slices = false;
    int ffv1Trailer = 0;
    CrcPool* crcPool = nullptr;  // the threads that check a large frame's slices
    // MPEG-2: the sequence extension's progressive flag (the rows a frame has),
    // from the last sequence header.
    bool mpegProgressive = false;
};

void packetCheckInit(PacketCheck* check, const AVCodecParameters* par, AVRational rate);
void packetCheckFree(PacketCheck* check);
// What is wrong with the packet, or empty.
std::string packetDamage(PacketCheck* check, const AVPacket* packet);

// Damage in a compressed video packet that shows without decoding it, for the
// packets a smart render copies (which are never decoded) and those of the span:
// the demuxer's corrupt flag, a size other than the codec's fixed one, ProRes's
// frame header, and DV's DIF blocks (each block's section, sequence and number
// follow from its place in the frame; a dropout or a splice breaks them).
#pragma once
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/dv_profile.h>
}

struct PacketCheck {
    const AVDVProfile* dv = nullptr;  // a DV stream's profile
    int fixedSize = 0;                // every packet's size, where the codec fixes it
    bool prores = false;
};

void packetCheckInit(PacketCheck* check, const AVCodecParameters* par, AVRational rate);
// What is wrong with the packet, or empty.
std::string packetDamage(const PacketCheck* check, const AVPacket* packet);

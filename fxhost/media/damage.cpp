#include "fxhost/media/damage.h"

extern "C" {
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

}  // namespace

void packetCheckInit(PacketCheck* check, const AVCodecParameters* par, AVRational rate)
{
    *check = PacketCheck();
    check->prores = par->codec_id == AV_CODEC_ID_PRORES;
    if (par->codec_id != AV_CODEC_ID_DVVIDEO)
        return;
    check->dv = av_dv_codec_profile2(par->width, par->height, (AVPixelFormat)par->format, rate);
    if (check->dv)
        check->fixedSize = check->dv->frame_size;
}

std::string packetDamage(const PacketCheck* check, const AVPacket* packet)
{
    if (packet->flags & AV_PKT_FLAG_CORRUPT)
        return "the demuxer marks it corrupt";
    if (check->fixedSize && packet->size != check->fixedSize)
        return std::to_string(packet->size) + " bytes, not the " +
               std::to_string(check->fixedSize) + " of every frame";
    // A ProRes frame opens with its size and "icpf".
    if (check->prores && (packet->size < 8 || AV_RB32(packet->data) > (unsigned)packet->size ||
                          AV_RL32(packet->data + 4) != MKTAG('i', 'c', 'p', 'f')))
        return "its frame header is broken";
    if (check->dv) {
        const int block = dvBadBlock(check->dv, packet->data);
        if (block >= 0)
            return "DIF block " + std::to_string(block) + " of " +
                   std::to_string(check->dv->frame_size / kBlockBytes) + " is not in its place";
    }
    return "";
}

// libFuzzer target for the damage checks of copied video packets: the input is a
// codec (first byte), the stream's size and field order, a stream header and a
// packet, checked twice (as the first packet, and once a first was seen).
// Whatever the bytes, a check reads only inside the packet and says yes or no.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "fxhost/media/damage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const AVCodecID codecs[] = {AV_CODEC_ID_DVVIDEO,    AV_CODEC_ID_PRORES, AV_CODEC_ID_DNXHD,
                                AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MJPEG,  AV_CODEC_ID_FFV1};
    AVCodecParameters* par = avcodec_parameters_alloc();
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = codecs[data[0] % 6];
    par->width = (data[1] | data[2] << 8) % 8193;
    par->height = (data[3] | data[4] << 8) % 4097;
    par->format = data[5] & 1 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
    par->field_order = data[5] & 2 ? AV_FIELD_PROGRESSIVE : AV_FIELD_TT;
    size_t header = data[6];
    if (header > size - 7)
        header = size - 7;
    if (header) {
        par->extradata = (uint8_t*)av_mallocz(header + AV_INPUT_BUFFER_PADDING_SIZE);
        memcpy(par->extradata, data + 7, header);
        par->extradata_size = (int)header;
    }
    const size_t body = size - 7 - header;
    AVPacket* packet = av_packet_alloc();
    if (av_new_packet(packet, (int)body) == 0) {
        memcpy(packet->data, data + 7 + header, body);
        PacketCheck check;
        packetCheckInit(&check, par, AVRational{25, 1});
        (void)packetDamage(&check, packet);
        (void)packetDamage(&check, packet);
        packetCheckFree(&check);
    }
    av_packet_free(&packet);
    avcodec_parameters_free(&par);
    return 0;
}

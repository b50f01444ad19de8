// The encoder of a media output's video, set up like clip A's: its codec's
// parameters as far as the encoder allows (interlace, field order, colour
// description, aspect, profile, bit rate, and the settings that give A's stream
// header), so that encoded frames stand among A's copied packets.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/fieldPlan.h"
#include "fxhost/job/job.h"
#include "fxhost/media/convert.h"
#include "fxhost/media/framehead.h"
#include "fxhost/media/gop.h"

struct EncoderLike {
    std::string name;                        // A's, for messages
    const AVCodecParameters* par = nullptr;  // A's video
    AVRational rate{25, 1}, aspect{0, 1};
    FieldOrder order = FIELD_ORDER_TOP_FIRST;
    bool intraOnly = false;
    int firstPacketSize = 0;    // for a bit rate the container does not state
    bool sameCodec = true;      // the output takes A's codec (else only its pictures' shape)
    bool globalHeader = false;  // the container wants the stream header out of band
    const struct EncoderOptions* options = nullptr;  // the user's (null: none), set last
    // Long-GOP A's settings, for the whole video encoded again (null: not known).
    const GopSettings* gop = nullptr;
    int64_t averageRate = 0;  // A's video's bits a second (0: not known)
    bool oneThread = false;   // one of several encoders on threads of their own
    // A's first frame, whose headers the encoder's frames state too (null: none
    // read), and the frame of A's timeline that the encoder's first stands at
    // (MPEG-2's group timecode runs on from A's).
    const std::vector<uint8_t>* firstFrame = nullptr;
    int64_t startFrame = 0;
};

// The encoder of A's codec, where FFmpeg has more than one the one that made A's
// frames (ProRes: prores_ks, or prores_aw, whose frames name "fmpg" their creator).
const AVCodec* encoderFindLike(const AVCodecParameters* par,
                               const std::vector<uint8_t>* firstFrame);

// Whether a codec's every frame stands alone and its encoder keeps nothing from
// one frame to the next (DV, ProRes, DNxHD): its frames may then go to encoders on
// threads of their own, each frame's bytes the same whichever encoder made them.
bool encoderFramesStandAlone(AVCodecID codec);
// The bytes of every frame of intra-only MPEG-2 at a constant rate (IMX): the whole
// bytes the rate gives a frame (at 29.97 frames a second 208,541 of 50 Mb/s's
// 208,541.67), which encoded frames fill, the few short of it padded.
int64_t encoderFrameBytes(int64_t bitRate, AVRational rate);
// The user's options of the -c:v encoder, gathered once: FFmpeg's names and
// values in one dictionary, which the encoder's opening applies and from which
// it takes what it uses; -q:v (a quality scale) and -pix_fmt (a format the
// encoder takes) are read into fields, as FFmpeg's own tools read them.
struct EncoderOptions {
    AVDictionary* entries = nullptr;                   // "b", "g", "profile", "x264-params"...
    const std::vector<ParamSetting>* given = nullptr;  // as given, for messages
    AVPixelFormat format = AV_PIX_FMT_NONE;            // -pix_fmt (NONE: not given)
    int quality = -1;                                  // -q:v as a lambda (-1: not given)
};
// Gathers options for `codec`: false with a message for a quality scale that is
// no number or a format the encoder does not take.
bool encoderOptionsRead(const AVCodec* codec, const std::vector<ParamSetting>* given,
                        EncoderOptions* options, std::string* error);
void encoderOptionsFree(EncoderOptions* options);
// Whether -c:v names a video encoder that has every option given, each set
// once on an encoder of that codec to see that it takes the value (empty:
// options without -c:v are refused), before anything is read: false with the
// usage error's message.
bool encoderOptionsCheck(const std::string& codec, const std::vector<ParamSetting>* given,
                         std::string* error);
// An open encoder, or null with a message.
AVCodecContext* encoderOpenLike(const AVCodec* codec, const EncoderLike* like, std::string* error);
// A picture in any layout made ready for the encoder as frame `pts`: converted
// field by field into `scratch` (the encoder's layout, made writable here),
// flagged interlaced in the field order, with the encoder's colour description
// and aspect. False with a message.
bool encoderPrepare(const AVCodecContext* e, FieldConvert* convert, AVFrame* scratch,
                    const AVFrame* picture, int64_t pts, FieldOrder order, std::string* error);
// The prepared frame to the encoder. False with a message.
bool encoderSend(AVCodecContext* e, const AVFrame* scratch, std::string* error);
// Whether the encoder's stream header is A's, so that its packets and A's share one.
bool encoderSameHeader(const AVCodecContext* e, const AVCodecParameters* par);
// Why B's packets cannot stand among A's: empty when they can.
std::string encoderDiffers(const AVCodecParameters* a, const AVCodecParameters* b);
// The encoders a container takes, as -c:v choices for a message.
std::string encoderChoices(const AVOutputFormat* format);

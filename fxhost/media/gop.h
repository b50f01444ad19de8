// The GOP structure of a long-GOP video stream (MPEG-2, H.264), read from its
// packets' own headers, and what a span of it needs encoded again when the rest
// is copied:
//   gopReadPacket: one packet's picture (type, whether it opens a GOP and how,
//     reference, fields, display index from its PTS), from MPEG-2 start codes or
//     H.264 NAL units (Annex B, or length-prefixed as avcC gives it), every read
//     bounds-checked;
//   gopPlan: for display frames [first, last], the whole decode-order runs to
//     copy and the display frames to encode, such that every copied packet's
//     references are copied packets, with the reason for each widening;
//   gopSettings: the stream's encoder settings (profile, level, interlace,
//     matrices, GOP length and pattern, rates and buffers, VUI), and
//     gopEncoderSetup turning them into mpeg2video's or libx264's options.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

enum GopCodec { GOP_CODEC_NONE, GOP_CODEC_MPEG2, GOP_CODEC_H264 };

// A frame, or the two fields of one: a packet, or two where each field came in
// its own.
struct GopPicture {
    int packet = 0;           // its first packet's number, from 0 in decode order
    int packets = 1;          // 2: a field pair in two packets
    char type = '?';          // 'I', 'P' or 'B' (H.264: the frame's most dependent slice)
    bool opensGop = false;    // MPEG-2: a GOP header; H.264: an IDR, or an I with a recovery point
    bool closedGop = false;   // MPEG-2 closed_gop; H.264: an IDR
    bool brokenLink = false;  // MPEG-2 broken_link; H.264 the recovery point's
    bool idr = false;
    int recoveryFrames = -1;  // H.264 recovery_frame_cnt, -1 without the SEI
    bool reference = false;   // other pictures may predict from it
    int fields = 0;           // field pictures it holds (0: a frame picture)
    bool mbaff = false;       // H.264: a frame of macroblock-adaptive frame/field
    bool topFieldFirst = false;
    bool progressiveFrame = false;  // MPEG-2 progressive_frame
    int pictureStructure = 3;       // MPEG-2: 1 top, 2 bottom field first, 3 frame
    int temporalReference = 0;      // MPEG-2
    int frameNum = 0;               // H.264 frame_num
    bool headers = false;  // it carries the stream's headers (MPEG-2 sequence, H.264 SPS and PPS)
    int64_t pts = AV_NOPTS_VALUE;
    int display = -1;      // its place in display order, from 0 (gopFinish)
    int gop = -1;          // the GOP it belongs to, counted in decode order (gopFinish)
    int opener = -1;       // the picture that opens that GOP (gopFinish)
    int refsBefore = 0;    // its GOP's reference pictures decoded before it (gopFinish)
    bool leading = false;  // decoded after its GOP's I but displayed before it (gopFinish)
};

// MPEG-2 sequence-level headers and the first picture's coding extension.
struct GopMpeg2Header {
    bool seen = false;
    int width = 0, height = 0;
    int aspectCode = 0, rateCode = 0;
    int64_t bitRate = 0;    // bits per second (the header's 400 bit/s units)
    int vbvBufferSize = 0;  // in 16 kbit units
    int profileLevel = 0;   // profile_and_level_indication
    bool progressiveSequence = false;
    int chromaFormat = 1;  // 1 4:2:0, 2 4:2:2, 3 4:4:4
    bool lowDelay = false;
    int videoFormat = 5;
    int primaries = 2, transfer = 2, matrix = 2;  // 2: unspecified
    bool colourDescription = false;
    bool customIntra = false, customInter = false;
    uint8_t intraMatrix[64] = {}, interMatrix[64] = {};  // natural order
    // The first picture coding extension.
    int intraDcPrecision = 8;
    bool topFieldFirst = false, frameDct = false, alternateScan = false;
    int qScaleType = 0;
    bool intraVlc = false;
    bool vbr = false;      // vbv_delay 0xFFFF
    std::string timecode;  // the first GOP header's, "hh:mm:ss:ff" (";" drop frame)
};

// H.264 parameter sets, as far as the stream's settings and slice headers need.
struct GopH264Sps {
    bool seen = false;
    int profile = 0, constraints = 0, level = 0;
    int chromaFormat = 1, bitDepth = 8;
    bool separatePlanes = false;  // 4:4:4 coded as three pictures
    int log2MaxFrameNum = 4, pocType = 0, log2MaxPocLsb = 4;
    int maxRefFrames = 0;
    bool frameMbsOnly = true, mbaff = false;
    int widthMbs = 0, heightMapUnits = 0;
    int cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    int sarNum = 0, sarDen = 0;
    int videoFormat = 5;
    bool fullRange = false, colourDescription = false;
    int primaries = 2, transfer = 2, matrix = 2;
    uint32_t unitsInTick = 0, timeScale = 0;
    bool fixedRate = false;
    bool nalHrd = false, vclHrd = false, cbr = false;
    int64_t hrdBitRate = 0, hrdCpbSize = 0;  // bits per second, bits (the first CPB's)
    int cpbDelayBits = 24, dpbDelayBits = 24;
    bool picStruct = false;
    int maxReorder = -1, maxDecBuffering = -1;
};

struct GopH264Pps {
    bool seen = false;
    int sps = 0;
    bool cabac = false, bottomPocPresent = false, transform8x8 = false;
    bool weightedPred = false;
    int weightedBipred = 0;
};

struct GopStructure {
    GopCodec codec = GOP_CODEC_NONE;
    std::string name;                  // the clip's, for messages
    std::vector<GopPicture> pictures;  // in decode order
    int packets = 0;                   // read so far
    GopMpeg2Header mpeg2;
    // H.264: the parameter sets by id; lengthSize 0 for Annex B, else avcC's.
    GopH264Sps sps[32];
    GopH264Pps pps[256];
    int lengthSize = 0;
};

// A stream's structure before its first packet: its codec and, for H.264,
// avcC or Annex B parameter sets in its extradata. False with a message for a
// codec other than MPEG-2 and H.264 or a broken extradata.
bool gopInit(GopStructure* s, const AVCodecParameters* par, const std::string& name,
             std::string* error);
// The next packet in decode order, added to s->pictures (or to the last of
// them, where it holds the second field of its pair). False with a message (the
// packet's number and what is wrong) for headers that do not parse.
bool gopReadPacket(GopStructure* s, const uint8_t* data, int size, int64_t pts, std::string* error);
// After the last packet: display indices from the PTS, each picture's GOP and
// whether it leads its GOP's I. False with a message for a packet without PTS or
// two of one PTS.
bool gopFinish(GopStructure* s, std::string* error);

struct GopPlanOptions {
    // H.264: a copy may restart at an I with a recovery point, not only at an IDR
    // (the copied pictures' frame_num and POC then follow the encoded run's).
    bool resumeAtRecoveryPoint = false;
};

// The pictures (indices into s->pictures) a picture may predict from, by the structure's
// model: MPEG-2's anchors exactly; for H.264 every reference picture of its GOP
// before it, and those of the GOP before where its GOP's I does not cover it (a
// leading picture, one before the recovery point, or any picture of a GOP opened
// by a recovery point without `resumeAtRecoveryPoint`).
std::vector<int> gopReferences(const GopStructure* s, int picture, const GopPlanOptions* options);

// The plan speaks of packets (their numbers in decode order) and display frames;
// pictures' indices stay inside the structure.
struct GopSegment {
    bool encode = false;
    int first = 0, last = 0;  // copy: packets; encode: display frames
    // Encode: the packets to decode for its frames.
    int decodeFirst = 0, decodeLast = 0;
    std::vector<std::string> reasons;  // why it reaches beyond the span
};

// The output in order: copied runs and the one encoded run around display frames
// [first, last]. False with a message for a span outside the stream.
bool gopPlan(const GopStructure* s, int first, int last, const GopPlanOptions* options,
             std::vector<GopSegment>* segments, std::string* error);

// What the stream's encoder must be told to make pictures that stand among its
// own.
struct GopSettings {
    GopCodec codec = GOP_CODEC_NONE;
    int width = 0, height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVRational rate{0, 1}, aspect{0, 1};  // frame rate; sample aspect
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    bool fullRange = false;
    int videoFormat = 5;  // 5: unspecified
    bool interlaced = false, topFieldFirst = false;
    int profile = 0, level = 0;  // MPEG-2: FFmpeg's numbers; H.264: profile_idc, level_idc
    int gopLength = 0;           // N: pictures from one GOP start to the next
    int anchorDistance = 1;      // M: from one I or P to the next
    bool closedGops = true;
    int64_t bitRate = 0;     // MPEG-2: the sequence header's; H.264: the HRD's
    int64_t bufferSize = 0;  // bits: MPEG-2 vbv_buffer_size, H.264 the CPB
    bool constantRate = false;
    // A VBR stream states only its maximum rate: the encoder's average, from the
    // container where it says (0: three quarters of the maximum). Not the stream's.
    int64_t averageRate = 0;
    // MPEG-2
    bool frameDct = false, alternateScan = false, intraVlc = false, lowDelay = false;
    int intraDcPrecision = 8, qScaleType = 0;
    bool customIntra = false, customInter = false;
    uint8_t intraMatrix[64] = {}, interMatrix[64] = {};
    std::string timecode;
    // H.264
    bool cabac = false, mbaff = false, paff = false, transform8x8 = false;
    int refFrames = 0, bFrames = 0;
    bool bPyramid = false;
    bool weightedPred = false;
    bool nalHrd = false;
};

// The settings of a finished structure. False with a message where its headers
// lack what they need (no sequence header, no SPS).
bool gopSettings(const GopStructure* s, GopSettings* settings, std::string* error);
// Sets an encoder not yet open (mpeg2video or libx264) to the settings: its
// fields, and its private options in `options` for avcodec_open2.
void gopEncoderSetup(const GopSettings* settings, AVCodecContext* e, AVDictionary** options);
// The GOP timecode of display frame `frame`, counted on from the first GOP's
// (drop-frame where it is): empty where the stream has none or it does not parse.
std::string gopTimecodeAt(const GopSettings* settings, int frame);
// The differences of two settings as text ("bitRate 25000000 / 24000000"), empty
// when equal.
std::string gopSettingsDiff(const GopSettings* a, const GopSettings* b);

// What a clip's frames state in their own headers, read from its first frame,
// so that encoded frames state the same: MPEG-2's (IMX: intra-only 4:2:2 whose
// every picture carries its stream's headers) and ProRes's creator. And whether an
// MXF file is D-10 (IMX in MXF's D-10 mapping, every frame of one size), by the
// essence container its header partition names.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct Mpeg2Headers {
    bool sequence = false;     // a sequence header and its extension
    bool intraMatrix = false;  // the header loads one, in raster order
    uint16_t matrix[64] = {};
    int lowDelay = 0;
    bool displayExtension = false;
    int videoFormat = 5;  // the display extension's (5: unspecified)
    bool gop = false;     // a group of pictures header
    bool dropFrame = false;
    int hours = 0, minutes = 0, seconds = 0, pictures = 0;  // its timecode
    bool codingExtension = false;                           // the picture coding extension
    int dcPrecision = 0, qScaleType = 0, intraVlc = 0, alternateScan = 0;
};

// The headers that lead the first picture of a packet of MPEG-2 video.
Mpeg2Headers mpeg2HeadersRead(const uint8_t* data, int size);
// The creator a ProRes frame's header names ("Lavc", "fmpg", "apl0"), or "".
std::string proresCreator(const std::vector<uint8_t>* frame);
// A group's timecode `frames` frames on ("10:00:00:12", ";" before the frames where
// they drop), at `rate` frames a second.
std::string mpeg2TimecodeAfter(const Mpeg2Headers* headers, int rateNum, int rateDen,
                               int64_t frames);
// Whether an MXF file's header partition names a D-10 essence container.
bool mxfIsD10(const std::string& path);

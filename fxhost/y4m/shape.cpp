/*
 * Compares the parsed headers of two clips and, where they differ, builds one message that lists
 * each difference and an FFmpeg command that converts B to A's shape. Each check adds its text and
 * its filter through one lambda, so the filters run in the order of the checks. A separate check
 * warns of a frame rate above 30 that suggests progressive frames labelled interlaced. Nothing
 * here reads frames or changes a reader.
 */
#include "fxhost/y4m/shape.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>

namespace {

const char* orderName(FieldOrder order)
{
    return order == FIELD_ORDER_TOP_FIRST ? "top field first" : "bottom field first";
}

bool aspectKnown(const Y4mInfo* info) { return info->aspectNum > 0 && info->aspectDen > 0; }

std::string ratioText(int32_t num, int32_t den, char between)
{
    return std::to_string(num) + between + std::to_string(den);
}

// Drops the fraction, then the lowest bit: 5.9 gives 4 and 6.0 gives 6.
int32_t evenBelow(double v) { return (int32_t)v & ~1; }

// The filters that draw B's picture, of another pixel aspect, into A's frame:
// scaled to fit inside it with its shape kept, centred on a black border of whole
// lines of each field, and labelled with A's pixel aspect.
std::string fitFilters(const Y4mInfo* a, const Y4mInfo* b)
{
    // B's width counted in A's pixels. A 720x576 B at 16:15 against square pixels is 720 * 16 / 15
    // = 768 wide. Both aspects must be known, since their parts are divisors.
    const double widthInA =
        (double)b->width * b->aspectNum * a->aspectDen / ((double)b->aspectDen * a->aspectNum);
    // The smaller ratio makes the picture fit both ways: for 768x576 in 1920x1080 it is 1080 / 576
    // = 1.875, not 2.5.
    const double scale = fmin(a->width / widthInA, (double)a->height / b->height);
    // Adding 1 before evenBelow rounds to the nearest even number: 1440.0 becomes 1441 and then
    // 1440, while 1439.2 also gives 1440.
    int32_t w = evenBelow(widthInA * scale + 1), h = evenBelow(b->height * scale + 1);
    w = w < 2 ? 2 : w > a->width ? a->width : w;
    h = h < 2 ? 2 : h > a->height ? a->height : h;
    std::string filters = "scale=" + std::to_string(w) + ":" + std::to_string(h) + ":interl=1";
    // The offsets are even too, so that B's lines stay in their own field and its pixel pairs keep
    // their chroma. For 1440 in 1920 the left border is 240.
    if (w != a->width || h != a->height)
        filters += ",pad=" + std::to_string(a->width) + ":" + std::to_string(a->height) + ":" +
                   std::to_string(evenBelow((a->width - w) / 2.0)) + ":" +
                   std::to_string(evenBelow((a->height - h) / 2.0));
    return filters + ",setsar=" + ratioText(a->aspectNum, a->aspectDen, '/');
}

}  // namespace

// The message names what differs and the FFmpeg filters that make B match
// (fieldorder really moves the fields; scaling works field by field).
bool checkSameShape(const Y4mReader* a, const Y4mReader* b, const std::string& pathB,
                    std::string* error)
{
    const Y4mInfo& ia = a->info;
    const Y4mInfo& ib = b->info;
    std::string differences, filters;
    // An empty filter adds a difference without a filter of its own, for a case another filter
    // already handles.
    auto differ = [&](const std::string& what, const std::string& filter) {
        differences += (differences.empty() ? "" : ", ") + what;
        if (!filter.empty())
            filters += (filters.empty() ? "" : ",") + filter;
    };
    const bool otherSize = ia.width != ib.width || ia.height != ib.height;
    // Ratios are compared by cross products, so 2:2 equals 1:1. The parser's limit of 1000000000
    // keeps each product within 64 bits.
    const bool otherAspect =
        aspectKnown(&ia) && aspectKnown(&ib) &&
        (int64_t)ia.aspectNum * ib.aspectDen != (int64_t)ib.aspectNum * ia.aspectDen;
    if (otherSize)
        differ("size " + std::to_string(ib.width) + "x" + std::to_string(ib.height) + ", not " +
                   std::to_string(ia.width) + "x" + std::to_string(ia.height),
               otherAspect ? ""  // the pixel aspect's filters scale it too
                           : "scale=" + std::to_string(ia.width) + ":" + std::to_string(ia.height) +
                                 ":interl=1");
    if (otherAspect)
        differ("pixel aspect " + ratioText(ib.aspectNum, ib.aspectDen, ':') + ", not " +
                   ratioText(ia.aspectNum, ia.aspectDen, ':'),
               fitFilters(&ia, &ib));
    // The comparison is full against not full, so any other range value counts as limited.
    const bool fullA = ia.range == Y4M_RANGE_FULL, fullB = ib.range == Y4M_RANGE_FULL;
    if (fullA != fullB)
        differ(std::string("colour range ") + (fullB ? "full, not limited" : "limited, not full"),
               std::string("scale=in_range=") +
                   (fullB ? "full:out_range=limited" : "limited:out_range=full"));
    if (ia.order != ib.order)
        differ(std::string(orderName(ib.order)) + ", not " + orderName(ia.order),
               std::string("fieldorder=") + (ia.order == FIELD_ORDER_TOP_FIRST ? "tff" : "bff"));
    if ((int64_t)ia.rateNum * ib.rateDen != (int64_t)ib.rateNum * ia.rateDen)
        differ("frame rate " + ratioText(ib.rateNum, ib.rateDen, '/') + ", not " +
                   ratioText(ia.rateNum, ia.rateDen, '/'),
               "fps=" + ratioText(ia.rateNum, ia.rateDen, '/'));
    // With no difference the filter list is empty as well, and error is left untouched.
    if (differences.empty())
        return true;
    const bool stream = pathB == "-";
    *error = b->name + " does not match " + a->name + ": " + differences +
             "; convert it with: ffmpeg -i " + (stream ? std::string("INPUT") : pathB) + " -vf '" +
             filters + ",format=yuv422p' -f yuv4mpegpipe " +
             (stream ? std::string("out.y4m") : pathB + ".matched.y4m");
    return false;
}

std::string clipWarning(const Y4mInfo* info, const std::string& path)
{
    // 30000/1001 gives 30000 against 30030 and passes without a warning; 50/1 gives 50 against 30
    // and is warned about as 50 frames/s and 100 fields/s.
    if ((int64_t)info->rateNum <= 30 * (int64_t)info->rateDen)
        return "";
    const double rate = (double)info->rateNum / info->rateDen;
    char text[64];
    snprintf(text, sizeof text, "%.4g interlaced frames/s (%.4g fields/s)", rate, 2 * rate);
    return (path == "-" ? std::string("standard input") : path) + ": " + text +
           " is more than interlaced video has (25 or 29.97 frames/s); if these are progressive "
           "frames labelled interlaced, make real interlaced video of them: ffmpeg -i " +
           (path == "-" ? std::string("INPUT") : path) +
           " -vf 'interlace=scan=tff,format=yuv422p' -f yuv4mpegpipe out.y4m";
}

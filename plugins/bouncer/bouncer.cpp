#include "plugins/bouncer/bouncer.h"

#include <math.h>

#include "imagelib/yuv8fastcopyfulllinedim.h"

// Bounce frequency 5 pi / 2 and envelope frequency pi / 2, as the nearest doubles.
static const double kBounceFrequency = 7.853981633974483;
static const double kEnvelopeFrequency = 1.5707963267948966;

int32_t bouncerOffset(int32_t start, int32_t length, int32_t position, int32_t height)
{
    // The span wraps as 32-bit arithmetic would rather than overflowing.
    const double span = (double)(int32_t)((uint32_t)length - (uint32_t)start);
    const double h = (double)height;
    // Multiply before dividing: the order decides the last bits of the angle.
    const double a = (double)position * kBounceFrequency / span;
    const double b = (double)position * kEnvelopeFrequency / span;
    const double bounce = cos(a);
    const double d = (bounce < 0.0 ? -bounce : bounce) * h;
    const double drop = cos(b) * d;
    // A zero span makes the angles infinite or not a number, and so the drop; that
    // shows the incoming picture, as the end of the transition does. The test
    // below is false for not-a-number, which therefore never reaches the
    // conversion. |drop| <= h, so the conversion is always in range.
    if (!(drop > 0.0))
        return 0;
    return (int32_t)drop;
}

int32_t bouncerRender(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                      const ImageView* outgoing, const ImageView* out, const ImageRegion* region)
{
    const int32_t h = region->h;
    const int32_t offset = bouncerOffset(start, length, position, h);
    yuv8fastcopyregion(outgoing, out, region);
    // The incoming picture's upper offset lines lie above the field.
    for (int32_t k = 0; offset + k < h; ++k)
        yuv8fastcopyfullline(incoming, out, region, offset + k, k);
    return 0;
}

int32_t bouncerPicture(const BouncerValues*, TransitionPicture* p)
{
    return bouncerRender(0, p->span, p->position, &p->incoming, &p->outgoing, &p->out, &p->region);
}

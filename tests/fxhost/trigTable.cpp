// Prints digests of what Bouncer and the cube take from the C library's cos and
// sin: the raw bits over a spread of arguments, and the offsets and edges the
// two compute from them over every position of spans up to 1,000 fields and every
// angle and extent. Built for i386 and natively; native_libm.sh compares the two.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "plugins/bouncer/bouncer.h"
#include "plugins/pcube/pcube.h"

namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over 64-bit words
};

void add(Digest* d, uint64_t word)
{
    for (int i = 0; i < 8; ++i)
        d->h = (d->h ^ ((word >> 8 * i) & 0xFF)) * 1099511628211ull;
}

void addDouble(Digest* d, double x)
{
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    add(d, bits);
}

}  // namespace

int main()
{
    Digest raw, bouncer, cube;
    uint64_t x = 88172645463325252ull;  // xorshift
    for (int i = 0; i < 2000000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const double a = (double)(x >> 11) / 9007199254740992.0 * 16.0 - 8.0;
        addDouble(&raw, cos(a));
        addDouble(&raw, sin(a));
    }
    for (int32_t span = 1; span <= 1000; ++span)
        for (int32_t position = 0; position <= span; ++position)
            for (int32_t height : {1, 143, 288, 540, 16383})
                add(&bouncer, (uint32_t)bouncerOffset(0, span, position, height));
    for (int32_t angle = -90; angle <= 90; ++angle)
        for (int32_t extent = 0; extent <= 4096; ++extent)
            for (int32_t sign : {-1, 1})
                add(&cube, (uint32_t)pcubeEdgePosition(angle, extent, sign));
    printf("cos and sin %016llx\nbouncer %016llx\ncube %016llx\n", (unsigned long long)raw.h,
           (unsigned long long)bouncer.h, (unsigned long long)cube.h);
    return 0;
}

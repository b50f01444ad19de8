// Host library hostimage: opFreeImage, forwarded to the field provider that the
// host program installed in hostcore.
#include "host/fieldProvider.h"
#include "core/operator.h"

extern "C" int32_t opFreeImage(FieldImage* field)
{
    const FieldProvider* p = hostFieldProvider();
    if (p == nullptr || p->freeImage == nullptr)
        return -1;
    return p->freeImage(p->context, field);
}

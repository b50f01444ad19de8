// Host library hostcore: opGetField and opPutField, forwarded to the installed
// field provider. The provider record lives here; hostimage asks for it.
#include "host/fieldProvider.h"
#include "core/operator.h"

static FieldProvider installed;
static int32_t isInstalled;

extern "C" void hostInstallFieldProvider(const FieldProvider* provider)
{
    if (provider == nullptr) {
        isInstalled = 0;
        return;
    }
    installed = *provider;
    isInstalled = 1;
}

extern "C" const FieldProvider* hostFieldProvider(void)
{
    return isInstalled ? &installed : nullptr;
}

extern "C" FieldImage* opGetField(int32_t input, int32_t position)
{
    const FieldProvider* p = hostFieldProvider();
    if (p == nullptr || p->getField == nullptr)
        return nullptr;
    return p->getField(p->context, input, position);
}

extern "C" int32_t opPutField(FieldImage* field)
{
    const FieldProvider* p = hostFieldProvider();
    if (p == nullptr || p->putField == nullptr)
        return -1;
    return p->putField(p->context, field);
}

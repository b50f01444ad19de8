// An operator entry that calls memset, which the shell does not provide: building
// a plug-in from it must stop at the embedding step.
#include <string.h>

#include "operator/operatorEntry.h"

static OperatorTag descriptor[4];

extern "C" OperatorTag* GetOperatorInfo(void)
{
    memset(descriptor, 0, sizeof descriptor - (size_t)descriptor[0].value);
    return descriptor;
}

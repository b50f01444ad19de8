// A plug-in whose operator refuses its open message: fxhost's render, sheet and
// demo must stop on it with one message. It renders nothing.
#include "core/operator.h"

namespace {

int32_t refuseOpen(const OperatorMessage* message) { return message->type == OPMSG_OPEN ? -1 : 0; }

OperatorTag gTags[] = {
    {OPTAG_CLASS, 0},  // a transition
    {OPTAG_ACTION, (uintptr_t)refuseOpen},
    {OPTAG_IDENT, (uintptr_t) "refuses its open message"},
    {OPTAG_END, 0},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) OperatorTag* GetOperatorInfo(void)
{
    return gTags;
}

extern "C" __attribute__((visibility("default"))) int32_t
OperatorAction(const OperatorMessage* message)
{
    return refuseOpen(message);
}

// A plug-in that fails on purpose: its operator refuses its open message, so that
// fxhost's render, sheet and demo must stop on it with one message; built with
// FAIL_BY_CRASHING, it opens and then crashes on its first render message. It
// renders nothing.
#include "core/operator.h"

namespace {

int32_t refuseOpen(const OperatorMessage* message)
{
#ifdef FAIL_BY_CRASHING
    if (message->type == OPMSG_RENDER)
        *(volatile int32_t*)nullptr = 1;
    return 0;
#else
    return message->type == OPMSG_OPEN ? -1 : 0;
#endif
}

OperatorTag gTags[] = {
    {OPTAG_CLASS, 0},  // a transition
    {OPTAG_ACTION, (uintptr_t)refuseOpen},
#ifdef FAIL_BY_CRASHING
    {OPTAG_IDENT, (uintptr_t) "crashes on its first render"},
#else
    {OPTAG_IDENT, (uintptr_t) "refuses its open message"},
#endif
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

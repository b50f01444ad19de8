// The two functions a plug-in exports to the host. The first GetOperatorInfo call
// links the operator object and routes the descriptor's action entry through
// OperatorAction; later calls only ask the object for its (same) tag list.
#include "shell/loader.h"

#define FIELDFX_EXPORT __attribute__((visibility("default")))

typedef int32_t (*OperatorActionFunction)(const OperatorMessage* message);

namespace {

OperatorActionFunction savedAction;

}  // namespace

extern "C" FIELDFX_EXPORT int32_t OperatorAction(const OperatorMessage* message);

// Saves every OPTAG_ACTION value (the last one stays) and puts OperatorAction in
// its place. Reads nothing after the zero tag.
static void redirectActions(OperatorTag* list)
{
    for (OperatorTag* pair = list; pair->tag != OPTAG_END; ++pair) {
        if (pair->tag != OPTAG_ACTION)
            continue;
        savedAction = reinterpret_cast<OperatorActionFunction>(pair->value);
        pair->value = reinterpret_cast<uintptr_t>(&OperatorAction);
    }
}

extern "C" FIELDFX_EXPORT OperatorTag* GetOperatorInfo(void)
{
    if (loadedObject.entry)
        return loadedObject.entry();
    loadOperatorObject();
    if (!loadedObject.entry)
        return nullptr;
    OperatorTag* list = loadedObject.entry();
    if (list)
        redirectActions(list);
    return list;
}

// Hands the host's message on unchanged; the call compiles to a jump, so the
// object's action function returns straight to the host.
extern "C" FIELDFX_EXPORT int32_t OperatorAction(const OperatorMessage* message)
{
    OperatorActionFunction action = savedAction;
    if (!action)
        return -1;
    return action(message);
}

// The operator unit every transition of the shared units has: the descriptor from
// its declaration, and an action entry whose render runs its picture routine over
// the shared transition flow with the records' values. The build gives the unit a
// header of the plug-in's own (thisPlugin.h, in an include folder of its own) that
// names the declaration, the values record, the routine and its span rule.
#include "thisPlugin.h"

#include "operator/operatorEntry.h"
#include "operator/transitionFlow.h"

#define OPERATOR_DECLARATION THIS_DECLARATION
#define OPERATOR_VALUES THIS_VALUES
#include "operator/defineOperator.h"

static int32_t renderField(const OperatorMessage* message)
{
    TransitionFields t;
    if (transitionBegin(message, THIS_SPAN, &t) != 0)
        return -1;
    const THIS_VALUES values = operatorValues();
    TransitionPicture picture = {t.view1,  t.view0,         t.out,
                                 t.region, message->length, message->position};
    return transitionEnd(&t, THIS_PICTURE(&values, &picture));
}

static int32_t actionEntry(const OperatorMessage* message)
{
    if (message->type == OPMSG_RENDER)
        return renderField(message);
    return 0;  // open, close and unknown types: nothing to do
}

// The operator unit of every matte wipe: the descriptor comes from the wipe's
// line of wipes.def, and the action is the one all wipes share (open decodes the
// pattern, close frees it and the engine's matte cache, render runs the engine).
// The build compiles this unit once per wipe, each time with a generated header,
// thisWipe.h, that names the line (see plugins/wipes/wipeDeclaration.h).
#include "operator/matteWipeFlow.h"
#include "plugins/wipes/wipeDeclaration.h"
#include "thisWipe.h"

#define WIPE WIPE_ONLY_THIS_ONE
#define OPERATOR_DECLARATION "plugins/wipes/wipes.def"
#include "operator/defineOperator.h"

static int32_t actionEntry(const OperatorMessage* message)
{
    return wipeAction(message, &direction);
}

// An operator whose tag list is empty: its first tag word is 0. The action pair
// after it lies beyond the end of the list and must stay untouched.
#include "operator/operatorEntry.h"

static OperatorTag descriptor[] = {{OPTAG_END, 0}, {OPTAG_ACTION, 0x1234}};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor; }

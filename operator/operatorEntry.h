// The one entry point that every operator unit exports. Each unit defines it with
// the same name, so a program (or operator object) holds exactly one operator
// unit. The action function is reached through the list's OPTAG_ACTION value.
#pragma once
#include "core/operator.h"

extern "C" OperatorTag* GetOperatorInfo(void);

typedef int32_t (*OperatorActionFunction)(const OperatorMessage* message);

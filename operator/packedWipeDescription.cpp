// The description slot of the packed wipes' template (matte/packedWipe.h), in
// the plug-in's shell library: the operator object carries no description, and
// fxhost reads this one where its catalogue has none.
#include "matte/packedWipe.h"

extern "C" __attribute__((visibility("default")))
const char OperatorDescription[PACKED_DESCRIPTION_CAPACITY] = PACKED_MARK_DESCRIPTION;

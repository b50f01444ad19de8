// The operator unit of the packed wipes' template (matte/packedWipe.h): a
// matte wipe like the others, with a listed direction record whose label and
// item ids are those of a wipe of wipes.def (the generated thisWipe.h picks the
// first listed one), so that every host has their texts. Its identification text
// is a slot: the mark, then zeros up to the slot's capacity.
#include "matte/packedWipe.h"
#include "operator/matteWipeFlow.h"
#include "plugins/wipes/wipeDeclaration.h"
#include "thisWipe.h"

#undef WIPE_DECLARATION
#define WIPE_DECLARATION(name, variant, listing, label, identText, summary, description)           \
    OPERATOR(fx2_packed, TRANSITION, PACKED_MARK_IDENT,                                            \
             WIPE_SUMMARY("a grey picture of your own"), "", WIPE_DIRECTION_LISTED(label))
#define OPERATOR_IDENT_SIZE(identText) PACKED_IDENT_CAPACITY
#define WIPE WIPE_ONLY_THIS_ONE
#define OPERATOR_DECLARATION "plugins/wipes/wipes.def"
#include "operator/defineOperator.h"

static int32_t actionEntry(const OperatorMessage* message)
{
    return wipeAction(message, &direction);
}

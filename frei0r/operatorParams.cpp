// The operators' parameters as the frei0r layer sees them.
#include "frei0r/operatorParams.h"

#include <string.h>

namespace {

const char* const kDirectionItems[] = {"forward", "reverse", nullptr};
// The cube masks the chosen index with 3, so these four fill its range exactly; a fifth item would
// wrap round to up (4 & 3 = 0).
const char* const kTurnItems[] = {"up", "right", "down", "left", nullptr};
// Position is the value: sepia is 3. filmSettingsFromParams treats an index outside 0..4 as item
// 0, so an item added here alone would render as colour.
const char* const kToneItems[] = {"colour", "grey", "warm", "sepia", "deep-sepia", nullptr};

const OperatorParamSpec kWipeParams[] = {
    {"direction",
     "forward: the incoming picture appears where the pattern is darkest first; "
     "reverse: where it is brightest first",
     OPERATOR_PARAM_CHOICE, 0, 1, 0, kDirectionItems},
};

const OperatorParamSpec kCubeParams[] = {
    {"turn", "which way the cube turns: up, right, down or left", OPERATOR_PARAM_CHOICE, 0, 3, 0,
     kTurnItems},
};

const OperatorParamSpec kFilmParams[] = {
    {"tone",
     "the picture's colour: colour keeps it, grey takes the colour out, warm, sepia and "
     "deep-sepia tint the grey picture more and more brown",
     OPERATOR_PARAM_CHOICE, 0, 4, 0, kToneItems},
    {"wear", "how many specks, hairs and scratches", OPERATOR_PARAM_NUMBER, 0, 100, 30, nullptr},
    {"spare", "reserved, no visible effect", OPERATOR_PARAM_NUMBER, 0, 100, 30, nullptr},
    {"weave", "how much the picture shakes, as in a worn projector", OPERATOR_PARAM_NUMBER, 0, 100,
     0, nullptr},
};

// look must be a string literal, because it is joined to the prefix by literal concatenation; the
// 1 is the entry count of kWipeParams.
#define WIPE(name, look)                                                                           \
    {                                                                                              \
        name, 2, "A matte wipe: " look, 1, kWipeParams                                             \
    }

// The number before each parameter table must equal its entry count, 4 for film, since a bare
// pointer carries no length; bouncer pairs 0 with a null table.
const OperatorSpec kOperators[] = {
    WIPE("fly", "the incoming picture sweeps in along diagonal bands."),
    WIPE("swap1", "the incoming picture appears in fine horizontal lines."),
    WIPE("swap2", "the incoming picture sweeps across the upper and the lower half."),
    WIPE("swirl2", "the incoming picture turns in along a two-armed spiral."),
    WIPE("raster", "the incoming picture grows out of a grid of soft squares."),
    WIPE("polar", "the incoming picture opens in rays from the centre."),
    WIPE("swirl1", "the incoming picture turns in along a many-armed swirl."),
    {"bouncer", 2,
     "The incoming picture falls in from above over the outgoing one, bounces twice and "
     "comes to rest.",
     0, nullptr},
    {"pcube", 2,
     "The outgoing and the incoming picture are two faces of a cube that turns, with a "
     "perspective widening.",
     1, kCubeParams},
    {"film", 1,
     "Old film: a grey or warm-tinted tone, weave, specks, hairs and scratches. The top "
     "field (or a progressive frame) is woven and gets specks and hairs; both fields are "
     "toned and scratched.",
     4, kFilmParams},
};

}  // namespace

// Matches the exact, case-sensitive name, which must not be null. The result points into the
// static table, so it stays valid for the whole run and is not to be freed; an unknown name gives
// null.
const OperatorSpec* operatorSpec(const char* name)
{
    // Bound by reference so that the address returned is the table entry's; a copy would die with
    // the loop.
    for (const OperatorSpec& spec : kOperators)
        if (strcmp(spec.name, name) == 0)
            return &spec;
    return nullptr;
}

// What a line of wipes.def declares: a matte wipe plug-in fx2_<name>, a two-input
// transition with one direction choice (label id label, items label + 1 and
// label + 2), in the forms of core/catalogue.h. What every wipe shares is said
// here once; the line gives the rest.
#pragma once

#define WIPE_DECLARATION(name, variant, listing, label, identText, summary, description)           \
    OPERATOR(fx2_##name, TRANSITION, identText, WIPE_SUMMARY(summary),                             \
             description " " WIPE_EDGE_DESCRIPTION, WIPE_DIRECTION_##listing(label))

// The one line the editors list a matte wipe with: what kind it is, then the line's
// few words (the matte transition and the packed wipes give theirs too).
#define WIPE_SUMMARY(words) "Matte wipe: " words

#define WIPE_EDGE_DESCRIPTION                                                                      \
    "Along the edge of the change the two clips are mixed half and half over a "                   \
    "narrow band, which softens it."

#define WIPE_DIRECTION_LISTED(label)                                                               \
    CHOICE(direction, label, 0, "direction", "Direction", WIPE_DIRECTION_DESCRIPTION,              \
           WIPE_DIRECTION_ITEMS(label))
#define WIPE_DIRECTION_UNLISTED(label)                                                             \
    HIDDEN_CHOICE(direction, label, 0, "direction", "Direction", WIPE_DIRECTION_DESCRIPTION,       \
                  WIPE_DIRECTION_ITEMS(label))
#define WIPE_DIRECTION_ITEMS(label)                                                                \
    ITEM(label + 1, "forward", "Forward") ITEM(label + 2, "reverse", "Reverse")
#define WIPE_DIRECTION_DESCRIPTION                                                                 \
    "The order in which the picture changes. forward: as described for the wipe; "                 \
    "reverse: the other way round, so the parts that changed last change first. Either "           \
    "way the transition goes from the outgoing clip to the incoming one."

// Picking one line. An operator unit is built for one wipe: the build gives it a
// header (thisWipe.h) that defines FIELDFX_THIS_WIPE_<name> as WIPE_THIS_ONE for
// that wipe. WIPE_ONLY_THIS_ONE then expands that wipe's line as WIPE_DECLARATION
// and every other line to nothing.
#define WIPE_THIS_ONE ~, 1
#define WIPE_ONLY_THIS_ONE(name, ...)                                                              \
    WIPE_PICK(WIPE_SECOND(FIELDFX_THIS_WIPE_##name, 0, ~))(name, __VA_ARGS__)
#define WIPE_SECOND(...) WIPE_SECOND_OF(__VA_ARGS__)
#define WIPE_SECOND_OF(first, second, ...) second
#define WIPE_PICK(chosen) WIPE_PICK_OF(chosen)
#define WIPE_PICK_OF(chosen) WIPE_PICK_##chosen
#define WIPE_PICK_1 WIPE_DECLARATION
#define WIPE_PICK_0(...)

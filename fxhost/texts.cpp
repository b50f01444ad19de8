/*
 * Maps the numeric ids of labels and items to a command-line key and a display text. hostText
 * scans a constant table and returns a pointer into it, so the result stays valid for the whole
 * run and is not to be freed.
 */
#include "fxhost/texts.h"

namespace {

// Ids must stay unique, since the first match wins. Keys may repeat: "direction" stands under 111
// and 401 among others, so a key alone does not identify an entry.
const HostText kTexts[] = {
    // Cube turn: the items are ids 1, 3, 5, 7.
    {1, "up", "Up"},
    {3, "right", "Right"},
    {5, "down", "Down"},
    {7, "left", "Left"},
    {111, "direction", "Direction"},
    {112, "forward", "Forward"},
    {113, "reverse", "Reverse"},
    {331, "turn", "Turn"},
    {381, "tone", "Tone"},
    {382, "colour", "Colour"},
    {383, "grey", "Grey"},
    {385, "warm", "Warm grey"},
    {386, "sepia", "Sepia"},
    {387, "deep-sepia", "Deep sepia"},
    {388, "wear", "Wear"},
    {389, "wear-help", "Specks, hairs and scratches, 0 to 100"},
    {390, "spare", "Spare"},
    {391, "spare-help", "Reserved, no visible effect"},
    {392, "weave", "Weave"},
    {393, "weave-help", "Unsteadiness of the picture, 0 to 100"},
    {401, "direction", "Direction"},
    {402, "forward", "Forward"},
    {403, "reverse", "Reverse"},
    {411, "direction", "Direction"},
    {412, "forward", "Forward"},
    {413, "reverse", "Reverse"},
    {441, "direction", "Direction"},
    {442, "forward", "Forward"},
    {443, "reverse", "Reverse"},
    {451, "direction", "Direction"},
    {452, "forward", "Forward"},
    {453, "reverse", "Reverse"},
    {501, "direction", "Direction"},
    {502, "forward", "Forward"},
    {503, "reverse", "Reverse"},
    {511, "direction", "Direction"},
    {512, "forward", "Forward"},
    {513, "reverse", "Reverse"},
};

}  // namespace

const HostText* hostText(int32_t id)
{
    // The loop variable must be a reference: the address returned is that of the table entry, not
    // of a local copy.
    for (const HostText& t : kTexts)
        if (t.id == id)
            return &t;
    return nullptr;
}

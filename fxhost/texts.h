// The host's texts for the label and item ids of the plug-ins' parameters, and
// the short names used on the command line (--set direction=reverse).
#pragma once
#include <stdint.h>

struct HostText {
    int32_t id;
    const char* key;   // command-line name
    const char* text;  // what a user reads
};

// The entry for an id, or null for an id the host has no text for.
const HostText* hostText(int32_t id);

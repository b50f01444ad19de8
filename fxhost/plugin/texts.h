// The host's texts for the ids in the plug-ins' parameter records, and the short
// names used on the command line (--set direction=reverse), taken from the
// plug-ins' declarations (core/catalogue.h).
#pragma once
#include <stdint.h>

#include <string>

struct HostText {
    int32_t id;
    const char* key;          // command-line name
    const char* text;         // what a user reads
    const char* description;  // a parameter's plain-words description, or null
};

// The entry for an id, or null for an id the host has no text for. A parameter's
// label id gives its key, name and description; a number's second id its key and
// description (as text); an item id the item's key and name.
const HostText* hostText(int32_t id);

// What a plug-in (by file name without ".so", "fx2_fly") looks like, or null.
const char* hostPluginDescription(const char* plugin);

// text as lines of at most 80 columns, each starting with indent and ending with a
// newline; words are not broken.
std::string hostTextWrapped(const char* text, const std::string& indent);

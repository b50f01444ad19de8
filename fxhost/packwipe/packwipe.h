// fxhost pack-wipe: a matte wipe plug-in (fx2_NAME.so) made from a grey picture,
// by filling the slots of the packed wipes' template (matte/packedWipe.h) in
// a copy of its bytes: the picture stretched to the grid (matte/gridResample.h)
// and compressed with zlib, the identification text and the description.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/y4m/output.h"

struct PackWipe {
    std::string picture;      // a PGM or PNG file
    std::string name;         // the plug-in becomes fx2_<name>.so
    std::string dir;          // where it is written; empty: the current folder
    std::string ident;        // empty: packDefaultIdent
    std::string description;  // empty: packDefaultDescription
    Overwrite overwrite = OVERWRITE_ASK;
};

// A name is 1 to 32 lower-case letters, digits and '_', and no built-in
// plug-in's.
bool packNameValid(const std::string& name, std::string* error);

// What the command line gives, before anything is read: the name, and the ident
// and description where given (empty: the defaults), which must fit their slots
// and hold no control character.
bool packArgumentsValid(const std::string& name, const std::string& ident,
                        const std::string& description, std::string* error);

// "$Id: <name> packed from <picture's file name> $".
std::string packDefaultIdent(const std::string& name, const std::string& picture);
// A wipe packed from the picture: dark parts first forward, light ones reversed.
std::string packDefaultDescription(const std::string& picture);

// Fills the template's slots in a copy (plugin): the grid stream, the ident and
// the description. Fails with a message for a template whose slots do not match
// (each mark found once, followed by zeros up to its capacity; the pattern record
// empty) or for contents over a slot's capacity.
bool packFill(const uint8_t* templ, size_t size, const std::vector<uint8_t>& stream,
              const std::string& ident, const std::string& description,
              std::vector<uint8_t>* plugin, std::string* error);

// Where a template's slots start (the pattern record's mark for the pattern),
// found and checked as packFill does. Fails with packFill's messages.
struct PackSlots {
    size_t stream = 0, ident = 0, description = 0, pattern = 0;
};
bool packSlots(const uint8_t* templ, size_t size, PackSlots* at, std::string* error);

// What packFill put in a plug-in.
struct PackedContents {
    std::vector<uint8_t> stream;
    std::string ident, description;
};
// Reads a plug-in that packFill made from this template: true with its contents
// when every byte outside the slots is the template's and the stream's length
// fits its slot; false for any other file.
bool packRead(const uint8_t* templ, size_t size, const PackSlots* at, const uint8_t* plugin,
              size_t pluginSize, PackedContents* contents);

// The command: reads the picture, stretches and compresses it, fills a copy of
// the template and writes <dir>/fx2_<name>.so, mode 0755 (less the umask), under
// a temporary name renamed into place, so that a failure leaves nothing behind.
// *note tells what was written and how the picture was resampled.
bool packWipe(const PackWipe* pack, const uint8_t* templ, size_t size, std::string* note,
              std::string* error);

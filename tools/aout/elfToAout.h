// Turns an i386 ELF32 relocatable object (what `ld -m elf_i386 -r` makes of an
// operator's units) into the a.out OMAGIC relocatable object that the plug-in
// shell embeds and links at run time.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

// Returns true and fills aout on success; otherwise returns false and says in
// error what the object holds that the a.out object cannot express.
bool convertElfToAout(const std::vector<uint8_t>& elf, std::vector<uint8_t>* aout,
                      std::string* error);

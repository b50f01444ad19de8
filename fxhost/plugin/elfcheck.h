// Checks a plug-in file before the dynamic loader maps it: a file cut short or of
// another kind would fault inside the loader instead of failing with a message.
#pragma once
#include <stdint.h>

#include <string>

// True when the file is a complete i386 ELF shared object: its header, program
// headers, segments and section headers all lie within the file.
bool elfCheckPlugin(const std::string& path, std::string* error);

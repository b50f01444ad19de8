// A clip's file's facts through libavformat (facts.cpp).
#pragma once

#include <string>

struct ConformFacts;

// False with error ("clip.mov: Invalid data found when processing input").
bool conformReadFacts(const char* path, ConformFacts* facts, std::string* error);

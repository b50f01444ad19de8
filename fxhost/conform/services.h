// The compositors among MLT's transitions (services.cpp).
#pragma once

#include <string>

struct ConformTransition;

// qtblend, composite, frei0r.cairoblend: they put the upper track over the lower.
bool conformIsCompositor(const char* service);

// Whether compositor `t` puts an opaque upper frame over the whole lower one
// unchanged (a width x height frame); else false with why ("qtblend rect ...").
bool conformCoversWhole(const ConformTransition* t, int width, int height, std::string* why);

// Rendering with a plug-in: its open and close messages, one field, and both
// fields of a frame in time order.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "fxhost/plugin/plugin.h"
#include "fxhost/y4m/y4m.h"

// Sends the plug-in its open message, before the first render; a plug-in that
// refuses it fails the job with a message. renderStop sends the close message.
bool renderStart(const Plugin* plugin, std::string* error);
void renderStop(const Plugin* plugin);

// Renders one field: input 0 (and input 1 for a transition) as yuv8 pictures of
// width x fieldHeight; the result replaces *input0. The plug-in may use input 1
// as scratch space. Fails with a message when the plug-in fails the field or
// hands fields back wrongly.
bool renderField(const Plugin* plugin, std::vector<uint8_t>* input0, std::vector<uint8_t>* input1,
                 int32_t width, int32_t fieldHeight, const int16_t clip[4], int32_t parity,
                 int32_t length, int32_t position, std::string* error);

// Renders both fields of a frame of the clip's shape in time order, in place:
// `frame` (input 0) becomes the output frame; `second` is input 1 of a
// transition, null for an effect. Each field stands where the field plan places
// it (fieldPlanFrame). `fields` are work space, kept from frame to frame.
bool renderFrameFields(const Plugin* plugin, const Y4mInfo* info, const int16_t clip[4],
                       uint8_t* frame, const uint8_t* second, const FieldPlacement* placement,
                       std::vector<uint8_t> fields[2], std::string* error);

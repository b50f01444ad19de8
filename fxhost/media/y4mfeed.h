// Media clips for the i386 program's own commands (frame, sheet, and a render
// into YUV4MPEG2): each clip decoded on a thread of its own, converted field by
// field to 8-bit 4:2:2, and written as YUV4MPEG2 into a pipe that the program
// reads in the clip's place.
#pragma once
#include <string>
#include <vector>

#include "core/fieldPlan.h"
#include "fxhost/media/launch.h"

// Runs the program with the front's arguments, the media clips among them
// replaced by pipes; returns its exit status (or 1 after a message).
int y4mFeedRun(const I386Program* program, int argc, char** argv,
               const std::vector<std::string>& mediaClips, FieldOrder fieldOrder);

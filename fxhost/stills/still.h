// Stills: one frame of a plug-in's output as a picture, for previews.
//
// The frame is the one `fxhost render` with the same clips, --duration and
// --offset writes at time `at` of its output: for a transition, A up to the
// offset, the transition, then B; for an effect, clip A with the effect over its
// span. The time is read as --offset is, to the nearest frame at A's rate ("1.2"
// at 25 frames/s is frame 30, "12f" frame 12, counted from 0), so --at equal to
// --offset shows the first frame of the transition or the effect. A rendered frame
// has both fields rendered at their positions, as render renders them (the first
// field in time at the frame's position in the span, the second one on); frames
// outside the transition or the effect are A's or B's as they are. The whole
// frame is written as an RGB picture converted as sheet tiles are: PNG, JPEG, BMP
// or TGA as the output's extension names.
//
// Without clips the built-in test pictures stand in (a 720x576 frame of two test
// fields, 25 frames/s, top field first), and a transition given only A goes to the
// test picture as B, at A's size and field order. A test picture is one frame held
// as long as the timeline needs: as A, the offset (default 0) and the duration
// (default one second), as B, the duration; so the output of two test pictures is
// the transition alone (after --offset frames of A).
//
// A time at or beyond the output's end is refused with the output's length; so
// are clips that `render` would refuse (too short for the transition or the
// effect, of different shapes). Clips are read up to the frame, a pipe too (the
// frames before it read and dropped), and on only where a render would need more
// of them: to the end of a piped A whose length places the transition, and to the
// end of the transition or the effect in a stream. An effect renders the frames of
// its span before the one shown too, and drops them: an effect may carry state
// from frame to frame (Film does), and so the still is the frame a render makes.
// The output is checked first: never one of the inputs, replaced only as -y or -n
// say, and left behind only when complete. The timeline or span and the clip
// rectangle come from render's plan (fxhost/render/renderplan.h).
#pragma once
#include <string>

#include "fxhost/job/job.h"
#include "fxhost/plugin/plugin.h"

// The job's clips: none, A, or A and B (the test picture stands in for the
// others); it takes --at, --duration, --offset, --clip, -y and -n.
bool renderStill(const Plugin* plugin, const Job* job, std::string* error);

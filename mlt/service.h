// The module's services: a transition fieldfx.<name> for every transition of the
// catalogue, a filter fieldfx.<name> for every effect. Each works on MLT's yuv422
// frames, split into the pictures the frame holds (its two fields in time order,
// or the whole frame), and renders them all in one go on the whole frame, so
// MLT's `threads` changes nothing.
//
// Where a transition's frame stands: frame k = position - in of a transition of
// N = out - in + 1 frames is frame k of a span of N frames (core/fieldPlan.h), as
// fxhost places frame k of an N-frame transition. Set, the animatable `progress`
// p (0..1) replaces k / N: the frame's first picture stands at p x span, rounded,
// the second one picture later.
//
// Which frame is input 0 (the outgoing clip) and which input 1: while the frames
// are made, the clips of the tracks a_track and b_track at the frame's position
// are looked up in the tracks' playlists (through a tractor of playlists, such as
// a Kdenlive track, to its highest one with a clip there), so the clip that ends
// in the transition and the clip that begins in it are told apart wherever an
// editor put them: a same-track mix whose outgoing clip is on b_track, or a
// composition at the end of the upper clip, runs from b to a. Where the tracks do
// not tell (a track that is no playlist, as melt's -mix makes; both clips ending,
// or both beginning, alike; the ends and the beginnings pointing different
// ways), it runs from a_track to b_track. `reverse` = 1 swaps the two. The
// picture is rendered into a's image either way, the frame MLT shows.
//
// The field order comes from the frame as MLT reports it (its `progressive` and
// `top_field_first`, after MLT has brought the clip to the consumer's order); a
// `field order` property (progressive, top first, bottom first) overrides it,
// `auto` or none reads the frame.
//
// A filter's frame k (from its in point, mlt_filter_get_position) renders as frame
// k of a render from its in point in order, however frames are asked for: a kind
// with state from frame to frame (Film) is brought there first (kindSeekFrame).
//
// Parameters are read on every frame by their keys; a value that is unknown or
// out of range is clamped (valueChoose) and reported on stderr once per service
// instance and parameter, naming what is valid.
#pragma once
#include <framework/mlt.h>

#include "kinds/pictureKind.h"

// The service of that plug-in, or null (with a message) when its picture code
// cannot start.
mlt_transition mltTransitionNew(const KindPlugin* plugin, const CatalogueOperator* op);
mlt_filter mltFilterNew(const KindPlugin* plugin, const CatalogueOperator* op);

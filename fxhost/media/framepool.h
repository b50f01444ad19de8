// Decoded pictures of several decoders drawn from one set of buffers. The span
// decodes A's frame and B's in turn, and lets each go once it is converted: with
// the buffers shared, one picture's memory serves both clips (at 1080i 10-bit
// 4:2:2, 8 MB less). Pictures of another layout than the first one's get the
// decoder's own buffers, as do codecs that take no buffers from outside.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

struct SharedFrames;

SharedFrames* sharedFramesNew();
// The decoder takes its pictures' buffers from the shared set from now on.
void sharedFramesAttach(SharedFrames* shared, AVCodecContext* decoder);
// Frees the set once the last picture from it is let go (null: nothing).
void sharedFramesFree(SharedFrames* shared);

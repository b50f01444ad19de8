// A render between media files: A up to the transition (or the effect), the
// span rendered by the engine, then the rest of B (or of A). Outside the span
// the compressed video packets are copied as they are when the output takes A's
// codec and parameters (the default) and every picture stands alone (intra-only
// codecs); otherwise, and for the span, frames are decoded and encoded with A's
// codec and parameters as far as its encoder allows. The audio is A's then B's,
// crossing over the span; the container keeps A's facts.
#pragma once
#include <string>

#include "fxhost/job/job.h"
#include "fxhost/media/engine.h"
#include "fxhost/render/progress.h"

// `counts`, when given, gets the frames copied, rendered and re-encoded.
bool mediaRender(const Job* job, bool transition, RenderEngine* engine, std::string* error,
                 Progress* counts = nullptr);

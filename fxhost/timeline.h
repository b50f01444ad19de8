// Where a transition sits in the output, in frames. Like a cross-fade: the output
// plays clip A up to the offset, then the transition (A from the offset on, mixed
// with B from its start) for the duration, then the rest of B; frames of A after
// the transition are not shown. The clips are streamed, so with the default offset
// (the transition ends where A ends) only the last `duration` frames of A are held.
#pragma once
#include <stdint.h>

#include <string>

struct Timeline {
    int64_t duration = 0;  // frames of transition, at least 1
    int64_t offset = -1;   // first transition frame counted in A; -1: end of A
};

// Parses "1.5" (seconds) or "12f" (frames) into frames at the given rate; false
// when malformed or negative.
bool parseFrameCount(const std::string& text, int32_t rateNum, int32_t rateDen, int64_t* frames);

// Builds the timeline from the --duration and --offset texts (empty for the
// defaults: one second, ending where A ends). Fails with a message.
bool planTimeline(const std::string& duration, const std::string& offset, int32_t rateNum,
                  int32_t rateDen, Timeline* plan, std::string* error);

// Three stages over a small ring of slots, so that reading, rendering and
// writing a clip overlap: a producer thread fills the slots in turn, the
// calling thread works on each filled slot, and a consumer thread takes each
// worked slot, after which it goes back to the producer. Every stage sees the
// slots in the same order, one at a time, and the calling thread is the only one
// that works (the plug-ins are called from it alone).
//
// The outcome is the one that running the stages one item after the other would
// have: the first failure in that order wins, and every item before it has been
// consumed. So a failure to produce item n still lets items 0 .. n-1 be worked
// and consumed, while a failure to consume stops everything at once.
#pragma once

enum PipelineResult {
    PIPELINE_DONE,            // the producer ran out and everything was consumed
    PIPELINE_PRODUCE_FAILED,  // the stages keep their own messages
    PIPELINE_WORK_FAILED,
    PIPELINE_CONSUME_FAILED,
};

struct PipelineStages {
    void* context = nullptr;
    int slots = 3;  // at least 1
    // Fills a slot: 1 filled, 0 nothing more, -1 failure.
    int (*produce)(void* context, int slot) = nullptr;
    // Works on a filled slot on the calling thread: false on failure.
    bool (*work)(void* context, int slot) = nullptr;
    // Takes a worked slot: false on failure.
    bool (*consume)(void* context, int slot) = nullptr;
    // Makes a producer that waits on its input give up with a failure; called
    // from the calling thread when the run stops early. May be null.
    void (*wake)(void* context) = nullptr;
};

// Runs the stages to the end or the first failure, and returns once both
// threads have ended. A stage may throw: that is its failure, and the exception
// comes out of pipelineRun when that failure is the outcome. Where threads
// cannot be started the stages run in turn on the calling thread.
PipelineResult pipelineRun(const PipelineStages* stages);

#include "fxhost/render/pipeline.h"

#include <stdint.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Items are numbered from 0; item i lives in slot i % slots. Each counter grows
// only under the lock, and a slot changes hands only through them.
struct Run {
    const PipelineStages* stages;
    std::mutex lock;
    std::condition_variable changed;
    int64_t produced = 0, worked = 0, consumed = 0;
    bool producerEnded = false, produceFailed = false;
    bool workEnded = false;  // no item after `worked` comes
    bool consumeFailed = false;
    bool stop = false;  // the producer fills no more slots
    // An exception ends its stage as a failure, and is thrown again from
    // pipelineRun when that failure is the outcome.
    std::exception_ptr produceThrew, workThrew, consumeThrew;
};

void producer(Run* run)
{
    const PipelineStages* s = run->stages;
    for (int64_t i = 0;; ++i) {
        {
            std::unique_lock<std::mutex> hold(run->lock);
            run->changed.wait(hold, [&] { return run->stop || i - run->consumed < s->slots; });
            if (run->stop)
                break;
        }
        int got;
        try {
            got = s->produce(s->context, (int)(i % s->slots));
        } catch (...) {
            run->produceThrew = std::current_exception();
            got = -1;
        }
        std::lock_guard<std::mutex> hold(run->lock);
        if (got <= 0) {
            run->produceFailed = got < 0;
            break;
        }
        run->produced = i + 1;
        run->changed.notify_all();
    }
    std::lock_guard<std::mutex> hold(run->lock);
    run->producerEnded = true;
    run->changed.notify_all();
}

void consumer(Run* run)
{
    const PipelineStages* s = run->stages;
    for (int64_t i = 0;; ++i) {
        {
            std::unique_lock<std::mutex> hold(run->lock);
            run->changed.wait(hold, [&] { return i < run->worked || run->workEnded; });
            if (i >= run->worked)
                return;
        }
        bool ok;
        try {
            ok = s->consume(s->context, (int)(i % s->slots));
        } catch (...) {
            run->consumeThrew = std::current_exception();
            ok = false;
        }
        std::lock_guard<std::mutex> hold(run->lock);
        if (!ok) {
            run->consumeFailed = true;
            run->changed.notify_all();
            return;
        }
        run->consumed = i + 1;
        run->changed.notify_all();
    }
}

// The same order on one thread.
PipelineResult runInTurn(const PipelineStages* s)
{
    for (int64_t i = 0;; ++i) {
        const int slot = (int)(i % s->slots);
        const int got = s->produce(s->context, slot);
        if (got <= 0)
            return got < 0 ? PIPELINE_PRODUCE_FAILED : PIPELINE_DONE;
        if (!s->work(s->context, slot))
            return PIPELINE_WORK_FAILED;
        if (!s->consume(s->context, slot))
            return PIPELINE_CONSUME_FAILED;
    }
}

}  // namespace

PipelineResult pipelineRun(const PipelineStages* stages)
{
    Run run;
    run.stages = stages;
    // The consumer first: should the producer not start, nothing has been
    // produced yet and the stages can still run in turn.
    std::thread reading, writing;
    try {
        writing = std::thread(consumer, &run);
        reading = std::thread(producer, &run);
    } catch (const std::system_error&) {
        if (writing.joinable()) {
            {
                std::lock_guard<std::mutex> hold(run.lock);
                run.workEnded = true;
                run.changed.notify_all();
            }
            writing.join();
        }
        return runInTurn(stages);
    }

    PipelineResult result = PIPELINE_DONE;
    for (int64_t i = 0;; ++i) {
        {
            std::unique_lock<std::mutex> hold(run.lock);
            run.changed.wait(
                hold, [&] { return i < run.produced || run.producerEnded || run.consumeFailed; });
            if (run.consumeFailed)
                break;
            if (i >= run.produced) {
                result = run.produceFailed ? PIPELINE_PRODUCE_FAILED : PIPELINE_DONE;
                break;
            }
        }
        bool ok;
        try {
            ok = stages->work(stages->context, (int)(i % stages->slots));
        } catch (...) {
            run.workThrew = std::current_exception();
            ok = false;
        }
        if (!ok) {
            result = PIPELINE_WORK_FAILED;
            break;
        }
        std::lock_guard<std::mutex> hold(run.lock);
        run.worked = i + 1;
        run.changed.notify_all();
    }

    bool wake;
    {
        std::lock_guard<std::mutex> hold(run.lock);
        run.stop = true;
        run.workEnded = true;
        wake = !run.producerEnded;
        run.changed.notify_all();
    }
    if (wake && stages->wake)
        stages->wake(stages->context);
    writing.join();  // after consuming what was worked, or at its failure
    reading.join();
    // Consuming an item comes before working or producing any later one.
    if (run.consumeFailed)
        result = PIPELINE_CONSUME_FAILED;
    const std::exception_ptr threw = result == PIPELINE_CONSUME_FAILED   ? run.consumeThrew
                                     : result == PIPELINE_WORK_FAILED    ? run.workThrew
                                     : result == PIPELINE_PRODUCE_FAILED ? run.produceThrew
                                                                         : nullptr;
    if (threw)
        std::rethrow_exception(threw);
    return result;
}

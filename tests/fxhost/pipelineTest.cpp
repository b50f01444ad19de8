// The frames' pipeline: order, the outcome of failures at every stage, and no
// hang when a stage fails while the producer waits on its input. Built natively
// with ThreadSanitizer too, which checks that slots change hands cleanly.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "fxhost/render/pipeline.h"

namespace {

// Items count up from 0; a slot holds one item's value. Each stage fails at its
// item (-1: never).
struct Items {
    int slots = 3;
    int64_t count = 0;
    int64_t produceFails = -1, workFails = -1, consumeFails = -1;
    bool throws = false;  // the failures are exceptions
    std::vector<int64_t> slot;
    int64_t produced = 0;  // the producer's own
    int64_t worked = 0;    // the worker's own
    std::vector<int64_t> consumed;
    int wake[2] = {-1, -1};  // when open, the producer waits on wake[0] from item 1 on
    int woken = 0;
};

int produceItem(void* context, int slot)
{
    Items* t = (Items*)context;
    const int64_t i = t->produced++;
    if (t->wake[0] >= 0 && i >= 1) {
        struct pollfd wait = {t->wake[0], POLLIN, 0};
        poll(&wait, 1, -1);
        return -1;
    }
    if (i == t->produceFails)
        return t->throws ? throw std::bad_alloc() : -1;
    if (i >= t->count)
        return 0;
    t->slot[slot] = i;
    return 1;
}

bool workItem(void* context, int slot)
{
    Items* t = (Items*)context;
    const int64_t i = t->worked++;
    if (i == t->workFails && t->throws)
        throw std::bad_alloc();
    if (t->slot[slot] != i || i == t->workFails)
        return false;
    t->slot[slot] = i * 10;
    return true;
}

bool consumeItem(void* context, int slot)
{
    Items* t = (Items*)context;
    if ((int64_t)t->consumed.size() == t->consumeFails)
        return t->throws ? throw std::bad_alloc() : false;
    t->consumed.push_back(t->slot[slot]);
    return true;
}

void wakeProducer(void* context)
{
    Items* t = (Items*)context;
    ++t->woken;
    if (t->wake[1] >= 0) {
        EXPECT_EQ(write(t->wake[1], "", 1), 1);
    }
}

PipelineResult run(Items* t)
{
    t->slot.assign((size_t)t->slots, -1);
    PipelineStages s;
    s.context = t;
    s.slots = t->slots;
    s.produce = produceItem;
    s.work = workItem;
    s.consume = consumeItem;
    s.wake = wakeProducer;
    return pipelineRun(&s);
}

}  // namespace

TEST(Pipeline, EveryItemWorkedAndConsumedInOrder)
{
    for (int slots : {1, 2, 4}) {
        for (int64_t count : {0, 1, 7, 200}) {
            Items t;
            t.slots = slots;
            t.count = count;
            ASSERT_EQ(run(&t), PIPELINE_DONE) << slots << " slots, " << count << " items";
            ASSERT_EQ((int64_t)t.consumed.size(), count);
            for (int64_t i = 0; i < count; ++i)
                ASSERT_EQ(t.consumed[(size_t)i], i * 10);
            EXPECT_EQ(t.woken, 0);
        }
    }
}

// The first failure in item order wins, as if the stages ran one item after the
// other, and every item before it is consumed.
TEST(Pipeline, TheFirstFailureInItemOrderWins)
{
    struct Case {
        int64_t produceFails, workFails, consumeFails;
        PipelineResult result;
        int64_t consumed;
    } cases[] = {
        {5, -1, -1, PIPELINE_PRODUCE_FAILED, 5}, {0, -1, -1, PIPELINE_PRODUCE_FAILED, 0},
        {-1, 3, -1, PIPELINE_WORK_FAILED, 3},    {-1, 0, -1, PIPELINE_WORK_FAILED, 0},
        {-1, -1, 4, PIPELINE_CONSUME_FAILED, 4}, {-1, -1, 0, PIPELINE_CONSUME_FAILED, 0},
        {5, 3, -1, PIPELINE_WORK_FAILED, 3},     {3, 5, -1, PIPELINE_PRODUCE_FAILED, 3},
        {6, -1, 2, PIPELINE_CONSUME_FAILED, 2},  {-1, 6, 2, PIPELINE_CONSUME_FAILED, 2},
        {-1, 2, 2, PIPELINE_WORK_FAILED, 2},     {2, -1, 2, PIPELINE_PRODUCE_FAILED, 2},
    };
    for (int slots : {1, 3}) {
        for (const Case& c : cases) {
            Items t;
            t.slots = slots;
            t.count = 50;
            t.produceFails = c.produceFails;
            t.workFails = c.workFails;
            t.consumeFails = c.consumeFails;
            const std::string what = "produce fails at " + std::to_string(c.produceFails) +
                                     ", work at " + std::to_string(c.workFails) + ", consume at " +
                                     std::to_string(c.consumeFails);
            EXPECT_EQ(run(&t), c.result) << what;
            EXPECT_EQ((int64_t)t.consumed.size(), c.consumed) << what;
            // The producer stays within the ring: at most a ring ahead of the failure.
            EXPECT_LE(t.produced, c.consumed + slots + 2) << what;
        }
    }
}

// A producer waiting on an input that never comes is woken when a later stage
// fails; the run ends instead of waiting for the input.
TEST(Pipeline, AFailureWakesAWaitingProducer)
{
    for (bool consumeFails : {false, true}) {
        Items t;
        t.count = 10;
        ASSERT_EQ(pipe(t.wake), 0);
        (consumeFails ? t.consumeFails : t.workFails) = 0;
        EXPECT_EQ(run(&t), consumeFails ? PIPELINE_CONSUME_FAILED : PIPELINE_WORK_FAILED);
        EXPECT_EQ(t.woken, 1);
        close(t.wake[0]);
        close(t.wake[1]);
    }
}

// A stage that throws has failed; its exception comes out of the run once the
// threads are gone, with the items before it consumed.
TEST(Pipeline, AnExceptionIsTheFailureOfItsStage)
{
    for (int stage = 0; stage < 3; ++stage) {
        Items t;
        t.count = 20;
        t.throws = true;
        (stage == 0 ? t.produceFails : stage == 1 ? t.workFails : t.consumeFails) = 4;
        EXPECT_THROW(run(&t), std::bad_alloc) << "stage " << stage;
        EXPECT_EQ(t.consumed.size(), 4u) << "stage " << stage;
    }
}

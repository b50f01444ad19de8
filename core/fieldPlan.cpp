/*
 * Turns a frame's index or progress into the positions and parities of its one or two pictures.
 * Both frame-based entry points first convert frames to a span in pictures, then go through
 * fieldPlanFrameIn. There is no shared state; results go into the caller's placement.
 */
#include "core/fieldPlan.h"

#include <math.h>

int32_t fieldPictures(FieldOrder order) { return order == FIELD_ORDER_PROGRESSIVE ? 1 : 2; }

int32_t fieldParity(FieldOrder order, int32_t slot)
{
    if (order == FIELD_ORDER_PROGRESSIVE)
        return FIELD_WHOLE;
    // Two equal answers mean top: bottom first gives false == true in slot 0, so bottom, and false
    // == false in slot 1, so top.
    return (order == FIELD_ORDER_TOP_FIRST) == (slot == 0) ? FIELD_TOP : FIELD_BOTTOM;
}

int32_t fieldSpanLength(FieldOrder order, int64_t frames)
{
    if (frames <= 0)
        return 0;
    const int64_t length = frames * fieldPictures(order);
    return length > INT32_MAX || length < frames ? INT32_MAX : (int32_t)length;
}

void fieldPlanFrameIn(FieldOrder order, int32_t length, int64_t index, FieldPlacement* placement)
{
    const int32_t pictures = fieldPictures(order);
    placement->pictures = pictures;
    placement->length = length < 0 ? 0 : length;
    for (int32_t slot = 0; slot < 2; ++slot) {
        int64_t position = index < 0 ? 0 : index;
        if (position > INT32_MAX)
            position = INT32_MAX;
        position = position * pictures + slot;
        // Three interlaced frames make length 6: index 2 gives positions 4 and 5, index 3 gives 6
        // and 6.
        placement->position[slot] =
            position > placement->length ? placement->length : (int32_t)position;
        placement->parity[slot] = slot < pictures ? fieldParity(order, slot) : FIELD_WHOLE;
    }
}

void fieldPlanAt(FieldOrder order, int64_t frames, double progress, FieldPlacement* placement)
{
    // Frame 0 supplies pictures, length and parities; its positions are overwritten below.
    fieldPlanFrameIn(order, fieldSpanLength(order, frames), 0, placement);
    const double p = progress >= 0.0 ? (progress <= 1.0 ? progress : 1.0) : 0.0;
    // With length 50, progress 0.5 gives 25 and 26, and progress 1 gives 50 twice.
    const int32_t first = (int32_t)lround(p * placement->length);
    for (int32_t slot = 0; slot < 2; ++slot)
        placement->position[slot] =
            first + slot < placement->length ? first + slot : placement->length;
}

void fieldPlanFrame(FieldOrder order, int64_t frames, int64_t index, FieldPlacement* placement)
{
    fieldPlanFrameIn(order, fieldSpanLength(order, frames), index, placement);
}

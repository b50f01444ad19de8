// The field-processing flow shared by the nine two-input transitions: fetch both
// inputs, check them, allocate the work picture and build the views and region;
// afterwards copy the clip rectangle back and hand every field back exactly once.
#pragma once
#include <stdint.h>

#include "core/operator.h"
#include "imagelib/yuv8Alloc.h"
#include "plugins/transitionPicture.h"  // the span rules

struct TransitionFields {
    FieldImage* input0;
    FieldImage* input1;
    uint8_t* work;
    ImageView view1;  // input 1
    ImageView view0;  // input 0
    ImageView out;    // input 0's size over the work picture
    ImageRegion region;
};

// 1 when the field's sizes are not negative and its clip rectangle lies inside it.
int32_t fieldGeometryValid(const FieldImage* field);

// Steps up to the picture routine. Returns 0 with everything in *t set up, or -1
// after handing back every field obtained.
int32_t transitionBegin(const OperatorMessage* message, int32_t spanRule, TransitionFields* t);

// Steps after the picture routine, whose result is given: the work picture's clip
// rectangle goes into input 0 whatever the result, the work picture is freed, and
// input 1 is released before input 0 is freed (failure) or put (success).
// Returns -1 for a non-zero result, otherwise opPutField's result.
int32_t transitionEnd(TransitionFields* t, int32_t result);

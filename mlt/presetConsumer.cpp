// See presetConsumer.h.
#include "mlt/presetConsumer.h"

#include <framework/mlt.h>
#include <stdio.h>
#include <string.h>

namespace {

int flagImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height,
              int writable)
{
    mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
    int error = mlt_frame_get_image(frame, image, format, width, height, writable);
    // The frame's own `progressive` may be as stale: the consumer's says whether
    // the encoder codes fields, and a progressive frame's order is not read.
    if (error == 0 && !mlt_properties_get_int(properties, "consumer.progressive"))
        mlt_properties_set_int(properties, "top_field_first",
                               mlt_properties_get_int(properties, "consumer.top_field_first"));
    return error;
}

mlt_frame flagFrame(mlt_filter filter, mlt_frame frame)
{
    mlt_properties consumer = (mlt_properties)mlt_properties_get_data(MLT_FILTER_PROPERTIES(filter),
                                                                      "_consumer", nullptr);
    if (consumer != nullptr && mlt_properties_get_int(consumer, FIELD_FLAGS_KEY))
        mlt_frame_push_get_image(frame, flagImage);
    return frame;
}

const char* const FLAGGING_KEY = "_fieldfx.flagging";

// Once the preset asks for it, the consumer gets the filter that flags its frames.
void flagFrames(mlt_consumer consumer)
{
    mlt_properties properties = MLT_CONSUMER_PROPERTIES(consumer);
    mlt_filter filter = nullptr;
    if (mlt_properties_get_int(properties, FLAGGING_KEY) || (filter = mlt_filter_new()) == nullptr)
        return;
    filter->process = flagFrame;
    // The consumer holds its filters, and outlives them.
    mlt_properties_set_data(MLT_FILTER_PROPERTIES(filter), "_consumer", properties, 0, nullptr,
                            nullptr);
    mlt_service_attach(MLT_CONSUMER_SERVICE(consumer), filter);
    mlt_filter_close(filter);
    mlt_properties_set_int(properties, FLAGGING_KEY, 1);
}

// The preset's keys, as they are set. Its frame size: the consumer's size and
// shape follow it (the avformat consumer's `s` and `aspect`, which set the
// profile's).
void propertySet(mlt_properties consumer, mlt_consumer self, mlt_event_data data)
{
    const char* name = mlt_event_data_to_string(data);
    if (name != nullptr && strcmp(name, FIELD_FLAGS_KEY) == 0 &&
        mlt_properties_get_int(consumer, FIELD_FLAGS_KEY))
        flagFrames(self);
    if (name == nullptr || strcmp(name, FRAME_SIZE_KEY) != 0)
        return;
    const char* size = mlt_properties_get(consumer, FRAME_SIZE_KEY);
    int width = 0, height = 0;
    if (size == nullptr || sscanf(size, "%dx%d", &width, &height) != 2 || width <= 0 ||
        height <= 0 ||
        (mlt_properties_get_int(consumer, "width") == width &&
         mlt_properties_get_int(consumer, "height") == height))
        return;
    const double numerator = mlt_properties_get_double(consumer, "display_aspect_num");
    const double denominator = mlt_properties_get_double(consumer, "display_aspect_den");
    const bool wide = denominator > 0 && numerator / denominator > 14.0 / 9.0;
    mlt_properties_set(consumer, "s", size);
    mlt_properties_set_double(consumer, "aspect", wide ? 16.0 / 9.0 : 4.0 / 3.0);
}

void consumerCreated(mlt_properties, void*, mlt_event_data data)
{
    const mlt_factory_event_data* created =
        (const mlt_factory_event_data*)mlt_event_data_to_object(data);
    if (created == nullptr || created->name == nullptr || strcmp(created->name, "avformat") != 0)
        return;
    mlt_consumer consumer = *(mlt_consumer*)created->service;
    if (consumer != nullptr)
        mlt_events_listen(MLT_CONSUMER_PROPERTIES(consumer), consumer, "property-changed",
                          (mlt_listener)propertySet);
}

}  // namespace

void mltWatchConsumers(void)
{
    mlt_events_listen(mlt_factory_event_object(), nullptr, "consumer-create-done",
                      (mlt_listener)consumerCreated);
}

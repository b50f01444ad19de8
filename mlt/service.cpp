#include "mlt/service.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/fieldPlan.h"
#include "mlt/frame.h"

namespace {

const char* const INSTANCE_KEY = "_fieldfx";
const char* const FIELD_ORDER_KEY = "field order";

// Bits of Instance::warned beyond the operator's parameters.
enum : uint32_t {
    WARNED_FIELD_ORDER = 1u << CATALOGUE_MAX_PARAMS,
    WARNED_FRAME = 2u << CATALOGUE_MAX_PARAMS,
    WARNED_REVERSE = 4u << CATALOGUE_MAX_PARAMS,
};

struct Instance {
    mlt_service service;  // the filter or transition, whose log the messages go to
    const KindPlugin* plugin;
    const CatalogueOperator* op;
    char name[64];    // "fieldfx.fly"
    KindFrame frame;  // the kind, its state and the yuv8 work pictures of a whole frame
    // One bit for each kind of warning already printed; bits are not cleared while the instance
    // lives.
    uint32_t warned;
};

// The destructor that attach hands to the properties. Work pictures that were never allocated are
// null, which free accepts.
void instanceFree(void* data)
{
    Instance* instance = (Instance*)data;
    instance->frame.kind->close(instance->frame.state);
    for (uint8_t* picture : instance->frame.pictures)
        free(picture);
    free(instance);
}

Instance* instanceNew(mlt_service service, const KindPlugin* plugin, const CatalogueOperator* op)
{
    Instance* instance = (Instance*)calloc(1, sizeof(Instance));
    if (instance == nullptr)
        return nullptr;
    instance->service = service;
    instance->plugin = plugin;
    instance->op = op;
    snprintf(instance->name, sizeof instance->name, "fieldfx.%s", plugin->operatorName);
    instance->frame.kind = plugin->kind;
    if (!plugin->kind->open(&instance->frame.state, KIND_SEED_LIKE_OPERATOR)) {
        mlt_log_error(service, "the picture code could not start (out of memory?)\n");
        free(instance);
        return nullptr;
    }
    return instance;
}

// Whole-frame pictures of this size; false when they cannot be had.
bool instanceSize(Instance* instance, int32_t width, int32_t height)
{
    KindFrame* frame = &instance->frame;
    if (frame->width == width && frame->height == height)
        return true;
    // The loop variable is a reference, so each slot takes its new picture at once and no freed
    // pointer stays behind.
    for (uint8_t*& picture : frame->pictures) {
        free(picture);
        picture = yuv8AllocImage(width, height);
    }
    // If one picture is missing, the size goes back to 0 x 0 and the next frame tries again.
    // Pictures that were allocated stay in their slots until that try or instanceFree frees them.
    const bool ok = frame->pictures[0] && frame->pictures[1] && frame->pictures[2];
    frame->width = ok ? width : 0;
    frame->height = ok ? height : 0;
    return ok;
}

void warnOnce(Instance* instance, uint32_t bit, const std::string& message)
{
    if (instance->warned & bit)
        return;
    instance->warned |= bit;
    mlt_log_warning(instance->service, "%s\n", message.c_str());
}

// text as the parameter's value: parsed, or else clamped or the value before,
// reported once (valueTake).
int32_t chooseValue(Instance* instance, uint32_t bit, const CatalogueParam* param, const char* text,
                    int32_t fallback)
{
    int32_t value = fallback;
    std::string message;
    if (!valueTake(param, text, VALUE_CLAMP, &value, &message))
        warnOnce(instance, bit, message);
    return value;
}

// Runs for every rendered frame, so a changed property counts from the next frame on. Defaults are
// filled in first, and a missing or empty property leaves its slot at the default.
void readValues(Instance* instance, mlt_properties properties, PluginValues* values)
{
    const CatalogueOperator* op = instance->op;
    valuesDefault(op, values);
    for (int32_t i = 0; i < op->paramCount; ++i) {
        const CatalogueParam* param = &op->params[i];
        const char* text = param->listed ? mlt_properties_get(properties, param->key) : nullptr;
        if (text != nullptr && *text != '\0')
            values->slot[i] = chooseValue(instance, 1u << i, param, text, values->slot[i]);
    }
}

// A kind with a picture gets the property's text (see kindFrameText).
void readPicture(Instance* instance, mlt_properties properties)
{
    std::string message;
    if (const CatalogueParam* picture = valuePicture(instance->op))
        if (!kindFrameText(&instance->frame, mlt_properties_get(properties, picture->key),
                           &message))
            mlt_log_warning(instance->service, "%s\n", message.c_str());
}

// The field order: the property when it names one, else the frame's.
FieldOrder fieldOrderOf(Instance* instance, mlt_properties service, mlt_properties frame)
{
    const char* text = mlt_properties_get(service, FIELD_ORDER_KEY);
    // An unset or empty property means the same as auto, in upper or lower case. A text that names
    // no order is reported once and then also falls through to the frame's flags.
    if (text != nullptr && *text != '\0' && strcasecmp(text, "auto") != 0) {
        int32_t order = FIELD_ORDER_PROGRESSIVE;
        if (valueChoose(&fieldOrderChoice, text, &order))
            return (FieldOrder)order;
        warnOnce(instance, WARNED_FIELD_ORDER,
                 std::string("field order is auto or one of ") + valueRange(&fieldOrderChoice) +
                     ", not '" + text + "'; using the frame's");
    }
    // MLT reads a missing property as 0, so a frame that carries neither flag counts as bottom
    // field first.
    if (mlt_properties_get_int(frame, "progressive"))
        return FIELD_ORDER_PROGRESSIVE;
    return mlt_properties_get_int(frame, "top_field_first") ? FIELD_ORDER_TOP_FIRST
                                                            : FIELD_ORDER_BOTTOM_FIRST;
}

// How MLT's frames hold their lines: packed yuv422.
const FrameFormat kYuv422Format = {mltFrameToPicture, mltPictureToFrame};

// Renders the frame's pictures from image a (and b for a transition) into a.
void renderFrame(Instance* instance, const FieldPlacement* placement, const PluginValues* values,
                 uint8_t* a, const uint8_t* b)
{
    // Image a is passed as both input 0 and output, so the result replaces the clip's own pixels.
    // mltPictureToFrame does not read its in0, which lets the two be the same buffer.
    kindRenderFrame(&instance->frame, &kYuv422Format, placement, values, a, b, a);
}

// Whether the frame can be rendered: yuv422 at an even width.
bool frameFits(Instance* instance, mlt_image_format format, int width, int height)
{
    // instanceSize comes last, so work pictures are allocated only for a format and size that can
    // be rendered.
    if (format == mlt_image_yuv422 && width > 0 && height > 0 && width % 2 == 0 &&
        instanceSize(instance, width, height))
        return true;
    warnOnce(instance, WARNED_FRAME,
             "frames that are not yuv422 at an even width pass through untouched (got " +
                 std::string(mlt_image_format_name(format)) + " " + std::to_string(width) + "x" +
                 std::to_string(height) + ")");
    return false;
}

// Where frame k of a transition of n frames stands, or with `progress` set, the
// frame at that progress.
void placeTransition(mlt_properties properties, FieldOrder order, int32_t k, int32_t n,
                     FieldPlacement* placement)
{
    // progress is read as an animated property at frame k of n, so keyframes work. A plain 0.5
    // holds the transition halfway on every frame, whatever k is.
    const char* progress = mlt_properties_get(properties, "progress");
    if (progress == nullptr || *progress == '\0')
        fieldPlanFrame(order, n, k, placement);
    else
        fieldPlanAt(order, n, mlt_properties_anim_get_double(properties, "progress", k, n),
                    placement);
}

const char* const FROM_B_KEY = "_fieldfx.from_b";

// What a track shows at a position: whether it has a picture there (a blank or a
// position past a playlist's end has none), and, for a clip of a playlist, where
// the clip stands: frames from its first, and its length.
struct ClipPlace {
    bool picture, known;
    int64_t position, length;
};

// What producer (a track of a multitrack) shows at position: a playlist's clip
// there, or for a tractor (Kdenlive's track of two playlists) the clip of its
// highest track that has one. Any other producer has a picture, and nothing is
// known of it.
ClipPlace clipPlace(mlt_producer producer, mlt_position position, int32_t depth)
{
    ClipPlace place = {false, false, 0, 0};
    if (producer == nullptr || depth > 8)
        return place;
    switch (mlt_service_identify(MLT_PRODUCER_SERVICE(producer))) {
    case mlt_service_playlist_type: {
        mlt_playlist playlist = (mlt_playlist)producer->child;
        const int index = mlt_playlist_get_clip_index_at(playlist, position);
        mlt_playlist_clip_info info;
        if (index >= 0 && index < mlt_playlist_count(playlist) &&
            !mlt_playlist_is_blank(playlist, index) &&
            mlt_playlist_get_clip_info(playlist, &info, index) == 0 && info.frame_count > 0) {
            place.picture = place.known = true;
            place.position = position - info.start;
            place.length = info.frame_count;
        }
        return place;
    }
    case mlt_service_tractor_type: {
        mlt_multitrack multitrack = mlt_tractor_multitrack((mlt_tractor)producer->child);
        for (int track = multitrack ? mlt_multitrack_count(multitrack) - 1 : -1;
             track >= 0 && !place.known; --track) {
            const ClipPlace shown =
                clipPlace(mlt_multitrack_track(multitrack, track), position, depth + 1);
            if (shown.picture)
                place = shown;
        }
        return place;
    }
    default:
        place.picture = true;
        return place;
    }
}

// The multitrack the transition's frames come from (through the tractor's
// other transitions and filters), or null.
mlt_multitrack multitrackOf(mlt_transition transition)
{
    mlt_service service = transition->producer;
    for (int32_t hops = 0; service != nullptr && hops < 1000; ++hops) {
        if (mlt_service_identify(service) == mlt_service_multitrack_type)
            return (mlt_multitrack)((mlt_producer)service->child)->child;
        service = mlt_service_producer(service);
    }
    return nullptr;
}

// The clips of the transition's a and b frames at position: the tracks a_track
// and b_track name. Of the lower one MLT takes the first track up from it that
// has a picture, when it has none; so is the clip looked for here.
void framePlaces(mlt_transition transition, mlt_position position, ClipPlace* a, ClipPlace* b)
{
    *a = *b = {false, false, 0, 0};
    mlt_multitrack multitrack = multitrackOf(transition);
    if (multitrack == nullptr)
        return;
    mlt_properties properties = MLT_TRANSITION_PROPERTIES(transition);
    const int aTrack = mlt_properties_get_int(properties, "a_track");
    const int bTrack = mlt_properties_get_int(properties, "b_track");
    const int low = aTrack < bTrack ? aTrack : bTrack, high = aTrack < bTrack ? bTrack : aTrack;
    ClipPlace lower = {false, false, 0, 0};
    for (int track = low < 0 ? 0 : low; track < high && !lower.picture; ++track)
        lower = clipPlace(mlt_multitrack_track(multitrack, track), position, 0);
    const ClipPlace upper = clipPlace(mlt_multitrack_track(multitrack, high), position, 0);
    *a = aTrack <= bTrack ? lower : upper;
    *b = aTrack <= bTrack ? upper : lower;
}

// +1 when the clips make a the outgoing clip at frame k of a transition of n
// frames, -1 when they make b the outgoing one, 0 when they do not tell. A clip
// ends in the transition when its last frame is at or before the transition's
// last, and begins in it when its first frame is at or after the transition's
// first. Of two clips, one that ends where the other does not is the outgoing
// clip, one that begins where the other does not the incoming one; both signs
// count, and when they disagree (a clip that begins and ends inside the
// transition beside one that does neither), nothing is told.
int32_t directionOf(const ClipPlace* a, const ClipPlace* b, int64_t k, int64_t n)
{
    if (!a->known || !b->known)
        return 0;
    const auto ends = [&](const ClipPlace* c) { return c->length - 1 - c->position <= n - 1 - k; };
    const auto begins = [&](const ClipPlace* c) { return c->position <= k; };
    const int32_t byEnd = ends(a) == ends(b) ? 0 : ends(a) ? 1 : -1;
    const int32_t byBegin = begins(a) == begins(b) ? 0 : begins(b) ? 1 : -1;
    const int32_t sum = byEnd + byBegin;
    return sum > 0 ? 1 : sum < 0 ? -1 : 0;
}

// Frame k of a transition of n frames: from the transition's in and out, or for
// one that is always active (no out), from the clip's.
void spanOf(mlt_transition transition, mlt_frame a, int64_t* k, int64_t* n)
{
    *k = mlt_transition_get_position(transition, a);
    *n = mlt_transition_get_length(transition);
    if (*n <= 0) {
        mlt_producer producer = mlt_frame_get_original_producer(a);
        const mlt_position in = producer ? mlt_producer_get_in(producer) : 0;
        *n = producer ? mlt_producer_get_out(producer) - in + 1 : 1;
        *k = mlt_frame_get_position(a) - in;
    }
    *n = *n < 1 ? 1 : *n > INT32_MAX / 2 ? INT32_MAX / 2 : *n;
    *k = *k < 0 ? 0 : *k > *n ? *n : *k;
}

int transitionImage(mlt_frame a, uint8_t** image, mlt_image_format* format, int* width, int* height,
                    int)
{
    mlt_frame b = mlt_frame_pop_frame(a);
    mlt_transition transition = (mlt_transition)mlt_frame_pop_service(a);
    mlt_properties properties = MLT_TRANSITION_PROPERTIES(transition);
    Instance* instance = (Instance*)mlt_properties_get_data(properties, INSTANCE_KEY, nullptr);

    *format = mlt_image_yuv422;
    int error = mlt_frame_get_image(a, image, format, width, height, 1);
    if (error != 0 || *image == nullptr)
        return error;
    uint8_t* bImage = nullptr;
    mlt_image_format bFormat = mlt_image_yuv422;
    int bWidth = *width, bHeight = *height;
    error = mlt_frame_get_image(b, &bImage, &bFormat, &bWidth, &bHeight, 0);
    if (error != 0 || bImage == nullptr)
        return 0;  // A alone

    int64_t k, n;
    spanOf(transition, a, &k, &n);

    mlt_service_lock(MLT_TRANSITION_SERVICE(transition));
    if (frameFits(instance, *format, *width, *height)) {
        if (bFormat != mlt_image_yuv422 || bWidth != *width || bHeight != *height) {
            warnOnce(instance, WARNED_FRAME,
                     "the two tracks' frames differ in size or format; showing a_track's");
        } else {
            PluginValues values;
            readValues(instance, properties, &values);
            readPicture(instance, properties);
            const FieldOrder order = fieldOrderOf(instance, properties, MLT_FRAME_PROPERTIES(a));
            FieldPlacement placement;
            placeTransition(properties, order, (int32_t)k, (int32_t)n, &placement);
            int32_t reverse = reverseSwitch.initial;
            const char* text = mlt_properties_get(properties, reverseSwitch.key);
            if (text != nullptr && *text != '\0')
                reverse = chooseValue(instance, WARNED_REVERSE, &reverseSwitch, text, reverse);
            const bool fromB =
                mlt_properties_get_int(MLT_FRAME_PROPERTIES(a), FROM_B_KEY) != (reverse != 0);
            // The picture lands in a's image, whichever frame is input 0: each
            // picture of the frame reads both inputs' lines before it writes.
            kindRenderFrame(&instance->frame, &kYuv422Format, &placement, &values,
                            fromB ? bImage : *image, fromB ? *image : bImage, *image);
        }
    }
    mlt_service_unlock(MLT_TRANSITION_SERVICE(transition));
    return 0;
}

// Which clip ends and which begins is read from the tracks now, while the
// frames are made: by the time their pictures are, the timeline may be elsewhere.
mlt_frame transitionProcess(mlt_transition transition, mlt_frame a, mlt_frame b)
{
    int64_t k, n;
    spanOf(transition, a, &k, &n);
    ClipPlace aPlace, bPlace;
    framePlaces(transition, mlt_frame_get_position(a), &aPlace, &bPlace);
    mlt_properties_set_int(MLT_FRAME_PROPERTIES(a), FROM_B_KEY,
                           directionOf(&aPlace, &bPlace, k, n) < 0);
    mlt_frame_push_service(a, transition);
    mlt_frame_push_frame(a, b);
    mlt_frame_push_get_image(a, transitionImage);
    return a;
}

int filterImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height,
                int)
{
    mlt_filter filter = (mlt_filter)mlt_frame_pop_service(frame);
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    Instance* instance = (Instance*)mlt_properties_get_data(properties, INSTANCE_KEY, nullptr);

    *format = mlt_image_yuv422;
    const int error = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (error != 0 || *image == nullptr)
        return error;
    mlt_service_lock(MLT_FILTER_SERVICE(filter));
    if (frameFits(instance, *format, *width, *height)) {
        PluginValues values;
        readValues(instance, properties, &values);
        readPicture(instance, properties);
        const FieldOrder order = fieldOrderOf(instance, properties, MLT_FRAME_PROPERTIES(frame));
        // An effect's pictures stand at position 0 of an open span, in time order.
        FieldPlacement placement;
        fieldPlanFrameIn(order, 0, 0, &placement);
        // Frame k from the filter's in point, whatever frames came before (Film).
        kindSeekFrame(&instance->frame, &placement, &values,
                      (int64_t)mlt_filter_get_position(filter, frame));
        renderFrame(instance, &placement, &values, *image, nullptr);
    }
    mlt_service_unlock(MLT_FILTER_SERVICE(filter));
    return 0;
}

mlt_frame filterProcess(mlt_filter filter, mlt_frame frame)
{
    mlt_frame_push_service(frame, filter);
    mlt_frame_push_get_image(frame, filterImage);
    return frame;
}

bool attach(mlt_service service, const KindPlugin* plugin, const CatalogueOperator* op)
{
    mlt_properties properties = MLT_SERVICE_PROPERTIES(service);
    Instance* instance = instanceNew(service, plugin, op);
    if (instance == nullptr)
        return false;
    mlt_properties_set_data(properties, INSTANCE_KEY, instance, 0, instanceFree, nullptr);
    return true;
}

}  // namespace

mlt_transition mltTransitionNew(const KindPlugin* plugin, const CatalogueOperator* op)
{
    mlt_transition transition = mlt_transition_new();
    if (transition == nullptr)
        return nullptr;
    if (!attach(MLT_TRANSITION_SERVICE(transition), plugin, op)) {
        mlt_transition_close(transition);
        return nullptr;
    }
    transition->process = transitionProcess;
    mlt_properties_set_int(MLT_TRANSITION_PROPERTIES(transition), "_transition_type", 1);  // video
    return transition;
}

mlt_filter mltFilterNew(const KindPlugin* plugin, const CatalogueOperator* op)
{
    mlt_filter filter = mlt_filter_new();
    if (filter == nullptr)
        return nullptr;
    if (!attach(MLT_FILTER_SERVICE(filter), plugin, op)) {
        mlt_filter_close(filter);
        return nullptr;
    }
    filter->process = filterProcess;
    return filter;
}

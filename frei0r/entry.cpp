// The frei0r entry points, the same for all ten plug-ins: the plug-in's operator
// (frei0rPlugin) decides the type, the parameters and the picture code.
//
// A frame is converted to yuv8 pictures (the whole frame, or its two fields one
// after the other in the chosen order), each picture is rendered, and the result
// is converted back into the output's lines with input 0's alpha.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The frei0r header declares the API without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include "frei0r/frame.h"
#include "frei0r/params.h"
#include "frei0r/plugin.h"

namespace {

// Every instance draws its random numbers (Film's) from a generator of its own,
// seeded with this.
enum : uint32_t { FREI0R_SEED = 1 };

// Sizes beyond this are refused: the matte engine's fixed point holds to a little
// over 4096 pixels a line.
enum : int32_t { MAX_SIDE = 4096 };

struct Instance {
    int32_t width, height;
    Frei0rSettings settings;
    uint8_t* pictures[3];  // input 0, input 1, out: each holds a whole frame in yuv8
    void* state;           // the kind's
};

struct PluginTexts {
    const CatalogueOperator* op;
    char name[64];
    Frei0rParamList params;
};

const PluginTexts* texts(void)
{
    static const PluginTexts t = [] {
        PluginTexts built;
        built.op = frei0rOperator(frei0rPlugin.operatorName);
        snprintf(built.name, sizeof built.name, "fieldfx_%s", frei0rPlugin.operatorName);
        built.params.count = 0;
        if (built.op != nullptr)
            frei0rParamList(built.op, &built.params);
        return built;
    }();
    return &t;
}

bool isTransition(void) { return texts()->op->operatorClass == OPCLASS_TRANSITION; }

void freeInstance(Instance* instance)
{
    for (uint8_t* picture : instance->pictures)
        free(picture);
    free(instance);
}

ImageView viewOf(uint8_t* pixels, int32_t width, int32_t height)
{
    ImageView view = {pixels, width, height};
    return view;
}

ImageRegion wholeRegion(int32_t width, int32_t height)
{
    ImageRegion r;
    r.x0 = r.y0 = 0;
    r.w = r.x1 = width;
    r.h = r.y1 = height;
    r.left = r.right = r.top = r.bottom = r.hmargin = r.vmargin = 0;
    return r;
}

void render(Instance* instance, const uint8_t* in0, const uint8_t* in1, uint8_t* out)
{
    const bool transition = isTransition();
    const PictureKind* kind = frei0rPlugin.kind;
    int32_t span = 0, first = 0;
    if (transition)
        frei0rPlace(&instance->settings, &span, &first);
    const FieldOrder order = instance->settings.fieldOrder;
    for (int32_t slot = 0; slot < fieldPictures(order); ++slot) {
        const int32_t parity = fieldParity(order, slot);
        const FrameLines lines = frameLines(instance->height, parity);
        if (lines.count == 0)
            continue;
        KindPicture p;
        p.input0 = viewOf(instance->pictures[0], instance->width, lines.count);
        p.input1 = viewOf(instance->pictures[1], instance->width, lines.count);
        p.out = viewOf(instance->pictures[2], instance->width, lines.count);
        p.region = wholeRegion(instance->width, lines.count);
        p.span = span;
        p.position = first + slot < span ? first + slot : span;
        p.parity = fieldMessageParity(parity);
        frameToPicture(in0, &lines, &p.input0);
        if (transition)
            frameToPicture(in1, &lines, &p.input1);
        const bool rendered = kind->render(instance->state, &p, &instance->settings.values);
        // A picture that could not be rendered shows input 0.
        pictureToFrame(rendered ? &p.out : &p.input0, &lines, in0, out);
    }
}

}  // namespace

extern "C" {

int f0r_init(void) { return texts()->op != nullptr ? 1 : 0; }

void f0r_deinit(void) { }

void f0r_get_plugin_info(f0r_plugin_info_t* info)
{
    const PluginTexts* t = texts();
    info->name = t->name;
    info->author = "fieldfx";
    info->plugin_type = isTransition() ? F0R_PLUGIN_TYPE_MIXER2 : F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 1;
    info->minor_version = 0;
    info->num_params = t->params.count;
    info->explanation = t->op->description;
}

void f0r_get_param_info(f0r_param_info_t* info, int index)
{
    const PluginTexts* t = texts();
    if (index < 0 || index >= t->params.count)
        return;
    const Frei0rParam* p = &t->params.params[index];
    info->name = p->name;
    info->type = p->type;
    info->explanation = p->explanation;
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height)
{
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE)
        return nullptr;
    Instance* instance = (Instance*)calloc(1, sizeof(Instance));
    if (instance == nullptr)
        return nullptr;
    instance->width = (int32_t)width;
    instance->height = (int32_t)height;
    frei0rDefaults(texts()->op, &instance->settings);
    const size_t bytes = (size_t)yuv8ImageSize(instance->width, instance->height);
    for (uint8_t*& picture : instance->pictures)
        if ((picture = (uint8_t*)malloc(bytes)) == nullptr) {
            freeInstance(instance);
            return nullptr;
        }
    if (!frei0rPlugin.kind->open(&instance->state, FREI0R_SEED)) {
        freeInstance(instance);
        return nullptr;
    }
    return instance;
}

void f0r_destruct(f0r_instance_t handle)
{
    Instance* instance = (Instance*)handle;
    if (instance == nullptr)
        return;
    frei0rPlugin.kind->close(instance->state);
    freeInstance(instance);
}

void f0r_set_param_value(f0r_instance_t handle, f0r_param_t value, int index)
{
    Instance* instance = (Instance*)handle;
    const PluginTexts* t = texts();
    if (instance == nullptr || index < 0 || index >= t->params.count)
        return;
    frei0rSetParam(&t->params.params[index], index, &instance->settings, value, t->name);
}

void f0r_get_param_value(f0r_instance_t handle, f0r_param_t value, int index)
{
    Instance* instance = (Instance*)handle;
    const PluginTexts* t = texts();
    if (instance == nullptr || index < 0 || index >= t->params.count)
        return;
    frei0rGetParam(&t->params.params[index], &instance->settings, value);
}

// A transition without its second input passes the first one through.
void f0r_update2(f0r_instance_t handle, double, const uint32_t* inframe1, const uint32_t* inframe2,
                 const uint32_t*, uint32_t* outframe)
{
    Instance* instance = (Instance*)handle;
    if (instance == nullptr || inframe1 == nullptr || outframe == nullptr)
        return;
    const uint8_t* in0 = (const uint8_t*)inframe1;
    uint8_t* out = (uint8_t*)outframe;
    if (isTransition() && inframe2 == nullptr) {
        if (out != in0)
            memcpy(out, in0, (size_t)instance->width * (size_t)instance->height * 4);
        return;
    }
    render(instance, in0, (const uint8_t*)inframe2, out);
}

void f0r_update(f0r_instance_t handle, double time, const uint32_t* inframe, uint32_t* outframe)
{
    f0r_update2(handle, time, inframe, nullptr, nullptr, outframe);
}

}  // extern "C"

// The frei0r entry points, the same for every plug-in: the plug-in's operator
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
#include "kinds/kindFrame.h"

namespace {

// Every instance draws its random numbers (Film's) from a generator of its own,
// seeded with this.
enum : uint32_t { FREI0R_SEED = 1 };

// Sides beyond this are refused: the sizes fxhost takes. A whole frame's picture
// of 32766 x 32766 pixels still fits the 2^31 bytes that the picture code's 32-bit
// offsets address.
enum : int32_t { MAX_SIDE = 32766 };

struct Instance {
    Frei0rSettings settings;
    KindFrame frame;  // the kind, its state and the yuv8 work pictures of a whole frame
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
    for (uint8_t* picture : instance->frame.pictures)
        free(picture);
    free(instance);
}

// How frei0r's frames hold their lines: RGBA8888, alpha kept from input 0.
const FrameFormat kRgbaFormat = {frameToPicture, pictureToFrame};

void render(Instance* instance, const uint8_t* in0, const uint8_t* in1, uint8_t* out)
{
    std::string message;
    if (!kindFrameText(&instance->frame, instance->settings.picture, &message))
        fprintf(stderr, "%s: %s\n", texts()->name, message.c_str());
    FieldPlacement placement;
    frei0rPlace(&instance->settings, isTransition(), &placement);
    kindRenderFrame(&instance->frame, &kRgbaFormat, &placement, &instance->settings.values, in0,
                    isTransition() ? in1 : nullptr, out);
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
    KindFrame* frame = &instance->frame;
    frame->kind = frei0rPlugin.kind;
    frame->width = (int32_t)width;
    frame->height = (int32_t)height;
    frei0rDefaults(texts()->op, &instance->settings);
    const size_t bytes = (size_t)yuv8ImageSize(frame->width, frame->height);
    for (uint8_t*& picture : frame->pictures)
        if ((picture = (uint8_t*)malloc(bytes)) == nullptr) {
            freeInstance(instance);
            return nullptr;
        }
    if (!frame->kind->open(&frame->state, FREI0R_SEED)) {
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
    instance->frame.kind->close(instance->frame.state);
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
            memcpy(out, in0, (size_t)instance->frame.width * (size_t)instance->frame.height * 4);
        return;
    }
    render(instance, in0, (const uint8_t*)inframe2, out);
}

void f0r_update(f0r_instance_t handle, double time, const uint32_t* inframe, uint32_t* outframe)
{
    f0r_update2(handle, time, inframe, nullptr, nullptr, outframe);
}

}  // extern "C"

// The module's entry: MLT calls mlt_register when it loads libmltfieldfx.so, and
// every plug-in of the build's list becomes a service fieldfx.<name>, a
// transition or a filter as its declaration's class says, with its metadata from
// MLT's data folder (fieldfx/<transition|filter>_<name>.yml, written at build
// time by mltmetadata from the same catalogue).
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "mlt/presetConsumer.h"
#include "mlt/service.h"

// The plug-ins' records, one for every plug-in of plugins/plugins.def (the build
// writes mlt/plugins.inc: MLT_PLUGIN(fly) ...).
extern "C" {
#define MLT_PLUGIN(name) extern const KindPlugin mltPlugin_##name;
#include "mlt/plugins.inc"
#undef MLT_PLUGIN
}

namespace {

const KindPlugin* const plugins[] = {
#define MLT_PLUGIN(name) &mltPlugin_##name,
#include "mlt/plugins.inc"
#undef MLT_PLUGIN
};

// The catalogue's operator of a plug-in's short name (fx2_fly for "fly").
const CatalogueOperator* operatorOf(const KindPlugin* plugin)
{
    for (int32_t i = 0; i < catalogueCount(); ++i) {
        const CatalogueOperator* op = catalogueOperator(i);
        const char* name = strchr(op->plugin, '_');
        if (name != nullptr && strcmp(name + 1, plugin->operatorName) == 0)
            return op;
    }
    return nullptr;
}

const KindPlugin* pluginOf(const char* id)
{
    if (id == nullptr || strncmp(id, "fieldfx.", 8) != 0)
        return nullptr;
    for (const KindPlugin* plugin : plugins)
        if (strcmp(id + 8, plugin->operatorName) == 0)
            return plugin;
    return nullptr;
}

void* create(mlt_profile, mlt_service_type type, const char* id, const void*)
{
    const KindPlugin* plugin = pluginOf(id);
    const CatalogueOperator* op = plugin ? operatorOf(plugin) : nullptr;
    if (op == nullptr)
        return nullptr;
    if (type == mlt_service_transition_type)
        return mltTransitionNew(plugin, op);
    return mltFilterNew(plugin, op);
}

mlt_properties metadata(mlt_service_type type, const char* id, void*)
{
    const KindPlugin* plugin = pluginOf(id);
    if (plugin == nullptr)
        return nullptr;
    char file[PATH_MAX];
    snprintf(file, sizeof file, "%s/fieldfx/%s_%s.yml", mlt_environment("MLT_DATA"),
             type == mlt_service_transition_type ? "transition" : "filter", plugin->operatorName);
    return mlt_properties_parse_yaml(file);
}

}  // namespace

extern "C" MLT_REPOSITORY
{
    for (const KindPlugin* plugin : plugins) {
        const CatalogueOperator* op = operatorOf(plugin);
        if (op == nullptr)
            continue;
        const mlt_service_type type = op->operatorClass == OPCLASS_TRANSITION
                                          ? mlt_service_transition_type
                                          : mlt_service_filter_type;
        char id[64];
        snprintf(id, sizeof id, "fieldfx.%s", plugin->operatorName);
        MLT_REGISTER(type, id, create);
        MLT_REGISTER_METADATA(type, id, metadata, nullptr);
    }
    mltWatchConsumers();
}

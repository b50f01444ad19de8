/*
 * Resolves the job's plug-in to a regular file, then holds its clips and settings against the
 * catalogue entry of the same name. The folder comes from pluginDirOf, and the name cut from the
 * resolved path is the catalogue key, so the steps of pluginCheck depend on their order.
 */
#include "fxhost/media/plugincheck.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "core/catalogue.h"
#include "core/values.h"
#include "fxhost/plugin/plugin.h"

#ifndef FXHOST_PLUGIN_DIR
#define FXHOST_PLUGIN_DIR "plugins"
#endif

std::string pluginDirOf(const Job* job)
{
    if (!job->pluginDir.empty())
        return job->pluginDir;
    const char* set = getenv("FXHOST_PLUGIN_DIR");  // an installed tree's, or the user's
    // A variable that is set but empty counts as unset.
    return set && *set ? set : FXHOST_PLUGIN_DIR;
}

bool pluginCheck(const Job* job, PluginFacts* facts, std::string* error)
{
    *facts = PluginFacts();
    if (!pluginPath(pluginDirOf(job), job->plugin, &facts->path, error))
        return false;
    struct stat st;
    if (stat(facts->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = facts->path + ": no such plug-in (see 'fxhost list')";
        return false;
    }
    const size_t slash = facts->path.rfind('/');
    facts->name = facts->path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Something must stand before the suffix: "fade.so" becomes "fade", while a file called just
    // ".so" keeps its name.
    if (facts->name.size() > 3 && facts->name.compare(facts->name.size() - 3, 3, ".so") == 0)
        facts->name.resize(facts->name.size() - 3);
    const CatalogueOperator* op = catalogueFind(facts->name.c_str());
    // Leaving here keeps catalogued false, so transition is still its default and says nothing of
    // the plug-in's kind.
    if (!op || op->nativeOnly)
        return true;
    facts->catalogued = true;
    facts->transition = op->operatorClass == OPCLASS_TRANSITION;
    if (!jobCheckClips(job, facts->name, facts->transition, true, error))
        return false;
    for (const ParamSetting& setting : job->settings) {
        int32_t index = 0, value = 0;
        const CatalogueParam* param = valueParam(op, setting.name.c_str(), &index);
        if (param) {
            // The parsed value is dropped: only its acceptance counts, and the first refused
            // setting ends the check.
            if (!valueTake(param, setting.value.c_str(), VALUE_REFUSE, &value, error))
                return false;
            continue;
        }
        std::string known;
        for (int32_t i = 0; i < op->paramCount; ++i)
            if (op->params[i].listed)
                known += (known.empty() ? "" : ", ") + std::string(op->params[i].key);
        *error = facts->name + " has no parameter '" + setting.name + "'" +
                 (known.empty() ? " (it has none)" : " (it has: " + known + ")");
        return false;
    }
    return true;
}

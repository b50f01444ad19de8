/*
 * Resolves the job's plug-in to a path and a bare name, taking the kind from the caller.
 */
#include "fxhost/media/pluginfind.h"

#include "fxhost/media/choice.h"
#include "fxhost/plugin/plugin.h"

bool pluginFind(const Job* job, bool transition, PluginFacts* facts, std::string* error)
{
    *facts = PluginFacts();
    facts->transition = transition;
    if (!pluginPath(jobPluginDir(job), job->plugin, &facts->path, error))
        return false;
    const size_t slash = facts->path.rfind('/');
    facts->name = facts->path.substr(slash == std::string::npos ? 0 : slash + 1);
    // The suffix goes only when a name remains: "wipe.so" gives "wipe".
    if (facts->name.size() > 3 && facts->name.compare(facts->name.size() - 3, 3, ".so") == 0)
        facts->name.resize(facts->name.size() - 3);
    return true;
}

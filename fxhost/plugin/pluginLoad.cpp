// The plug-in engine's loading: the file checked, then loaded by the dynamic
// loader as the i386 library it is, its two entry points and its own
// description (a packed wipe's) looked up.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fxhost/plugin/elfcheck.h"
#include "fxhost/plugin/plugin.h"
#include "fxhost/plugin/renderer.h"
#include "matte/packedWipe.h"

bool pluginLoad(const std::string& path, PluginCode* code, std::string* error)
{
    *code = PluginCode();
    if (!elfCheckPlugin(path, error))
        return false;
    code->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!code->handle) {
        *error = path + ": cannot load: " + dlerror();
        return false;
    }
    code->info = (OperatorTag * (*)(void)) dlsym(code->handle, "GetOperatorInfo");
    code->action = (int32_t(*)(const OperatorMessage*))dlsym(code->handle, "OperatorAction");
    if (!code->info || !code->action) {
        *error = path + ": not a plug-in (no GetOperatorInfo and OperatorAction)";
        dlclose(code->handle);
        code->handle = nullptr;
        return false;
    }
    if (const char* own = (const char*)dlsym(code->handle, PACKED_DESCRIPTION_SYMBOL))
        code->description.assign(own, strnlen(own, PACKED_DESCRIPTION_CAPACITY));
    return true;
}

// Run through qemu-i386, this process is qemu's: the kernel names it so.
const char* rendererName()
{
    char name[32] = "";
    FILE* f = fopen("/proc/self/comm", "r");
    const bool read = f && fgets(name, sizeof name, f);
    if (f)
        fclose(f);
    return read && !strncmp(name, "qemu-", 5) ? "plugin (i386 through qemu-i386)" : "plugin (i386)";
}

void rendererStart() { }

/*
 * Drives a frei0r plug-in library from a test: it opens the shared object, fills a table with its
 * entry points and reaches parameters by name. Loading comes first, because the other calls that
 * take a module go through the function pointers and the info stored then. Instances belong to the
 * caller, who makes and destroys them through the same table and must be done with them before
 * unloading, which closes the library that holds their code. Making random frames needs no module.
 */
#include "frei0rTestHost.h"

#include <dlfcn.h>

template <typename F>
static bool find(void* handle, const char* symbol, F* function, std::string* error)
{
    *function = (F)dlsym(handle, symbol);
    if (*function == nullptr)
        *error = std::string("missing ") + symbol;
    return *function != nullptr;
}

bool frei0rLoad(Frei0rModule* m, const std::string& dir, const std::string& name,
                std::string* error)
{
    const std::string path = dir + "/fieldfx_" + name + ".so";
    // RTLD_NOW makes an unresolved symbol fail here, not in the middle of a render. RTLD_LOCAL
    // keeps the f0r_ names, which are the same in each plug-in, out of the global scope.
    m->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m->handle == nullptr) {
        *error = dlerror();
        return false;
    }
    if (!find(m->handle, "f0r_init", &m->init, error) ||
        !find(m->handle, "f0r_deinit", &m->deinit, error) ||
        !find(m->handle, "f0r_get_plugin_info", &m->getPluginInfo, error) ||
        !find(m->handle, "f0r_get_param_info", &m->getParamInfo, error) ||
        !find(m->handle, "f0r_construct", &m->construct, error) ||
        !find(m->handle, "f0r_destruct", &m->destruct, error) ||
        !find(m->handle, "f0r_set_param_value", &m->setParam, error) ||
        !find(m->handle, "f0r_get_param_value", &m->getParam, error) ||
        !find(m->handle, "f0r_update", &m->update, error) ||
        !find(m->handle, "f0r_update2", &m->update2, error))
        return false;
    if (m->init() != 1) {
        *error = "f0r_init failed";
        return false;
    }
    // Must come before any lookup by name: num_params bounds the loop in frei0rParamIndex.
    m->getPluginInfo(&m->info);
    return true;
}

void frei0rUnload(Frei0rModule* m)
{
    if (m->handle == nullptr)
        return;
    m->deinit();
    dlclose(m->handle);
    m->handle = nullptr;
}

int frei0rParamIndex(const Frei0rModule* m, const std::string& name)
{
    for (int i = 0; i < m->info.num_params; ++i) {
        f0r_param_info_t p;
        m->getParamInfo(&p, i);
        if (name == p.name)
            return i;
    }
    return -1;
}

void frei0rSetDouble(const Frei0rModule* m, f0r_instance_t instance, const std::string& name,
                     double value)
{
    m->setParam(instance, &value, frei0rParamIndex(m, name));
}

void frei0rSetString(const Frei0rModule* m, f0r_instance_t instance, const std::string& name,
                     const char* value)
{
    // A frei0r string parameter is passed as a pointer to the char pointer, hence the address of
    // value.
    m->setParam(instance, &value, frei0rParamIndex(m, name));
}

double frei0rGetDouble(const Frei0rModule* m, f0r_instance_t instance, const std::string& name)
{
    double value = -1.0;
    m->getParam(instance, &value, frei0rParamIndex(m, name));
    return value;
}

std::string frei0rGetString(const Frei0rModule* m, f0r_instance_t instance, const std::string& name)
{
    const char* value = nullptr;
    m->getParam(instance, &value, frei0rParamIndex(m, name));
    return value ? value : "(null)";
}

Frame randomFrame(int32_t width, int32_t height, uint32_t seed)
{
    Frame frame((size_t)width * (size_t)height);
    // Xorshift stays at zero once its state is zero; the + 1 makes seed 0 start from 1.
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t& pixel : frame) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        pixel = x;
    }
    return frame;
}

Frame frei0rRender(const Frei0rModule* m, f0r_instance_t instance, const Frame& in0,
                   const Frame& in1, size_t pixels)
{
    // The fill pattern makes pixels that the plug-in leaves unwritten stand out in a comparison.
    Frame out(pixels, 0xA5A5A5A5u);
    if (in1.empty())
        m->update(instance, 0.0, in0.data(), out.data());
    else
        m->update2(instance, 0.0, in0.data(), in1.data(), nullptr, out.data());
    return out;
}

// A small frei0r host for tests: loads a plug-in library with dlopen, finds its
// entry points, and sets parameters and renders frames by name.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

extern "C" {
#include <frei0r.h>
}

struct Frei0rModule {
    void* handle = nullptr;
    int (*init)(void);
    void (*deinit)(void);
    void (*getPluginInfo)(f0r_plugin_info_t*);
    void (*getParamInfo)(f0r_param_info_t*, int);
    f0r_instance_t (*construct)(unsigned int, unsigned int);
    void (*destruct)(f0r_instance_t);
    void (*setParam)(f0r_instance_t, f0r_param_t, int);
    void (*getParam)(f0r_instance_t, f0r_param_t, int);
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*);
    void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*, const uint32_t*,
                    uint32_t*);
    f0r_plugin_info_t info;
};

// Loads dir/fieldfx_<name>.so and calls f0r_init; fails with a message.
bool frei0rLoad(Frei0rModule* module, const std::string& dir, const std::string& name,
                std::string* error);
void frei0rUnload(Frei0rModule* module);

// The parameter's index, or -1.
int frei0rParamIndex(const Frei0rModule* module, const std::string& name);
void frei0rSetDouble(const Frei0rModule* module, f0r_instance_t instance, const std::string& name,
                     double value);
void frei0rSetString(const Frei0rModule* module, f0r_instance_t instance, const std::string& name,
                     const char* value);
double frei0rGetDouble(const Frei0rModule* module, f0r_instance_t instance,
                       const std::string& name);
std::string frei0rGetString(const Frei0rModule* module, f0r_instance_t instance,
                            const std::string& name);

// An RGBA frame of width x height pixels.
typedef std::vector<uint32_t> Frame;

// Random colours and alpha, the same for the same seed.
Frame randomFrame(int32_t width, int32_t height, uint32_t seed);

// Renders one frame: update2 with input 1 for a transition (in1 not empty),
// update for an effect.
Frame frei0rRender(const Frei0rModule* module, f0r_instance_t instance, const Frame& in0,
                   const Frame& in1, size_t pixels);

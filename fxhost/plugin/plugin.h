// A plug-in library as the host sees it: its descriptor read from the tag list,
// its parameters with their host texts, and its action entry.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "core/operator.h"
#include "core/values.h"

struct ParamSetting;  // fxhost/job/job.h

struct PluginParam {
    int16_t type;  // PARAM_CHOICE or PARAM_NUMBER
    int16_t labelId;
    ChoiceParam* choice;           // the record in the plug-in, when a choice
    NumberParam* number;           // the record in the plug-in, when a number
    std::vector<int32_t> itemIds;  // choices only
    // The parameter as the record and the host's texts declare it, for the
    // parameter path every host shares (core/values.h): its key, name, range or
    // items. A plug-in made by pack-wipe is not catalogued; its record is read the
    // same way.
    CatalogueParam declared;
};

struct Plugin {
    void* handle = nullptr;
    std::string path;
    std::string name;            // file name without ".so"
    int32_t operatorClass = -1;  // 0 transition (two inputs), 1 effect (one input)
    std::string ident;
    // What it looks like: the catalogue's text, else the text a plug-in made by
    // pack-wipe exports (matte/packedWipe.h), else empty.
    std::string description;
    int32_t (*action)(const OperatorMessage*) = nullptr;
    std::vector<PluginParam> params;
};

// Finds a plug-in by path, file name or short name ("fly" for fx2_fly.so) in dir.
// Fails with a message when a name is to be looked up and dir cannot be read.
bool pluginPath(const std::string& dir, const std::string& nameOrPath, std::string* path,
                std::string* error);
// The plug-in files in dir, sorted. A folder that cannot be opened or read is an
// error with a message, never an empty list.
bool pluginFiles(const std::string& dir, std::vector<std::string>* files, std::string* error);

// A plug-in file's code, as this program runs it: the i386 program loads the
// library itself (pluginLoad.cpp); the native engine takes the same plug-in's
// operator, built into it for this machine (fxhost/native/).
struct PluginCode {
    void* handle = nullptr;  // the loaded library, if any
    OperatorTag* (*info)(void) = nullptr;
    int32_t (*action)(const OperatorMessage*) = nullptr;
    std::string ident;        // replaces the descriptor's, when not empty
    std::string description;  // the plug-in's own text, when it has one
};
// Fails with a message for a file that is no plug-in or cannot be loaded.
bool pluginLoad(const std::string& path, PluginCode* code, std::string* error);

// Loads the library and reads its descriptor. Fails with a message for a missing
// file, a library that is no plug-in, a failed load or a malformed descriptor.
bool pluginOpen(Plugin* plugin, const std::string& path, std::string* error);
void pluginClose(Plugin* plugin);

// Sends a message and returns the action's result.
int32_t pluginMessage(const Plugin* plugin, uint16_t type, int32_t field, int32_t length,
                      int32_t position);

// The parameter's command-line name, and the value's ("reverse", "60").
std::string paramKey(const PluginParam* param);
std::string paramValueText(const PluginParam* param);
// The values it takes: "0 to 100", or its items "forward, reverse".
std::string paramRangeText(const PluginParam* param);
// Sets a parameter by name (value by item name or index for a choice, 0..100 for
// a number). Fails with a message naming what is wrong and what is allowed.
bool pluginSet(Plugin* plugin, const ParamSetting* setting, std::string* error);
// A human-readable description: class, ident, parameters with their values.
std::string pluginDescribe(const Plugin* plugin);

/*
 * Finds plug-in files, opens them, and turns their tag lists into parameters that can be shown and
 * set. pluginOpen gets the info function, the action and any texts from pluginLoad, then walks the
 * tags, with readParam and declare building a PluginParam for each parameter tag. A PluginParam
 * points into the plug-in's own records, so pluginSet writes straight into the plug-in's memory,
 * and the parameters must not be used after pluginClose has unloaded it.
 */
#include "fxhost/plugin/plugin.h"

#include "fxhost/job/job.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <set>

#include "fxhost/job/suggest.h"
#include "fxhost/plugin/texts.h"
#include "matte/packedWipe.h"

// Without 64-bit offsets readdir fails with EOVERFLOW where directory offsets
// exceed 32 bits, as they do under qemu-i386 on many file systems.
static_assert(sizeof(off_t) == 8, "fxhost needs 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace {

const int kMaxTags = 64;  // a descriptor has about ten pairs; more means garbage
const size_t kMaxIdent = 512;

bool isFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The ending is cut only when something remains before it, so a file named just ".so" keeps
    // its name.
    if (base.size() > 3 && base.compare(base.size() - 3, 3, ".so") == 0)
        base.resize(base.size() - 3);
    return base;
}

std::string textOf(int32_t id, bool key)
{
    const HostText* t = hostText(id);
    if (t)
        return key ? t->key : t->text;
    // An id without a host text still gets a usable key and name: 912 becomes "param912" and "text
    // 912".
    return (key ? "param" : "text ") + std::to_string(id);
}

// A text that lives as long as the process, for the declared parameters.
const char* kept(const std::string& text)
{
    // A set never moves its elements when others are added, and nothing is erased here, so the
    // returned pointers stay valid. Equal texts share one entry, so opening a plug-in again adds
    // nothing.
    static std::set<std::string> texts;
    return texts.insert(text).first->c_str();
}

// The record and its host texts as a catalogue parameter.
bool declare(PluginParam* param, std::string* error)
{
    CatalogueParam* d = &param->declared;
    *d = CatalogueParam();
    d->type = param->type;
    d->labelId = param->labelId;
    d->listed = 1;
    d->key = kept(textOf(param->labelId, true));
    d->name = kept(textOf(param->labelId, false));
    const HostText* label = hostText(param->labelId);
    d->description = label && label->description ? label->description : "";
    if (param->number) {
        d->option = param->number->option;
        d->secondId = param->number->secondId;
        d->minimum = param->number->minimum;
        d->maximum = param->number->maximum;
        d->initial = param->number->value;
        return true;
    }
    d->option = param->choice->option;
    // The count is checked before the loop below writes to d->items.
    if (param->itemIds.size() > (size_t)CATALOGUE_MAX_ITEMS) {
        *error =
            "a choice parameter has more than " + std::to_string(CATALOGUE_MAX_ITEMS) + " items";
        return false;
    }
    d->itemCount = (int32_t)param->itemIds.size();
    // A choice's value is a position in its list, counted from 0, so five items give a maximum of
    // 4.
    d->maximum = d->itemCount - 1;
    d->initial = param->choice->value;
    for (int32_t i = 0; i < d->itemCount; ++i)
        d->items[i] = {param->itemIds[i], kept(textOf(param->itemIds[i], true)),
                       kept(textOf(param->itemIds[i], false))};
    return true;
}

bool readParam(uint32_t tag, uintptr_t value, PluginParam* param, std::string* error)
{
    // Both kinds of record begin with the same two 16-bit values, type and label, so these can be
    // read before the kind is known.
    const int16_t* head = (const int16_t*)value;
    if (!head) {
        *error = "parameter tag " + std::to_string(tag & 0xFF) + " has no record";
        return false;
    }
    param->type = head[0];
    param->labelId = head[1];
    param->choice = nullptr;
    param->number = nullptr;
    if (param->type == PARAM_CHOICE) {
        param->choice = (ChoiceParam*)value;
        // The list ends with a 0 item, and a null list counts as empty. The guard accepts 64 items
        // and fails on a 65th, so a list without an end is not followed through memory; declare
        // then applies its own limit.
        for (int i = 0; param->choice->items && param->choice->items[i] != 0; ++i) {
            if (i == 64) {
                *error = "a choice parameter's item list does not end";
                return false;
            }
            param->itemIds.push_back(param->choice->items[i]);
        }
        return declare(param, error);
    }
    if (param->type == PARAM_NUMBER) {
        param->number = (NumberParam*)value;
        return declare(param, error);
    }
    *error = "parameter of unknown type " + std::to_string(param->type);
    return false;
}

}  // namespace

bool pluginFiles(const std::string& dir, std::vector<std::string>* files, std::string* error)
{
    files->clear();
    DIR* d = opendir(dir.c_str());
    if (!d) {
        *error = dir + ": cannot open the plug-in folder: " + strerror(errno);
        return false;
    }
    // readdir returns null both at the end and on failure; only errno tells them apart.
    int readError = 0;
    for (;;) {
        // errno is cleared before each call because readdir leaves it alone at the end of the
        // folder, and an older value would look like a failure.
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) {
            // The value is saved at once, since closedir may change errno before the message is
            // made.
            readError = errno;
            break;
        }
        const std::string n = e->d_name;
        // More than 7 characters means that at least one is left between a four-character prefix
        // such as "fx2_" and ".so".
        if (n.size() > 7 && n.compare(0, 2, "fx") == 0 && n.compare(n.size() - 3, 3, ".so") == 0)
            files->push_back(dir + "/" + n);
    }
    closedir(d);
    if (readError) {
        *error = dir + ": cannot read the plug-in folder: " + strerror(readError);
        files->clear();
        return false;
    }
    // readdir gives no fixed order; sorting makes the list, and the first match that pluginPath
    // takes from it, the same on every run.
    std::sort(files->begin(), files->end());
    return true;
}

bool pluginPath(const std::string& dir, const std::string& nameOrPath, std::string* path,
                std::string* error)
{
    // Anything with a slash is taken as a path without a look at the disk; pluginOpen reports it
    // if it is missing. A plain name that is a file in the current folder wins over the plug-in
    // folder.
    if (nameOrPath.find('/') != std::string::npos || isFile(nameOrPath)) {
        *path = nameOrPath;
        return true;
    }
    std::vector<std::string> files;
    if (!pluginFiles(dir, &files, error))
        return false;
    for (const std::string& f : files) {
        const std::string base = baseName(f);
        // For fx2_mist.so this accepts "fx2_mist", "fx2_mist.so" and "mist".
        if (base == nameOrPath || base + ".so" == nameOrPath ||
            (base.size() > 4 && base.substr(4) == nameOrPath)) {
            *path = f;
            return true;
        }
    }
    // No match: name the nearest plug-ins by their short names.
    std::vector<std::string> names;
    for (const std::string& f : files) {
        const std::string base = baseName(f);
        names.push_back(base.size() > 4 ? base.substr(4) : base);
    }
    *error =
        nameOrPath + ": no such plug-in" + suggestText(nameOrPath, names) + " (see 'fxhost list')";
    return false;
}

bool pluginOpen(Plugin* plugin, const std::string& path, std::string* error)
{
    *plugin = Plugin();
    plugin->path = path;
    plugin->name = baseName(path);
    if (!isFile(path)) {
        *error = path + ": no such plug-in (see 'fxhost list')";
        return false;
    }
    PluginCode code;
    if (!pluginLoad(path, &code, error))
        return false;
    // The handle is stored before anything else can fail, so that pluginClose can unload the
    // library on each error path below.
    plugin->handle = code.handle;
    const OperatorTag* tags = code.info();
    if (!tags) {
        *error = path + ": the plug-in's operator failed to load";
        pluginClose(plugin);
        return false;
    }
    plugin->action = code.action;
    // A description the host has under the plug-in's name comes before the one the loader
    // supplied.
    if (const char* description = hostPluginDescription(plugin->name.c_str()))
        plugin->description = description;
    else
        plugin->description = code.description;
    for (int i = 0; tags[i].tag != OPTAG_END; ++i) {
        // Up to 64 pairs may come before the end tag; if the next one is not the end, the list is
        // refused.
        if (i == kMaxTags) {
            *error = path + ": descriptor has no end";
            pluginClose(plugin);
            return false;
        }
        const uint32_t tag = tags[i].tag;
        if (tag == OPTAG_CLASS) {
            plugin->operatorClass = (int32_t)tags[i].value;
        } else if (tag == OPTAG_IDENT && !code.ident.empty()) {
            // An ident supplied by the loader replaces the descriptor's own: one built-in operator
            // can serve many packed wipes, whose idents differ by file.
            plugin->ident = code.ident;
        } else if (tag == OPTAG_IDENT && tags[i].value) {
            plugin->ident.assign((const char*)tags[i].value,
                                 strnlen((const char*)tags[i].value, kMaxIdent));
        } else if (tag >= OPTAG_PARAM1 && tag < OPTAG_PARAM1 + OPERATOR_MAX_PARAMS) {
            PluginParam p;
            std::string why;
            if (!readParam(tag, tags[i].value, &p, &why)) {
                *error = path + ": " + why;
                pluginClose(plugin);
                return false;
            }
            // Parameters are kept in the order of the tag list, not of their tag numbers; this is
            // also the order in which they are shown. Tags that match no branch are passed over.
            plugin->params.push_back(p);
        }
    }
    if (plugin->operatorClass != 0 && plugin->operatorClass != 1) {
        *error = path + ": unknown operator class " + std::to_string(plugin->operatorClass);
        pluginClose(plugin);
        return false;
    }
    return true;
}

void pluginClose(Plugin* plugin)
{
    // The handle may be null, as when a load failed or the operator is built into the program.
    // Clearing it below keeps a second call from unloading twice.
    if (plugin->handle)
        dlclose(plugin->handle);
    plugin->handle = nullptr;
    plugin->action = nullptr;
}

// The plug-in must be open: pluginClose clears the action that is called here.
int32_t pluginMessage(const Plugin* plugin, uint16_t type, int32_t field, int32_t length,
                      int32_t position)
{
    OperatorMessage m = {type, 0, field, length, position};
    return plugin->action(&m);
}

std::string paramKey(const PluginParam* param) { return param->declared.key; }

std::string paramValueText(const PluginParam* param)
{
    // A number is shown by its low 16 bits, read as signed, so 0xFFFF appears as -1.
    return valueFormat(&param->declared,
                       param->number ? (int16_t)param->number->value : param->choice->value);
}

std::string paramRangeText(const PluginParam* param) { return valueRange(&param->declared); }

// The shared parameter path, under fxhost's rule: what the other hosts clamp is
// refused here, in their words.
bool pluginSet(Plugin* plugin, const ParamSetting* setting, std::string* error)
{
    const std::string& key = setting->name;
    std::string known;
    for (PluginParam& p : plugin->params) {
        // The keys are gathered on the way, so that if none matches, the message can list them
        // all. Should two parameters share a key, the first one is set.
        known += (known.empty() ? "" : ", ") + paramKey(&p);
        if (paramKey(&p) != key)
            continue;
        int32_t value = 0;
        // The value goes into the plug-in's record only after valueTake has accepted it; a refused
        // setting changes nothing.
        if (!valueTake(&p.declared, setting->value.c_str(), VALUE_REFUSE, &value, error))
            return false;
        (p.number ? p.number->value : p.choice->value) = value;
        return true;
    }
    *error = plugin->name + " has no parameter '" + key + "'" +
             (known.empty() ? " (it has none)" : " (it has: " + known + ")");
    return false;
}

std::string pluginDescribe(const Plugin* plugin)
{
    std::string s =
        plugin->name + ": " +
        (plugin->operatorClass == 0 ? "transition (two inputs)" : "effect (one input)") +
        "\n  version: " + plugin->ident + "\n";
    if (!plugin->description.empty())
        s += hostTextWrapped(plugin->description.c_str(), "  ");
    if (plugin->params.empty())
        s += "  no parameters\n";
    for (const PluginParam& p : plugin->params) {
        s += "  " + paramKey(&p) + " (" + textOf(p.labelId, false) + ") = " + paramValueText(&p);
        s += (p.number ? ", " : ", one of: ") + paramRangeText(&p) + "\n";
        const HostText* label = hostText(p.labelId);
        if (label && label->description)
            s += hostTextWrapped(label->description, "    ");
    }
    return s;
}

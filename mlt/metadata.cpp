// mltmetadata FOLDER: writes the MLT module's metadata from the catalogue, one
// YAML file a service (transition_<name>.yml, filter_<name>.yml), in MLT's
// metadata schema: the service's title and description, and its parameters with
// their names, descriptions, types, choices' values and numbers' ranges and
// defaults (a picture is a string with a file widget). The module reads them from
// MLT's data folder (module.cpp).
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "core/catalogue.h"
#include "core/values.h"

namespace {

// A YAML double-quoted scalar.
std::string quoted(const char* text)
{
    // The opening quote goes in here and the closing one at the return, so callers print the
    // result as it is; an empty text gives a pair of quotes.
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        // A quote or backslash would end the scalar or start an escape: a"b is written as "a\"b".
        if (*c == '"' || *c == '\\')
            out += '\\';
        // A line break becomes a space, which keeps the scalar on one line whatever the
        // indentation around it.
        out += *c == '\n' ? ' ' : *c;
    }
    return out + "\"";
}

// "fly" gives "Fly"; only a first letter from a to z changes, and an empty name stays empty.
std::string titleOf(const char* name)
{
    std::string title = name;
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
        title[0] = (char)(title[0] - 'a' + 'A');
    return title;
}

// Writes one combo parameter, for the catalogue's choices and for the field order alike. extra,
// when not null, is a value the choice's own items lack and is listed first; initial is already
// text.
void writeChoice(FILE* f, const char* key, const char* title, const char* description,
                 const CatalogueParam* param, const char* extra, const char* initial)
{
    fprintf(f, "  - identifier: %s\n    title: %s\n    type: string\n", quoted(key).c_str(),
            quoted(title).c_str());
    fprintf(f, "    description: %s\n    values:\n", quoted(description).c_str());
    if (extra != nullptr)
        fprintf(f, "      - %s\n", quoted(extra).c_str());
    for (int32_t i = 0; i < param->itemCount; ++i)
        fprintf(f, "      - %s\n", quoted(param->items[i].key).c_str());
    fprintf(f, "    default: %s\n    mutable: yes\n    required: no\n    widget: combo\n",
            quoted(initial).c_str());
}

// Writes one service's whole file, replacing an earlier one. False when the file cannot be opened
// or closed.
bool writeService(const char* folder, const CatalogueOperator* op)
{
    const bool transition = op->operatorClass == OPCLASS_TRANSITION;
    // "fx2_fly" gives "fly", the short name that operatorOf in module.cpp compares with a
    // plug-in's.
    const char* name = strchr(op->plugin, '_') + 1;
    // metadata() in module.cpp builds the same file name from the service's type and short name,
    // so the two patterns must change together.
    const std::string path =
        std::string(folder) + "/" + (transition ? "transition_" : "filter_") + name + ".yml";
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr) {
        fprintf(stderr, "mltmetadata: %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    // The identifier has to equal the id registered with MLT, "fieldfx." and the short name.
    fprintf(f, "schema_version: 7.0\ntype: %s\nidentifier: fieldfx.%s\n",
            transition ? "transition" : "filter", name);
    fprintf(f, "title: %s\nversion: 1\ncreator: fieldfx\nlanguage: en\n",
            quoted(titleOf(name).c_str()).c_str());
    fprintf(f, "tags:\n  - Video\ndescription: %s\n", quoted(op->description).c_str());
    fprintf(f, "notes: %s\n",
            quoted(transition
                       ? "Renders MLT's yuv422 frames field by field, each field at its own "
                         "position. Without keyframes the transition runs from its in point to "
                         "its out point; progress, when set, places each frame instead."
                       : "Renders MLT's yuv422 frames field by field, in the order the fields are "
                         "shown; each instance draws its own random numbers.")
                .c_str());
    fprintf(f, "parameters:\n");
    // Only transitionImage reads these two properties, so a filter's file leaves them out.
    if (transition) {
        fprintf(f, "  - identifier: \"progress\"\n    title: \"Progress\"\n    type: float\n");
        fprintf(f, "    description: %s\n",
                quoted("Where the transition stands, 0 (the outgoing clip) to 1 (the incoming "
                       "one). Optional: unset, each frame's place comes from its position "
                       "between the transition's in and out points.")
                    .c_str());
        // No default is written: placeTransition takes an unset progress to mean the frame's own
        // position. Keyframes work because it reads the value with mlt_properties_anim_get_double.
        fprintf(f, "    minimum: 0\n    maximum: 1\n    mutable: yes\n    animation: yes\n"
                   "    required: no\n");
        fprintf(f, "  - identifier: %s\n    title: %s\n    type: boolean\n",
                quoted(reverseSwitch.key).c_str(), quoted(reverseSwitch.name).c_str());
        fprintf(f, "    description: %s\n", quoted(reverseSwitch.description).c_str());
        fprintf(f, "    default: %d\n    mutable: yes\n    required: no\n    widget: checkbox\n",
                reverseSwitch.initial);
    }
    // The key must match FIELD_ORDER_KEY in service.cpp. "auto" is passed as the extra value
    // because fieldOrderOf handles it before it looks in fieldOrderChoice.
    writeChoice(f, "field order", "Field order",
                "How a frame holds its pictures: auto takes it from the frame as MLT reports it "
                "(progressive, top or bottom field first); the others override it.",
                &fieldOrderChoice, "auto", "auto");
    for (int32_t i = 0; i < op->paramCount; ++i) {
        const CatalogueParam* p = &op->params[i];
        // readValues skips unlisted parameters too, so they keep their defaults and a host is not
        // offered them.
        if (!p->listed)
            continue;
        if (p->type == PARAM_CHOICE) {
            writeChoice(f, p->key, p->name, p->description, p, nullptr,
                        valueFormat(p, p->initial).c_str());
            continue;
        }
        // A picture has neither range nor default, so it is marked as required.
        if (p->type == PARAM_PICTURE) {
            fprintf(f, "  - identifier: %s\n    title: %s\n    type: string\n",
                    quoted(p->key).c_str(), quoted(p->name).c_str());
            fprintf(f, "    description: %s\n", quoted(p->description).c_str());
            fprintf(f, "    mutable: yes\n    required: yes\n    widget: fileopen\n");
            continue;
        }
        // A parameter with 2 decimals is a float, one with 0 an integer.
        fprintf(f, "  - identifier: %s\n    title: %s\n    type: %s\n", quoted(p->key).c_str(),
                quoted(p->name).c_str(), p->decimals > 0 ? "float" : "integer");
        fprintf(f, "    description: %s\n", quoted(p->description).c_str());
        fprintf(f, "    minimum: %s\n    maximum: %s\n    default: %s\n",
                valueFormat(p, p->minimum).c_str(), valueFormat(p, p->maximum).c_str(),
                valueFormat(p, p->initial).c_str());
        fprintf(f, "    mutable: yes\n    required: no\n    widget: spinner\n");
    }
    // Buffered text may reach the disk only at the close, so a full disk can first show here.
    return fclose(f) == 0;
}

}  // namespace

// Exits with 2 on wrong usage, 1 at the first service that fails, leaving the files already
// written, and 0 when all are done.
int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mltmetadata FOLDER\n");
        return 2;
    }
    mkdir(argv[1], 0777);  // an existing folder is fine; a failure shows at fopen
    for (int32_t i = 0; i < catalogueCount(); ++i)
        if (!writeService(argv[1], catalogueOperator(i)))
            return 1;
    return 0;
}

// Writes the editors' descriptions of the MLT module's services from the plug-ins'
// declarations (core/catalogue.h), run at build time:
//
//   descriptions SHARE [CATEGORIES]
//
//   SHARE/kdenlive/transitions/fieldfx_<name>.xml         every transition
//   SHARE/kdenlive/effects/fieldfx_<name>.xml             every effect
//   SHARE/kdenlive/{transitions,effects}/frei0r_fieldfx_<name>.xml
//       the frei0r plug-in of the same effect, marked hidden, so that Kdenlive
//       lists each effect once (the module's)
//   SHARE/shotcut/qml/filters/fieldfx_<name>/meta.qml, ui.qml
//       every effect (Shotcut offers only its own transitions)
//   SHARE/kdenlive/kdenliveeffectscategory.rc, where CATEGORIES is given
//       Kdenlive's effect groups as CATEGORIES (Kdenlive's own file) holds them,
//       with each effect added to the group of its kind (Film: Stylize, beside
//       Kdenlive's old film). Kdenlive reads the first such file of its data
//       folders and lists every effect no group names under Misc.
//
// SHARE is laid out as <prefix>/share is: Kdenlive reads kdenlive/ from every
// folder of XDG_DATA_DIRS, Shotcut reads shotcut/qml/ beside its program.
//
// Names, descriptions, choices and ranges are the catalogue's (a panel's name says
// more where the number alone misleads: panelNames); the module takes the same
// keys and item keys. Exit status 0, or 1 with a message on stderr.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/values.h"

namespace {

// Where the editors list an effect: Kdenlive's group (its categories file's
// <text>), Shotcut's name and search words. Shotcut sorts its filters by name,
// so the name puts Film beside Shotcut's own Old Film filters.
struct EffectPlace {
    const char* plugin;
    const char* kdenliveGroup;
    const char* shotcutName;
    const char* shotcutKeywords;
};
const EffectPlace effectPlaces[] = {
    {"fx1_film", "Stylize", "Old Film: Fieldfx",
     "old film look vintage worn projector sepia grey tone scratches hairs specks dust shake "
     "weave"},
};

const EffectPlace* effectPlace(const CatalogueOperator* op)
{
    for (const EffectPlace& place : effectPlaces)
        if (strcmp(place.plugin, op->plugin) == 0)
            return &place;
    return nullptr;
}

// A parameter whose number alone misleads, named in the panels with what it means
// (the catalogue's description says it in full).
struct PanelName {
    const char* plugin;
    const char* key;
    const char* name;
};
const PanelName panelNames[] = {
    // Film's weave moves the picture by random steps below weave / 20: none below 40.
    {"fx1_film", "weave", "Weave (moves from 40)"},
    // Matte's softness below 0, the default -1, is the built-in wipes' band.
    {"fieldfx_matte", "softness", "Softness (-1: built-in band)"},
};

// What one description is about: the operator's name (fly), its service in the
// module (fieldfx.fly), its frei0r plug-in's service (frei0r.fieldfx_fly), the
// name a user reads (Fieldfx Fly) and the parameters a user sets: the listed ones
// that change the picture, then the module's field order.
struct Service {
    const CatalogueOperator* op;
    std::string name, module, frei0r, title;
    std::vector<CatalogueParam> params;
};

// The module's `field order`: auto (the frame's, as MLT reports it), or one of
// fieldOrderChoice's items to override it.
CatalogueParam fieldOrderParam(void)
{
    CatalogueParam p = fieldOrderChoice;
    p.description = "How a frame holds its pictures. auto: as the frames say (the clips' field "
                    "order, or the project's); progressive, top first or bottom first: that, "
                    "whatever the frames say. An interlaced frame is split into its two fields, "
                    "each rendered at its own position.";
    p.items[0] = {0, "auto", "Auto (from the frames)"};
    for (int32_t i = 0; i < fieldOrderChoice.itemCount; i++)
        p.items[i + 1] = fieldOrderChoice.items[i];
    p.itemCount = fieldOrderChoice.itemCount + 1;
    p.maximum = p.itemCount - 1;
    p.initial = 0;
    return p;
}

Service serviceOf(const CatalogueOperator* op)
{
    Service s;
    s.op = op;
    const char* underscore = strchr(op->plugin, '_');
    s.name = underscore != nullptr ? underscore + 1 : op->plugin;
    s.module = "fieldfx." + s.name;
    s.frei0r = "frei0r.fieldfx_" + s.name;
    std::string shown = s.name;
    if (shown[0] >= 'a' && shown[0] <= 'z')
        shown[0] = (char)(shown[0] - 'a' + 'A');
    s.title = "Fieldfx " + shown;
    // A parameter that changes nothing in the picture stays out of the panels (the
    // module still takes it).
    for (int32_t i = 0; i < op->paramCount; i++)
        if (op->params[i].listed && !op->params[i].inert)
            s.params.push_back(op->params[i]);
    for (CatalogueParam& p : s.params)
        for (const PanelName& panel : panelNames)
            if (strcmp(panel.plugin, op->plugin) == 0 && strcmp(panel.key, p.key) == 0)
                p.name = panel.name;
    s.params.push_back(fieldOrderParam());
    return s;
}

bool isTransition(const Service* s) { return s->op->operatorClass == OPCLASS_TRANSITION; }

std::string xmlText(const char* text)
{
    std::string out;
    for (const char* c = text; *c != '\0'; c++) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += *c;
        }
    }
    return out;
}

// A single-quoted QML (JavaScript) string literal.
std::string qmlString(const char* text)
{
    std::string out = "'";
    for (const char* c = text; *c != '\0'; c++) {
        if (*c == '\\' || *c == '\'')
            out += '\\';
        out += *c;
    }
    return out + "'";
}

std::string number(int32_t value) { return std::to_string(value); }

bool makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            fprintf(stderr, "descriptions: cannot make %s: %s\n", part.c_str(), strerror(errno));
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

bool writeFile(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    bool written = file != nullptr && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && fclose(file) != 0)
        written = false;
    if (!written)
        fprintf(stderr, "descriptions: cannot write %s: %s\n", path.c_str(), strerror(errno));
    return written;
}

// Kdenlive keeps a list's items in one attribute and their names in one element,
// separated by ';' and ','; neither may occur inside an item.
bool itemsFit(const Service* s, const CatalogueParam* p)
{
    for (int32_t i = 0; i < p->itemCount; i++) {
        if (strpbrk(p->items[i].key, ";,") != nullptr ||
            strpbrk(p->items[i].name, ";,") != nullptr) {
            fprintf(stderr,
                    "descriptions: %s: the item '%s' of %s holds ';' or ',', which Kdenlive's "
                    "lists cannot show\n",
                    s->name.c_str(), p->items[i].key, p->key);
            return false;
        }
    }
    return true;
}

const char* const GENERATED = "Generated at build time from the plug-ins' declarations "
                              "(operator/*.def); edit those, not this file.";

// ---- Kdenlive -------------------------------------------------------------------------

std::string kdenliveParameter(const CatalogueParam* p)
{
    std::string x;
    if (p->type == PARAM_CHOICE) {
        std::string keys, names;
        for (int32_t i = 0; i < p->itemCount; i++) {
            keys += (i > 0 ? ";" : "") + xmlText(p->items[i].key);
            names += (i > 0 ? "," : "") + xmlText(p->items[i].name);
        }
        x += "    <parameter type=\"list\" name=\"" + xmlText(p->key) + "\" default=\"" +
             xmlText(p->items[p->initial].key) + "\" paramlist=\"" + keys + "\">\n";
        x += "        <paramlistdisplay>" + names + "</paramlistdisplay>\n";
    } else if (p->type == PARAM_PICTURE) {
        // Kdenlive's file picker, offering the picture files the module reads; the
        // filter is in KDE's form, patterns|description.
        x += "    <parameter type=\"url\" name=\"" + xmlText(p->key) +
             "\" default=\"\" filter=\"*.png *.pgm|Grey pictures\">\n";
    } else if (p->decimals > 0) {
        // A slider over the real range, in the parameter's own decimals.
        x += "    <parameter type=\"constant\" name=\"" + xmlText(p->key) + "\" default=\"" +
             valueFormat(p, p->initial) + "\" min=\"" + valueFormat(p, p->minimum) + "\" max=\"" +
             valueFormat(p, p->maximum) + "\" decimals=\"" + number(p->decimals) + "\">\n";
    } else {
        x += "    <parameter type=\"constant\" name=\"" + xmlText(p->key) + "\" default=\"" +
             number(p->initial) + "\" min=\"" + number(p->minimum) + "\" max=\"" +
             number(p->maximum) + "\">\n";
    }
    x += "        <name>" + xmlText(p->name) + "</name>\n";
    x += "        <comment>" + xmlText(p->description) + "</comment>\n";
    x += "    </parameter>\n";
    return x;
}

// A transition's `reverse`, a checkbox (Kdenlive writes 0 or 1).
std::string kdenliveSwitch(const CatalogueParam* p)
{
    return "    <parameter type=\"bool\" name=\"" + xmlText(p->key) + "\" default=\"" +
           number(p->initial) + "\">\n        <name>" + xmlText(p->name) +
           "</name>\n        <comment>" + xmlText(p->description) +
           "</comment>\n    </parameter>\n";
}

// The module's service, as Kdenlive lists it: a transition (type "short": it is
// offered among the transitions and gets the default transition length) or a
// video effect. Progress comes from the composition's own position, so it is not a
// parameter here; the field order comes from the frames unless the user picks one.
std::string kdenliveDescription(const Service* s)
{
    const char* element = isTransition(s) ? "transition" : "effect";
    std::string x =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n<!-- " + std::string(GENERATED) + " -->\n";
    x += "<" + std::string(element) + " tag=\"" + s->module + "\" id=\"" + s->module + "\"" +
         (isTransition(s) ? " type=\"short\"" : "") + ">\n";
    x += "    <name>" + xmlText(s->title.c_str()) + "</name>\n";
    // Kdenlive shows it on one line: the summary (the full text is MLT's metadata's).
    x += "    <description>" + xmlText(s->op->summary) + "</description>\n";
    x += "    <author>fieldfx</author>\n";
    for (const CatalogueParam& p : s->params)
        x += kdenliveParameter(&p);
    if (isTransition(s))
        x += kdenliveSwitch(&reverseSwitch);
    x += "</" + std::string(element) + ">\n";
    return x;
}

// The frei0r plug-in of the same effect, hidden from Kdenlive's lists. Projects
// that use it still open.
std::string kdenliveHidden(const Service* s)
{
    const char* element = isTransition(s) ? "transition" : "effect";
    std::string x = "<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n<!-- " + std::string(GENERATED) +
                    " The frei0r plug-in is hidden: Kdenlive lists the module's " + s->module +
                    " instead. -->\n";
    x += "<" + std::string(element) + " tag=\"" + s->frei0r + "\" id=\"" + s->frei0r +
         "\" type=\"hidden\">\n";
    x += "    <name>" + xmlText(s->title.c_str()) + " (frei0r)</name>\n";
    x += "</" + std::string(element) + ">\n";
    return x;
}

// ---- Shotcut --------------------------------------------------------------------------

std::string shotcutMeta(const Service* s)
{
    std::string q =
        "// " + std::string(GENERATED) + "\nimport QtQuick 2.0\nimport org.shotcut.qml 1.0\n\n";
    q += "Metadata {\n";
    q += "    type: Metadata.Filter\n";
    const EffectPlace* place = effectPlace(s->op);
    std::string keywords = "fieldfx interlaced field " + s->name;
    if (place != nullptr)
        keywords += std::string(" ") + place->shotcutKeywords;
    q += "    name: qsTr(" + qmlString(place != nullptr ? place->shotcutName : s->title.c_str()) +
         ")\n";
    q += "    keywords: qsTr(" + qmlString(keywords.c_str()) + ")\n";
    q += "    mlt_service: " + qmlString(s->module.c_str()) + "\n";
    q += "    objectName: " + qmlString(("fieldfx_" + s->name).c_str()) + "\n";
    q += "    qml: 'ui.qml'\n";
    q += "}\n";
    return q;
}

// One row of the grid: the parameter's name (its description as a hover tip), its
// control, and a button that brings back the default.
std::string shotcutRow(const CatalogueParam* p, int32_t index)
{
    std::string id = "param" + number(index);
    std::string key = qmlString(p->key);
    std::string q = "        Label {\n";
    q += "            text: qsTr(" + qmlString(p->name) + ")\n";
    q += "            Layout.alignment: Qt.AlignRight\n\n";
    q += "            Shotcut.HoverTip {\n";
    q += "                text: qsTr(" + qmlString(p->description) + ")\n";
    q += "            }\n";
    q += "        }\n\n";
    if (p->type == PARAM_CHOICE) {
        q += "        Shotcut.ComboBox {\n";
        q += "            id: " + id + "\n\n";
        q += "            implicitWidth: 180\n";
        q += "            textRole: 'text'\n";
        q += "            onActivated: filter.set(" + key + ", model.get(currentIndex).value)\n\n";
        q += "            model: ListModel {\n";
        for (int32_t i = 0; i < p->itemCount; i++) {
            q += "                ListElement {\n";
            q += "                    text: qsTr(" + qmlString(p->items[i].name) + ")\n";
            q += "                    value: " + qmlString(p->items[i].key) + "\n";
            q += "                }\n";
        }
        q += "            }\n";
        q += "        }\n\n";
        q += "        Shotcut.UndoButton {\n";
        q += "            onClicked: {\n";
        q += "                " + id + ".currentIndex = " + number(p->initial) + ";\n";
        q += "                filter.set(" + key + ", " + qmlString(p->items[p->initial].key) +
             ");\n";
        q += "            }\n";
        q += "        }\n\n";
    } else {
        q += "        Shotcut.SliderSpinner {\n";
        q += "            id: " + id + "\n\n";
        q += "            minimumValue: " + number(p->minimum) + "\n";
        q += "            maximumValue: " + number(p->maximum) + "\n";
        q += "            decimals: 0\n";
        q += "            value: filter.getDouble(" + key + ")\n";
        q += "            onValueChanged: filter.set(" + key + ", Math.round(value))\n";
        q += "        }\n\n";
        q += "        Shotcut.UndoButton {\n";
        q += "            onClicked: " + id + ".value = " + number(p->initial) + "\n";
        q += "        }\n\n";
    }
    return q;
}

std::string shotcutUi(const Service* s)
{
    std::string keys, defaults, controls, rows;
    for (int32_t i = 0; i < (int32_t)s->params.size(); i++) {
        const CatalogueParam* p = &s->params[i];
        std::string id = "param" + number(i), key = qmlString(p->key);
        keys += std::string(keys.empty() ? "" : ", ") + key;
        if (p->type == PARAM_CHOICE) {
            defaults += "            filter.set(" + key + ", " +
                        qmlString(p->items[p->initial].key) + ");\n";
            controls += "        " + id + ".currentIndex = itemIndex(" + id +
                        ".model, filter.get(" + key + "), " + number(p->initial) + ");\n";
        } else {
            defaults += "            filter.set(" + key + ", " + number(p->initial) + ");\n";
            controls += "        " + id + ".value = filter.getDouble(" + key + ");\n";
        }
        rows += shotcutRow(p, i);
    }
    std::string q = "// " + std::string(GENERATED) + "\n";
    q += "import QtQuick 2.12\nimport QtQuick.Controls 2.12\nimport QtQuick.Layouts 1.12\n"
         "import Shotcut.Controls 1.0 as Shotcut\n\n";
    q += "Item {\n";
    q += "    // The position of the item with this key (or position), else fallback.\n";
    q += "    function itemIndex(model, value, fallback) {\n";
    q += "        for (var i = 0; i < model.count; ++i)\n";
    q += "            if (model.get(i).value === value || String(i) === value)\n";
    q += "                return i;\n";
    q += "        return fallback;\n";
    q += "    }\n\n";
    q += "    function setControls() {\n" + controls + "    }\n\n";
    q += "    width: 350\n    height: 200\n";
    q += "    Component.onCompleted: {\n";
    q += "        if (filter.isNew) {\n" + defaults;
    q += "            filter.savePreset(preset.parameters);\n";
    q += "        }\n";
    q += "        setControls();\n";
    q += "    }\n\n";
    q += "    GridLayout {\n";
    q += "        columns: 3\n";
    q += "        anchors.fill: parent\n";
    q += "        anchors.margins: 8\n\n";
    q += "        Label {\n";
    q += "            text: qsTr('Preset')\n";
    q += "            Layout.alignment: Qt.AlignRight\n";
    q += "        }\n\n";
    q += "        Shotcut.Preset {\n";
    q += "            id: preset\n\n";
    q += "            parameters: [" + keys + "]\n";
    q += "            Layout.columnSpan: 2\n";
    q += "            onPresetSelected: setControls()\n";
    q += "        }\n\n";
    q += rows;
    q += "        Item {\n";
    q += "            Layout.fillHeight: true\n";
    q += "        }\n";
    q += "    }\n";
    q += "}\n";
    return q;
}

bool writeService(const std::string& share, const Service* s)
{
    for (const CatalogueParam& p : s->params)
        if (p.type == PARAM_CHOICE && !itemsFit(s, &p))
            return false;
    std::string kdenlive = share + "/kdenlive/" + (isTransition(s) ? "transitions" : "effects");
    if (!makeFolders(kdenlive) ||
        !writeFile(kdenlive + "/fieldfx_" + s->name + ".xml", kdenliveDescription(s)) ||
        !writeFile(kdenlive + "/frei0r_fieldfx_" + s->name + ".xml", kdenliveHidden(s)))
        return false;
    if (isTransition(s))
        return true;
    std::string shotcut = share + "/shotcut/qml/filters/fieldfx_" + s->name;
    return makeFolders(shotcut) && writeFile(shotcut + "/meta.qml", shotcutMeta(s)) &&
           writeFile(shotcut + "/ui.qml", shotcutUi(s));
}

bool readFile(const char* path, std::string* text)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        fprintf(stderr, "descriptions: %s: %s\n", path, strerror(errno));
        return false;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text->append(buffer, got);
    bool read = !ferror(file);
    if (!read)
        fprintf(stderr, "descriptions: %s: %s\n", path, strerror(errno));
    fclose(file);
    return read;
}

// Kdenlive's categories file with every placed effect's service added to the
// list of its group, <group list="a,b,..."><text>Group</text></group>.
bool writeCategories(const std::string& share, const char* source)
{
    std::string text;
    if (!readFile(source, &text))
        return false;
    for (int32_t i = 0; i < catalogueCount(); i++) {
        const EffectPlace* place = effectPlace(catalogueOperator(i));
        if (place == nullptr)
            continue;
        const Service s = serviceOf(catalogueOperator(i));
        const size_t name = text.find("<text>" + std::string(place->kdenliveGroup) + "</text>");
        const std::string attribute = "list=\"";
        const size_t list = name == std::string::npos ? name : text.rfind(attribute, name);
        const size_t end =
            list == std::string::npos ? list : text.find('"', list + attribute.size());
        if (end == std::string::npos || end > name) {
            fprintf(stderr, "descriptions: %s: no effect group '%s' for %s\n", source,
                    place->kdenliveGroup, s.module.c_str());
            return false;
        }
        const std::string listed =
            "," + text.substr(list + attribute.size(), end - list - attribute.size()) + ",";
        if (listed.find("," + s.module + ",") == std::string::npos)
            text.insert(end, (listed == ",," ? "" : ",") + s.module);
    }
    return makeFolders(share + "/kdenlive") &&
           writeFile(share + "/kdenlive/kdenliveeffectscategory.rc", text);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: descriptions SHARE [CATEGORIES]\n");
        return 1;
    }
    for (int32_t i = 0; i < catalogueCount(); i++) {
        Service s = serviceOf(catalogueOperator(i));
        if (!writeService(argv[1], &s))
            return 1;
    }
    if (argc == 3 && !writeCategories(argv[1], argv[2]))
        return 1;
    return 0;
}

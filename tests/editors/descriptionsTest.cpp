// The editors' descriptions as written by the build (editors/descriptions.cpp),
// read back the way the editors read them and held against the catalogue: the
// Kdenlive files through xmllint (well-formed, and every value by XPath), the
// Shotcut filter through a reader of its QML literals.
#include <ctype.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/values.h"

namespace {

const std::string share = EDITORS_SHARE;

std::string nameOf(const CatalogueOperator* op) { return strchr(op->plugin, '_') + 1; }

bool isTransition(const CatalogueOperator* op) { return op->operatorClass == OPCLASS_TRANSITION; }

std::string kdenliveFile(const CatalogueOperator* op, const char* prefix)
{
    return share + "/kdenlive/" + (isTransition(op) ? "transitions/" : "effects/") + prefix +
           nameOf(op) + ".xml";
}

// Runs a shell command; its standard output, and its exit status in *status.
std::string run(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The string value of an XPath expression in file, as xmllint computes it.
std::string xpath(const std::string& file, const std::string& expression)
{
    int status = 0;
    std::string value =
        run(std::string(XMLLINT) + " --xpath " + shellQuoted("string(" + expression + ")") + " " +
                shellQuoted(file) + " 2>/dev/null",
            &status);
    if (!value.empty() && value.back() == '\n')
        value.pop_back();  // xmllint ends its answer with a newline
    return status == 0 ? value : "(xmllint failed)";
}

// The parameters a user sets: the listed ones that change the picture (a hidden
// choice stays at its initial value in every host; an inert number is taken by the
// module but shown in no panel), then the module's field order, auto or one of
// fieldOrderChoice's items. The texts of the field order that are the editors'
// own (its description, the name of auto) are left empty here: any text will do.
// A transition ends with the module's reverse switch.
std::vector<CatalogueParam> userParams(const CatalogueOperator* op)
{
    std::vector<CatalogueParam> params;
    for (int32_t i = 0; i < op->paramCount; i++)
        if (op->params[i].listed && !op->params[i].inert)
            params.push_back(op->params[i]);
    CatalogueParam order = fieldOrderChoice;
    order.description = "";
    order.items[0] = {0, "auto", ""};
    for (int32_t i = 0; i < fieldOrderChoice.itemCount; i++)
        order.items[i + 1] = fieldOrderChoice.items[i];
    order.itemCount = fieldOrderChoice.itemCount + 1;
    order.initial = 0;
    params.push_back(order);
    if (isTransition(op))
        params.push_back(reverseSwitch);
    return params;
}

// Texts as expected, where an empty expected text stands for any text but none.
void expectTexts(const std::vector<std::string>& expected, const std::vector<std::string>& got)
{
    ASSERT_EQ(expected.size(), got.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < expected.size(); i++) {
        if (expected[i].empty())
            EXPECT_FALSE(got[i].empty()) << i;
        else
            EXPECT_EQ(expected[i], got[i]);
    }
}

// A panel shows a parameter under its catalogue name, or that name and a note in
// parentheses on what its numbers mean.
void expectPanelName(const char* name, const std::string& shown)
{
    const std::string plain = name;
    EXPECT_TRUE(shown == plain || (shown.rfind(plain + " (", 0) == 0 && shown.back() == ')'))
        << shown << " for " << plain;
}

std::vector<std::string> itemKeys(const CatalogueParam* p)
{
    std::vector<std::string> keys;
    for (int32_t k = 0; k < p->itemCount; k++)
        keys.push_back(p->items[k].key);
    return keys;
}

std::vector<std::string> itemNames(const CatalogueParam* p)
{
    std::vector<std::string> names;
    for (int32_t k = 0; k < p->itemCount; k++)
        names.push_back(p->items[k].name);
    return names;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text)
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    return parts;
}

TEST(KdenliveDescriptions, AreWellFormed)
{
    for (int32_t i = 0; i < catalogueCount(); i++) {
        for (const char* prefix : {"fieldfx_", "frei0r_fieldfx_"}) {
            std::string file = kdenliveFile(catalogueOperator(i), prefix);
            int status = -1;
            std::string errors =
                run(std::string(XMLLINT) + " --noout " + shellQuoted(file) + " 2>&1", &status);
            EXPECT_EQ(status, 0) << file << ": " << errors;
        }
    }
}

// Each service once: the module's under its name, with its texts and every listed
// parameter, choices as lists of item keys with the items' names, numbers with
// their range and default.
TEST(KdenliveDescriptions, DescribeEveryServiceOfTheCatalogue)
{
    for (int32_t i = 0; i < catalogueCount(); i++) {
        const CatalogueOperator* op = catalogueOperator(i);
        std::string file = kdenliveFile(op, "fieldfx_");
        std::string root = isTransition(op) ? "/transition" : "/effect";
        SCOPED_TRACE(file);
        EXPECT_EQ(xpath(file, root + "/@tag"), "fieldfx." + nameOf(op));
        EXPECT_EQ(xpath(file, root + "/@id"), "fieldfx." + nameOf(op));
        EXPECT_EQ(xpath(file, root + "/@type"), isTransition(op) ? "short" : "");
        std::string title = xpath(file, root + "/name");
        EXPECT_EQ(title.substr(0, 8), "Fieldfx ");
        EXPECT_EQ(strcasecmp(title.substr(8).c_str(), nameOf(op).c_str()), 0) << title;
        EXPECT_EQ(xpath(file, root + "/description"), op->summary);

        std::vector<CatalogueParam> params = userParams(op);
        EXPECT_EQ(xpath(file, "count(" + root + "/parameter)"), std::to_string(params.size()));
        for (const CatalogueParam& param : params) {
            const CatalogueParam* p = &param;
            std::string at = root + "/parameter[@name='" + p->key + "']";
            SCOPED_TRACE(p->key);
            expectPanelName(p->name, xpath(file, at + "/name"));
            expectTexts({p->description}, {xpath(file, at + "/comment")});
            if (p->type == PARAM_CHOICE) {
                EXPECT_EQ(xpath(file, at + "/@type"), "list");
                expectTexts(itemKeys(p), split(xpath(file, at + "/@paramlist"), ';'));
                expectTexts(itemNames(p), split(xpath(file, at + "/paramlistdisplay"), ','));
                EXPECT_EQ(xpath(file, at + "/@default"), p->items[p->initial].key);
            } else if (strcmp(p->key, reverseSwitch.key) == 0) {
                EXPECT_EQ(xpath(file, at + "/@type"), "bool");  // a checkbox
                EXPECT_EQ(xpath(file, at + "/@default"), "0");
            } else if (p->type == PARAM_PICTURE) {
                // Kdenlive's file picker, for the picture formats the module reads.
                EXPECT_EQ(xpath(file, at + "/@type"), "url");
                EXPECT_EQ(xpath(file, at + "/@filter"), "*.png *.pgm|Grey pictures");
            } else {
                // A slider over the real range, with decimals where the number has them.
                EXPECT_EQ(xpath(file, at + "/@type"), "constant");
                EXPECT_EQ(xpath(file, at + "/@min"), valueFormat(p, p->minimum));
                EXPECT_EQ(xpath(file, at + "/@max"), valueFormat(p, p->maximum));
                EXPECT_EQ(xpath(file, at + "/@default"), valueFormat(p, p->initial));
                EXPECT_EQ(xpath(file, at + "/@decimals"),
                          p->decimals > 0 ? std::to_string(p->decimals) : "");
            }
        }
    }
}

// Kdenlive shows a description on one line, clipped, with the service's name after
// it: each gets its summary, a line of a few words, and keeps the full text for fxhost and MLT's metadata. Film's
// spare, which changes nothing, is in the module but in no panel.
TEST(KdenliveDescriptions, ShowOneLineAndOnlyWhatChangesThePicture)
{
    for (int32_t i = 0; i < catalogueCount(); i++) {
        const CatalogueOperator* op = catalogueOperator(i);
        SCOPED_TRACE(op->plugin);
        std::string summary = op->summary;
        EXPECT_GT(summary.size(), 10u);
        EXPECT_LE(summary.size(), 48u);  // Kdenlive adds " (fieldfx.<name>)"
        EXPECT_EQ(summary.find('\n'), std::string::npos);
        EXPECT_GT(strlen(op->description), summary.size());
    }
    const CatalogueOperator* film = catalogueFind("fx1_film");
    ASSERT_NE(film, nullptr);
    std::string file = kdenliveFile(film, "fieldfx_");
    EXPECT_EQ(xpath(file, "count(/effect/parameter[@name='wear'])"), "1");
    EXPECT_EQ(xpath(file, "count(/effect/parameter[@name='spare'])"), "0");
    std::ifstream ui(share + "/shotcut/qml/filters/fieldfx_film/ui.qml");
    std::stringstream text;
    text << ui.rdbuf();
    EXPECT_NE(text.str().find("'wear'"), std::string::npos);
    EXPECT_EQ(text.str().find("spare"), std::string::npos);
#ifdef MLT_DATA
    std::ifstream yaml(std::string(MLT_DATA) + "/fieldfx/filter_film.yml");
    std::stringstream metadata;
    metadata << yaml.rdbuf();
    EXPECT_NE(metadata.str().find("identifier: \"spare\""), std::string::npos);
    EXPECT_NE(metadata.str().find(film->description), std::string::npos);
#endif
}

#ifdef MELT
// Each parameter a description sets is one the module's service takes, with the
// same default, as MLT reads the module's metadata (melt -query).
TEST(KdenliveDescriptions, SetWhatTheModuleTakes)
{
    for (int32_t i = 0; i < catalogueCount(); i++) {
        const CatalogueOperator* op = catalogueOperator(i);
        std::string service = "fieldfx." + nameOf(op);
        SCOPED_TRACE(service);
        int status = -1;
        std::string query =
            run("MLT_REPOSITORY=" + shellQuoted(MLT_MODULES) +
                    " MLT_DATA=" + shellQuoted(MLT_DATA) + " " + MELT + " -query " +
                    (isTransition(op) ? "transition=" : "filter=") + service + " 2>/dev/null",
                &status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(query.find("identifier: " + service), std::string::npos) << query;
        // The module's parameters: identifier and default, in order.
        std::vector<std::pair<std::string, std::string>> module;
        for (const std::string& line : split(query, '\n')) {
            size_t at = line.find("- identifier: ");
            if (at != std::string::npos)
                module.push_back({line.substr(at + 14), ""});
            at = line.find("default: ");
            if (at != std::string::npos && !module.empty())
                module.back().second = line.substr(at + 9);
        }
        std::string file = kdenliveFile(op, "fieldfx_");
        std::string root = isTransition(op) ? "/transition" : "/effect";
        for (const CatalogueParam& p : userParams(op)) {
            SCOPED_TRACE(p.key);
            std::string set = xpath(file, root + "/parameter[@name='" + p.key + "']/@default");
            bool found = false;
            for (const auto& [key, initial] : module) {
                if (key == p.key) {
                    found = true;
                    EXPECT_EQ(set, initial);
                }
            }
            EXPECT_TRUE(found);
        }
    }
}
#endif

// The frei0r plug-in of every effect is hidden, named as MLT names it: with the
// build's plug-ins, MLT has a service of that name.
TEST(KdenliveDescriptions, HideTheFrei0rTwins)
{
#ifdef FREI0R_PLUGINS
    std::string services;  // melt answers one query a run
    for (const char* kind : {"transitions", "filters"}) {
        int status = -1;
        services += run("FREI0R_PATH=" + shellQuoted(FREI0R_PLUGINS) + " " + MELT + " -query " +
                            kind + " 2>/dev/null",
                        &status);
        ASSERT_EQ(status, 0);
    }
#endif
    for (int32_t i = 0; i < catalogueCount(); i++) {
        const CatalogueOperator* op = catalogueOperator(i);
        std::string file = kdenliveFile(op, "frei0r_fieldfx_");
        std::string root = isTransition(op) ? "/transition" : "/effect";
        SCOPED_TRACE(file);
        std::string tag = xpath(file, root + "/@tag");
        EXPECT_EQ(tag, "frei0r.fieldfx_" + nameOf(op));
        EXPECT_EQ(xpath(file, root + "/@id"), tag);
        EXPECT_EQ(xpath(file, root + "/@type"), "hidden");
#ifdef FREI0R_PLUGINS
        EXPECT_NE(services.find("  - " + tag + "\n"), std::string::npos);
#endif
    }
}

// Where a number alone misleads, the panel's name says what it means, as the
// catalogue's description does: Film's weave does not move the picture below 40,
// Matte's softness of -1 (its default) is the built-in band.
TEST(EditorPanels, SayWhatTheNumbersMean)
{
    const CatalogueOperator* film = catalogueFind("fx1_film");
    const CatalogueOperator* matte = catalogueFind("fieldfx_matte");
    ASSERT_NE(film, nullptr);
    ASSERT_NE(matte, nullptr);
    std::string weave =
        xpath(kdenliveFile(film, "fieldfx_"), "/effect/parameter[@name='weave']/name");
    int from = -1;
    ASSERT_EQ(sscanf(weave.c_str(), "Weave (moves from %d)", &from), 1) << weave;
    for (int32_t i = 0; i < film->paramCount; i++) {
        if (strcmp(film->params[i].key, "weave") == 0) {
            EXPECT_NE(strstr(film->params[i].description,
                             ("Below " + std::to_string(from) + " it does not move").c_str()),
                      nullptr);
        }
    }
    std::string ui = readFile(share + "/shotcut/qml/filters/fieldfx_film/ui.qml");
    EXPECT_NE(ui.find("qsTr('" + weave + "')"), std::string::npos);

    std::string softness =
        xpath(kdenliveFile(matte, "fieldfx_"), "/transition/parameter[@name='softness']/name");
    EXPECT_EQ(softness, "Softness (-1: built-in band)");
    EXPECT_EQ(
        xpath(kdenliveFile(matte, "fieldfx_"), "/transition/parameter[@name='softness']/@default"),
        "-1");
}

#ifdef KDENLIVE_CATEGORIES
// Kdenlive's effect groups as its own file has them, with Film in Stylize beside
// Kdenlive's old film, and in no other group.
TEST(KdenliveDescriptions, GroupFilmWithTheLookEffects)
{
    const std::string own = KDENLIVE_CATEGORIES,
                      ours = share + "/kdenlive/kdenliveeffectscategory.rc";
    const std::string groups = xpath(own, "count(/data/group)");
    ASSERT_NE(groups, "0");
    EXPECT_EQ(xpath(ours, "count(/data/group)"), groups);
    for (int g = 1; g <= std::stoi(groups); g++) {
        const std::string at = "/data/group[" + std::to_string(g) + "]";
        const std::string text = xpath(own, at + "/text");
        SCOPED_TRACE(text);
        EXPECT_EQ(xpath(ours, at + "/text"), text);
        const std::string list = xpath(own, at + "/@list");
        if (text == "Stylize") {
            EXPECT_NE(("," + list + ",").find(",oldfilm,"), std::string::npos);
            EXPECT_EQ(xpath(ours, at + "/@list"), list + ",fieldfx.film");
        } else {
            EXPECT_EQ(xpath(ours, at + "/@list"), list);
        }
    }
}
#endif

// ---- Shotcut ----------------------------------------------------------------------

// QML read as tokens: names, numbers and punctuation as they stand, a string
// literal as its text (kind 's'). Comments and spaces are dropped.
struct Token {
    char kind;  // 's' string, 'w' anything else
    std::string text;
};

std::vector<Token> qmlTokens(const std::string& text)
{
    std::vector<Token> tokens;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (isspace((unsigned char)c)) {
            i++;
        } else if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
        } else if (c == '\'' || c == '"') {
            std::string value;
            for (i++; i < text.size() && text[i] != c; i++)
                value += text[i] == '\\' ? text[++i] : text[i];
            i++;
            tokens.push_back({'s', value});
        } else if (isalnum((unsigned char)c) || c == '_') {
            size_t end = i;
            while (end < text.size() && (isalnum((unsigned char)text[end]) || text[end] == '_'))
                end++;
            tokens.push_back({'w', text.substr(i, end - i)});
            i = end;
        } else {
            tokens.push_back({'w', std::string(1, c)});
            i++;
        }
    }
    return tokens;
}

// Where the tokens from `at` read as pattern: words stand for themselves, "'text"
// for the string text, "$" for any string (its text goes to *captured).
bool qmlMatch(const std::vector<Token>& tokens, size_t at, const std::vector<std::string>& pattern,
              std::vector<std::string>* captured)
{
    for (size_t k = 0; k < pattern.size(); k++) {
        if (at + k >= tokens.size())
            return false;
        const Token& t = tokens[at + k];
        bool matches = pattern[k] == "$"       ? t.kind == 's'
                       : pattern[k][0] == '\'' ? t.kind == 's' && t.text == pattern[k].substr(1)
                                               : t.kind == 'w' && t.text == pattern[k];
        if (!matches)
            return false;
        if (pattern[k] == "$")
            captured->push_back(t.text);
    }
    return true;
}

// The strings captured at every place the pattern matches, in order.
std::vector<std::string> qmlFind(const std::vector<Token>& tokens,
                                 const std::vector<std::string>& pattern)
{
    std::vector<std::string> found;
    for (size_t at = 0; at < tokens.size(); at++) {
        std::vector<std::string> captured;
        if (qmlMatch(tokens, at, pattern, &captured))
            found.insert(found.end(), captured.begin(), captured.end());
    }
    return found;
}

// The tokens of the first object `type { ... }` (or `type: { ... }`) that holds the
// pattern, or nothing.
std::vector<Token> qmlObjectWith(const std::vector<Token>& tokens, const std::string& type,
                                 const std::vector<std::string>& pattern)
{
    for (size_t at = 0; at + 1 < tokens.size(); at++) {
        if (tokens[at].kind != 'w' || tokens[at].text != type)
            continue;
        size_t open = tokens[at + 1].text == ":" ? at + 2 : at + 1;
        if (open >= tokens.size() || tokens[open].text != "{")
            continue;
        size_t end = open + 1;
        for (int depth = 1; end < tokens.size() && depth > 0; end++)
            depth += tokens[end].text == "{" ? 1 : tokens[end].text == "}" ? -1 : 0;
        std::vector<Token> object(tokens.begin() + (long)at, tokens.begin() + (long)end);
        std::vector<std::string> captured;
        for (size_t k = 0; k < object.size(); k++)
            if (qmlMatch(object, k, pattern, &captured))
                return object;
    }
    return {};
}

// The word after "name :" in an object's tokens (a number's digits), or "(none)".
std::string qmlValue(const std::vector<Token>& object, const std::string& name)
{
    for (size_t k = 0; k + 2 < object.size(); k++)
        if (object[k].text == name && object[k + 1].text == ":")
            return object[k + 2].text == "-" && k + 3 < object.size() ? "-" + object[k + 3].text
                                                                      : object[k + 2].text;
    return "(none)";
}

// The filter's controls, as the UI declares them: a dropdown of every choice's
// items (names shown, keys set) and a slider over every number's range, each
// with the declared default, its name and its description.
TEST(ShotcutFilters, ControlEveryParameterOfEveryEffect)
{
    for (int32_t i = 0; i < catalogueCount(); i++) {
        const CatalogueOperator* op = catalogueOperator(i);
        if (isTransition(op))
            continue;
        std::string folder = share + "/shotcut/qml/filters/fieldfx_" + nameOf(op);
        SCOPED_TRACE(folder);
        std::vector<Token> meta = qmlTokens(readFile(folder + "/meta.qml"));
        std::vector<Token> ui = qmlTokens(readFile(folder + "/ui.qml"));
        ASSERT_FALSE(meta.empty());
        ASSERT_FALSE(ui.empty());
        EXPECT_EQ(qmlFind(meta, {"mlt_service", ":", "$"}),
                  std::vector<std::string>{"fieldfx." + nameOf(op)});
        EXPECT_FALSE(
            qmlObjectWith(meta, "Metadata", {"type", ":", "Metadata", ".", "Filter"}).empty());

        std::vector<std::string> keys, labels{"Preset"}, descriptions;
        for (const CatalogueParam& param : userParams(op)) {
            const CatalogueParam* p = &param;
            SCOPED_TRACE(p->key);
            keys.push_back(p->key);
            labels.push_back(p->name);
            descriptions.push_back(p->description);
            // The first value a new filter is given.
            std::vector<Token> onCompleted = qmlObjectWith(ui, "onCompleted", {"filter", "."});
            std::string initial;
            for (size_t k = 0; k + 6 < onCompleted.size() && initial.empty(); k++) {
                std::vector<std::string> captured;
                if (qmlMatch(onCompleted, k, {"filter", ".", "set", "(", "$", ","}, &captured) &&
                    captured[0] == p->key)
                    initial = onCompleted[k + 6].kind == 's' ? "'" + onCompleted[k + 6].text + "'"
                                                             : onCompleted[k + 6].text;
            }
            std::string key = "'" + std::string(p->key);
            if (p->type == PARAM_CHOICE) {
                EXPECT_EQ(initial, "'" + std::string(p->items[p->initial].key) + "'");
                std::vector<Token> combo = qmlObjectWith(ui, "ComboBox", {"set", "(", key});
                expectTexts(itemNames(p),
                            qmlFind(combo, {"ListElement", "{", "text", ":", "qsTr", "(", "$"}));
                expectTexts(itemKeys(p), qmlFind(combo, {")", "value", ":", "$", "}"}));
            } else {
                EXPECT_EQ(initial, std::to_string(p->initial));
                std::vector<Token> slider =
                    qmlObjectWith(ui, "SliderSpinner", {"getDouble", "(", key});
                EXPECT_EQ(qmlValue(slider, "minimumValue"), std::to_string(p->minimum));
                EXPECT_EQ(qmlValue(slider, "maximumValue"), std::to_string(p->maximum));
                EXPECT_EQ(qmlFind(slider, {"onValueChanged", ":", "filter", ".", "set", "(", "$"}),
                          std::vector<std::string>{p->key});
            }
        }
        std::vector<std::string> shown = qmlFind(ui, {"Label", "{", "text", ":", "qsTr", "(", "$"});
        ASSERT_EQ(shown.size(), labels.size());
        for (size_t k = 0; k < labels.size(); k++)
            expectPanelName(labels[k].c_str(), shown[k]);
        expectTexts(descriptions, qmlFind(ui, {"HoverTip", "{", "text", ":", "qsTr", "(", "$"}));
        std::vector<Token> preset = qmlObjectWith(ui, "Preset", {"parameters"});
        EXPECT_EQ(qmlFind(preset, {"$"}), keys);
    }
}

// Shotcut sorts its video filters by name and searches their names and keywords:
// Film is named as Shotcut's own old film filters are, and found by their words.
TEST(ShotcutFilters, ListFilmWithTheOldFilmFilters)
{
    std::vector<Token> meta =
        qmlTokens(readFile(share + "/shotcut/qml/filters/fieldfx_film/meta.qml"));
    std::vector<std::string> name = qmlFind(meta, {"name", ":", "qsTr", "(", "$"});
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].rfind("Old Film: ", 0), 0u) << name[0];
    std::vector<std::string> keywords = qmlFind(meta, {"keywords", ":", "qsTr", "(", "$"});
    ASSERT_EQ(keywords.size(), 1u);
    for (const char* word : {"fieldfx", "old film", "vintage", "sepia", "scratches"})
        EXPECT_NE(keywords[0].find(word), std::string::npos) << word;
}

}  // namespace

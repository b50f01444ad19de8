/*
 * Flattens the operator catalogue into one table of id, key and text, built on the first lookup
 * and then searched by id. Operator descriptions skip that table and come straight from the
 * catalogue, and a separate helper folds text into indented lines.
 */
#include "fxhost/plugin/texts.h"

#include <vector>

#include "core/catalogue.h"

namespace {

std::vector<HostText> collectTexts(void)
{
    std::vector<HostText> texts;
    for (int32_t i = 0; i < catalogueCount(); ++i) {
        const CatalogueOperator* op = catalogueOperator(i);
        if (op->nativeOnly)  // no i386 plug-in, and no host text ids
            continue;
        for (int32_t p = 0; p < op->paramCount; ++p) {
            const CatalogueParam& param = op->params[p];
            texts.push_back({param.labelId, param.key, param.name, param.description});
            // A number has two ids. The entry for the second carries the description as its text,
            // so its own description stays null.
            if (param.type == PARAM_NUMBER)
                texts.push_back({param.secondId, param.key, param.description, nullptr});
            for (int32_t k = 0; k < param.itemCount; ++k)
                texts.push_back(
                    {param.items[k].id, param.items[k].key, param.items[k].name, nullptr});
        }
    }
    return texts;
}

}  // namespace

const HostText* hostText(int32_t id)
{
    // Built once and never changed, so the returned pointers stay valid between calls. If an id
    // occurs twice, the first entry in catalogue order wins.
    static const std::vector<HostText> texts = collectTexts();
    for (const HostText& t : texts)
        if (t.id == id)
            return &t;
    return nullptr;
}

const char* hostPluginDescription(const char* plugin)
{
    const CatalogueOperator* op = catalogueFind(plugin);
    return op ? op->description : nullptr;
}

std::string hostTextWrapped(const char* text, const std::string& indent)
{
    const size_t width = 80;
    std::string out, line = indent;
    for (const char* p = text; *p != '\0';) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        // Only trailing spaces were left, so there is no further word.
        if (end == p)
            break;
        const std::string word(p, end);
        // The 1 is the joining space: a 75-column line takes a 4-letter word (80) but not a
        // 5-letter one. A line that holds only the indent accepts a word of whatever length, so an
        // overlong word stands alone, unbroken.
        if (line.size() > indent.size() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + word;
        p = end;
    }
    if (line.size() > indent.size())
        out += line + "\n";
    return out;
}

// Every real plug-in's descriptor, byte for byte, against the recorded dump in
// descriptors.txt: the tag words, the bytes of every parameter record and item
// list, the word after the ending zero tag and the identification text, all as a
// host loading the library reads them. Pointers are shown by what they point at,
// since the addresses change from load to load. When the descriptors change on
// purpose, the test prints the new dump to record.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/shell/pluginExports.h"

namespace {

std::string hexWords(const void* bytes, size_t count)
{
    std::string s;
    char word[12];
    for (size_t i = 0; i < count; i += 4) {
        uint32_t w;
        memcpy(&w, (const uint8_t*)bytes + i, 4);
        snprintf(word, sizeof word, "%s%08x", i ? " " : "", w);
        s += word;
    }
    return s;
}

// A parameter record: its words, with the item list's pointer shown as @items and
// the list's ids after it.
std::string dumpRecord(const void* record)
{
    int16_t type;
    memcpy(&type, record, 2);
    if (type == PARAM_NUMBER)
        return "number " + hexWords(record, sizeof(NumberParam));
    if (type != PARAM_CHOICE)
        return "unknown type " + std::to_string(type);
    const ChoiceParam* c = (const ChoiceParam*)record;
    std::string s =
        "choice " + hexWords(record, 8) + " @items " + hexWords(&c->value, 4) + "\n" + "    items";
    const int32_t* i = c->items;
    do
        s += " " + std::to_string(*i);
    while (*i++ != 0);
    return s;
}

std::string dumpDescriptor(const std::string& path)
{
    Plugin p = openPlugin(path);
    if (p.handle == nullptr)
        return "cannot load\n";
    const OperatorTag* list = p.getInfo();
    std::ostringstream out;
    const OperatorTag* t = list;
    for (; t->tag != OPTAG_END; ++t) {
        char tag[12];
        snprintf(tag, sizeof tag, "%08x", t->tag);
        out << "  " << tag << " ";
        if (t->tag == OPTAG_ACTION)
            out << (t->value == (uintptr_t)p.action ? "@OperatorAction" : "@elsewhere");
        else if (t->tag == OPTAG_IDENT)
            out << "@ident \"" << (const char*)t->value << "\"";
        else if (t->tag >= OPTAG_PARAM1 && t->tag < OPTAG_PARAM1 + OPERATOR_MAX_PARAMS)
            out << dumpRecord((const void*)t->value);
        else
            out << hexWords(&t->value, 4);
        out << "\n";
    }
    const uint32_t* after = &t->tag + 1;
    const char* ident = nullptr;
    for (const OperatorTag* u = list; u->tag != OPTAG_END; ++u)
        if (u->tag == OPTAG_IDENT)
            ident = (const char*)u->value;
    out << "  end, then " << ((const char*)after == ident ? "the ident" : hexWords(after, 4))
        << "\n";
    dlclose(p.handle);
    return out.str();
}

// The recorded dump, one block per plug-in: its name, then its indented lines.
std::map<std::string, std::string> recordedDumps(void)
{
    std::map<std::string, std::string> dumps;
    std::ifstream recorded(RECORDED_DUMP);
    std::string line, name;
    while (std::getline(recorded, line)) {
        if (!line.empty() && line[0] != ' ')
            name = line;
        else
            dumps[name] += line + "\n";
    }
    return dumps;
}

// Plug-ins added later are not in the recording and are not compared.
TEST(DescriptorBytes, EveryRecordedPluginMatchesItsDump)
{
    const std::map<std::string, std::string> recorded = recordedDumps();
    ASSERT_FALSE(recorded.empty()) << RECORDED_DUMP;
    std::string now;
    int32_t compared = 0;
    std::stringstream names(PLUGINS);
    for (std::string name; std::getline(names, name, ',');) {
        const std::string dump = dumpDescriptor(PLUGIN_DIR "/" + name + ".so");
        now += name + "\n" + dump;
        auto r = recorded.find(name);
        if (r == recorded.end())
            continue;
        EXPECT_EQ(dump, r->second) << name;
        ++compared;
    }
    EXPECT_EQ(compared, (int32_t)recorded.size()) << "a recorded plug-in is missing";
    if (HasFailure())
        printf("The dump as it is now:\n%s", now.c_str());
}

}  // namespace

// Loading a plug-in library the way a host does, and reading which functions it
// exports.
#pragma once
#include <dlfcn.h>
#include <elf.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/operator.h"

// Offers two independent looks at a built library: one maps it into the process and resolves its
// two entry points, the other parses the file's bytes as 32-bit ELF without loading it. Failures
// are not reported separately; they show as null members or an empty set.
typedef OperatorTag* (*GetOperatorInfoFunction)(void);
typedef int32_t (*OperatorActionFunction)(const OperatorMessage* message);

struct Plugin {
    void* handle = nullptr;
    GetOperatorInfoFunction getInfo = nullptr;
    OperatorActionFunction action = nullptr;
};

// RTLD_NOW makes an unresolved function fail here instead of at its first call, and RTLD_LOCAL
// keeps the identically named exports of several plug-ins apart. The handle stays open; closing it
// is left to the caller.
inline Plugin openPlugin(const std::string& path)
{
    Plugin p;
    p.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!p.handle)
        return p;
    p.getInfo = reinterpret_cast<GetOperatorInfoFunction>(dlsym(p.handle, "GetOperatorInfo"));
    p.action = reinterpret_cast<OperatorActionFunction>(dlsym(p.handle, "OperatorAction"));
    return p;
}

// Names of the symbols that the library defines in its dynamic symbol table.
inline std::set<std::string> exportedSymbols(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (f.size() < sizeof(Elf32_Ehdr))
        return names;
    const Elf32_Ehdr* h = reinterpret_cast<const Elf32_Ehdr*>(f.data());
    if (h->e_ident[EI_CLASS] != ELFCLASS32 ||
        h->e_shoff + h->e_shnum * sizeof(Elf32_Shdr) > f.size())
        return names;
    const Elf32_Shdr* sections = reinterpret_cast<const Elf32_Shdr*>(f.data() + h->e_shoff);
    for (int i = 0; i < h->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // For a symbol table, sh_link is the index of the section holding its names.
        const Elf32_Shdr& strtab = sections[sections[i].sh_link];
        // Entry 0 of an ELF symbol table is reserved as undefined.
        for (uint32_t k = 1; k < sections[i].sh_size / sizeof(Elf32_Sym); ++k) {
            const Elf32_Sym* s =
                reinterpret_cast<const Elf32_Sym*>(f.data() + sections[i].sh_offset) + k;
            if (s->st_shndx != SHN_UNDEF)
                names.insert(f.data() + strtab.sh_offset + s->st_name);
        }
    }
    return names;
}

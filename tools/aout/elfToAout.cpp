// ELF32 i386 relocatable -> a.out OMAGIC relocatable.
//
// Placement: every allocated section that is read-only after relocation (code,
// read-only data, merged strings and constants, .data.rel.ro) goes into text;
// writable sections go into data, and zero-filled ones (.bss) become zeroed data,
// so the a.out object has no BSS. Unwind tables (.eh_frame) and everything not
// allocated (notes, comments, debug information, COMDAT group records) are left
// out: nothing in an operator object unwinds. Static constructors and destructors,
// thread-local storage and common symbols are refused.
//
// Position-independent code (the distribution's zlib) addresses its constants
// relative to a GOT anchor. The object has no GOT; the anchor is text address 0,
// so GOTPC becomes a pc-relative reference within text and GOTOFF a constant (for
// text) or a pc-relative reference to data, which the loader computes as
// D - T + constant. References that need real GOT slots are refused.
//
// The a.out symbol table holds the undefined externals (reached by relocations
// through their index) and the defined global symbols; references to local
// symbols become segment relocations. Names get the a.out leading underscore.
#include "tools/aout/elfToAout.h"

#include <elf.h>
#include <string.h>

#include "shell/aoutFormat.h"

namespace {

enum Placement { PLACE_NONE, PLACE_TEXT, PLACE_DATA };

// Filled in two steps: placeSections sets place, appendSection sets address. The address means
// nothing while place is PLACE_NONE.
struct SectionOut {
    Placement place = PLACE_NONE;
    uint32_t address = 0;  // in the a.out address space: text from 0, data from a_text
};

// SYM_NONE is what remains for symbols that readSymbols passes over, such as those in a section
// left out. That is no error until a relocation uses one.
enum SymbolKind { SYM_NONE, SYM_UNDEFINED, SYM_DEFINED, SYM_ABSOLUTE, SYM_GOT };

struct SymbolOut {
    SymbolKind kind = SYM_NONE;
    Placement place = PLACE_NONE;  // for SYM_DEFINED and SYM_GOT
    uint32_t value = 0;            // a.out address, or the absolute value
    uint32_t aoutIndex = 0;        // for SYM_UNDEFINED
    std::string name;
};

// State handed from step to step; each step relies on the fields the earlier ones filled. elf and
// error point to the caller's objects and are not owned.
struct Converter {
    const std::vector<uint8_t>* elf;
    std::string* error;
    Elf32_Ehdr header;
    std::vector<Elf32_Shdr> sections;
    std::vector<std::string> sectionNames;
    std::vector<SectionOut> out;
    // 0 means not found yet, which works because ELF reserves section 0 as the null section.
    uint32_t symtabIndex = 0;
    std::vector<SymbolOut> symbols;
    // Once laid out, both keep their size: a_text is read back as text.size(), and every data
    // address was computed from it. Relocations only patch words in place.
    std::vector<uint8_t> text, data;
    std::vector<uint8_t> textRelocs, dataRelocs, aoutSymbols, strings;
    // Also the index that the next symbol added will get.
    uint32_t symbolCount = 0;
};

// Returns false so that a caller can record the message and leave in one statement.
bool fail(Converter* c, const std::string& message)
{
    *c->error = message;
    return false;
}

// Works in 64 bits and subtracts instead of adding, so no sum can wrap. In 32 bits, offset
// 0xFFFFFFF0 plus size 0x20 would give 0x10 and seem to fit.
bool inFile(const Converter* c, uint64_t offset, uint64_t size)
{
    return offset <= c->elf->size() && size <= c->elf->size() - offset;
}

// Lowest byte first, whatever the host's byte order: 0x12345678 is appended as 78 56 34 12.
void putWord(std::vector<uint8_t>* v, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        v->push_back(uint8_t(word >> (8 * i)));
}

// The four bytes must already exist; convertRelocationSection checks the site before this is
// reached.
void setWord(std::vector<uint8_t>* v, uint32_t at, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        (*v)[at + i] = uint8_t(word >> (8 * i));
}

std::string sectionName(const Converter* c, uint32_t index)
{
    return index < c->sectionNames.size() ? c->sectionNames[index] : "?";
}

// Searching backwards from position 0 can match only at the start of s.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A zero-terminated string at offset inside the string table section strtab.
bool readString(Converter* c, uint32_t strtab, uint32_t offset, std::string* s)
{
    // strtab is not range-checked here; the callers check e_shstrndx and sh_link first.
    const Elf32_Shdr& sh = c->sections[strtab];
    // The table's file range is tested here because section names are read before the loop in
    // readHeaderAndSections has reached the name table itself. An offset below sh_size also leaves
    // memchr at least one byte to search.
    if (sh.sh_type != SHT_STRTAB || offset >= sh.sh_size || !inFile(c, sh.sh_offset, sh.sh_size))
        return fail(c, "string offset outside its string table");
    const char* base = reinterpret_cast<const char*>(c->elf->data() + sh.sh_offset);
    const void* end = memchr(base + offset, 0, sh.sh_size - offset);
    if (!end)
        return fail(c, "unterminated string in string table");
    *s = base + offset;
    return true;
}

bool readHeaderAndSections(Converter* c)
{
    if (c->elf->size() < sizeof(Elf32_Ehdr))
        return fail(c, "not an ELF file");
    memcpy(&c->header, c->elf->data(), sizeof c->header);
    const unsigned char* id = c->header.e_ident;
    if (memcmp(id, ELFMAG, SELFMAG) != 0)
        return fail(c, "not an ELF file");
    if (id[EI_CLASS] != ELFCLASS32 || id[EI_DATA] != ELFDATA2LSB || c->header.e_machine != EM_386)
        return fail(c, "not an i386 (ELF32 little-endian) object");
    if (c->header.e_type != ET_REL)
        return fail(c, "not a relocatable object");
    // The headers are copied as an array of Elf32_Shdr, so the entry size must match exactly.
    if (c->header.e_shentsize != sizeof(Elf32_Shdr) ||
        !inFile(c, c->header.e_shoff, uint64_t(c->header.e_shnum) * sizeof(Elf32_Shdr)))
        return fail(c, "section header table outside the file");
    c->sections.resize(c->header.e_shnum);
    memcpy(c->sections.data(), c->elf->data() + c->header.e_shoff,
           c->sections.size() * sizeof(Elf32_Shdr));
    // Also refuses a file with no sections, since no index is below zero entries.
    if (c->header.e_shstrndx >= c->sections.size())
        return fail(c, "no section name table");
    c->sectionNames.resize(c->sections.size());
    for (size_t i = 0; i < c->sections.size(); ++i) {
        if (!readString(c, c->header.e_shstrndx, c->sections[i].sh_name, &c->sectionNames[i]))
            return false;
        const Elf32_Shdr& sh = c->sections[i];
        // SHT_NOBITS sections take up no file bytes, so their offset and size may point past the
        // end. For the others this is the bounds check that appendSection, readSymbols and
        // convertRelocationSection rely on when they copy from the file.
        if (sh.sh_type != SHT_NOBITS && sh.sh_type != SHT_NULL &&
            !inFile(c, sh.sh_offset, sh.sh_size))
            return fail(c, "section " + c->sectionNames[i] + " lies outside the file");
        if (sh.sh_type == SHT_SYMTAB) {
            if (c->symtabIndex)
                return fail(c, "more than one symbol table");
            c->symtabIndex = uint32_t(i);
        }
    }
    if (!c->symtabIndex)
        return fail(c, "no symbol table");
    return true;
}

bool isConstructorSection(const Elf32_Shdr& sh, const std::string& name)
{
    if (sh.sh_type == SHT_INIT_ARRAY || sh.sh_type == SHT_FINI_ARRAY ||
        sh.sh_type == SHT_PREINIT_ARRAY)
        return true;
    // Prefixes also catch numbered variants such as .ctors.65535 or .init_array.100, which carry a
    // priority in the name.
    for (const char* prefix : {".init_array", ".fini_array", ".preinit_array", ".ctors", ".dtors"})
        if (startsWith(name, prefix))
            return true;
    return name == ".init" || name == ".fini";
}

// Only decides where each section goes; addresses come later. The RELA and constructor checks
// stand before the SHF_ALLOC test, so such sections are refused even when they would not be
// loaded.
bool placeSections(Converter* c)
{
    c->out.resize(c->sections.size());
    for (size_t i = 0; i < c->sections.size(); ++i) {
        const Elf32_Shdr& sh = c->sections[i];
        const std::string& name = c->sectionNames[i];
        if (sh.sh_type == SHT_RELA)
            return fail(c, "RELA relocation section " + name + " (i386 uses REL)");
        if (isConstructorSection(sh, name))
            return fail(c, "static constructor or destructor section " + name +
                               ": nothing runs it in an operator object");
        if (!(sh.sh_flags & SHF_ALLOC))
            continue;
        if (sh.sh_flags & SHF_TLS)
            return fail(c, "thread-local section " + name);
        // Must come before the type check below, which would refuse an allocated note instead of
        // dropping it.
        if (name == ".eh_frame" || sh.sh_type == SHT_NOTE)
            continue;
        if (sh.sh_type != SHT_PROGBITS && sh.sh_type != SHT_NOBITS)
            return fail(c, "section " + name + " of type " + std::to_string(sh.sh_type) +
                               " has no place in an a.out object");
        if (sh.sh_addralign > 4096)
            return fail(c, "section " + name + " needs more than page alignment");
        // .data.rel.ro carries the write flag only so that relocations can be applied to it, so
        // the name overrides the flag.
        bool readOnly = !(sh.sh_flags & SHF_WRITE) || startsWith(name, ".data.rel.ro");
        c->out[i].place = readOnly ? PLACE_TEXT : PLACE_DATA;
    }
    return true;
}

// Alignments 0 and 1 both mean no constraint in ELF. Otherwise it rounds up: 13 with alignment 4
// gives (13 + 3) / 4 * 4 = 16, and 16 stays 16.
uint32_t alignUp(uint32_t value, uint32_t alignment)
{
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

// Pads the segment, notes the section's address, then copies its bytes. With 10 bytes in data,
// alignment 4 and base 0x40, the section starts at offset 12 and gets address 0x4C. The alignment
// holds for the offset within the segment, not for the address.
void appendSection(Converter* c, size_t i, std::vector<uint8_t>* segment, uint32_t base)
{
    const Elf32_Shdr& sh = c->sections[i];
    segment->resize(alignUp(uint32_t(segment->size()), sh.sh_addralign), 0);
    c->out[i].address = base + uint32_t(segment->size());
    // There are no file bytes to copy for a zero-filled section, so its zeros are written out.
    if (sh.sh_type == SHT_NOBITS)
        segment->resize(segment->size() + sh.sh_size, 0);
    else
        segment->insert(segment->end(), c->elf->begin() + sh.sh_offset,
                        c->elf->begin() + sh.sh_offset + sh.sh_size);
}

// Text must be complete before data is started, because data addresses begin at the padded text
// size. Within a segment the sections keep their ELF order.
void layOutSegments(Converter* c)
{
    for (size_t i = 0; i < c->sections.size(); ++i)
        if (c->out[i].place == PLACE_TEXT)
            appendSection(c, i, &c->text, 0);
    // The padding has to precede the reading of aText: 35 bytes of text become 48, and data then
    // starts at address 48.
    c->text.resize(alignUp(uint32_t(c->text.size()), 16), 0);
    uint32_t aText = uint32_t(c->text.size());
    for (size_t i = 0; i < c->sections.size(); ++i)
        if (c->out[i].place == PLACE_DATA)
            appendSection(c, i, &c->data, aText);
    // Keeps the relocation records, which follow data in the file, on a word boundary.
    c->data.resize(alignUp(uint32_t(c->data.size()), 4), 0);
}

// Appends one 12-byte symbol record and its name. Callers that need the symbol's index must read
// symbolCount beforehand.
void addAoutSymbol(Converter* c, const std::string& name, uint8_t type, uint32_t value)
{
    // String offsets count from the table's length word, which assemble writes in front, hence the
    // 4. If foo comes first it gets offset 4; "_foo" and its zero take 5 bytes, so the next name
    // gets 9.
    putWord(&c->aoutSymbols, uint32_t(c->strings.size()) + 4);
    c->aoutSymbols.push_back(type);
    c->aoutSymbols.push_back(0);  // n_other
    c->aoutSymbols.push_back(0);  // n_desc
    c->aoutSymbols.push_back(0);
    putWord(&c->aoutSymbols, value);
    std::string aoutName = "_" + name;
    c->strings.insert(c->strings.end(), aoutName.begin(), aoutName.end());
    c->strings.push_back(0);
    ++c->symbolCount;
}

// Needs the section addresses, so it runs after layOutSegments. It fills symbols under the ELF
// indices, which relocations use, while the a.out table gets its own, denser numbering.
bool readSymbols(Converter* c)
{
    const Elf32_Shdr& symtab = c->sections[c->symtabIndex];
    if (symtab.sh_entsize != sizeof(Elf32_Sym) || symtab.sh_link >= c->sections.size())
        return fail(c, "malformed symbol table");
    uint32_t count = symtab.sh_size / sizeof(Elf32_Sym);
    c->symbols.resize(count);
    // ELF symbol 0 is the reserved null entry and stays SYM_NONE.
    for (uint32_t i = 1; i < count; ++i) {
        Elf32_Sym sym;
        memcpy(&sym, c->elf->data() + symtab.sh_offset + i * sizeof(Elf32_Sym), sizeof sym);
        SymbolOut* s = &c->symbols[i];
        if (!readString(c, symtab.sh_link, sym.st_name, &s->name))
            return false;
        int bind = ELF32_ST_BIND(sym.st_info);
        int type = ELF32_ST_TYPE(sym.st_info);
        bool global = bind == STB_GLOBAL || bind == STB_WEAK;
        // File name symbols are marked SHN_ABS and would otherwise be taken for absolute values.
        if (type == STT_FILE)
            continue;
        if (type == STT_TLS)
            return fail(c, "thread-local symbol " + s->name);
        if (sym.st_shndx == SHN_UNDEF) {
            // Tested before the general case so that the anchor does not become an external the
            // loader would have to find.
            if (s->name == "_GLOBAL_OFFSET_TABLE_") {
                s->kind = SYM_GOT;
                s->place = PLACE_TEXT;
                s->value = 0;
            } else if (global && !s->name.empty()) {
                s->kind = SYM_UNDEFINED;
                // Taken before addAoutSymbol raises the count. Weak undefined symbols are entered
                // just like global ones.
                s->aoutIndex = c->symbolCount;
                addAoutSymbol(c, s->name, AOUT_N_UNDF | AOUT_N_EXT, 0);
            }
        } else if (sym.st_shndx == SHN_COMMON) {
            return fail(c, "common symbol " + s->name + " (compile with -fno-common)");
        } else if (sym.st_shndx == SHN_ABS) {
            s->kind = SYM_ABSOLUTE;
            s->value = sym.st_value;
            if (global && !s->name.empty())
                addAoutSymbol(c, s->name, AOUT_N_ABS | AOUT_N_EXT, sym.st_value);
        } else if (sym.st_shndx < c->sections.size() && sym.st_shndx < SHN_LORESERVE) {
            const SectionOut& section = c->out[sym.st_shndx];
            if (section.place == PLACE_NONE)
                continue;  // in a section left out
            s->kind = SYM_DEFINED;
            s->place = section.place;
            // In a relocatable object st_value is an offset within the section: offset 8 in a
            // section at 0x40 gives 0x48.
            s->value = section.address + sym.st_value;
            // Local and section symbols get no a.out entry; relocations against them name only the
            // segment, and the address is in the patched word.
            if (global && type != STT_SECTION && !s->name.empty())
                addAoutSymbol(c, s->name,
                              section.place == PLACE_TEXT ? AOUT_N_TEXT | AOUT_N_EXT
                                                          : AOUT_N_DATA | AOUT_N_EXT,
                              s->value);
        } else {
            return fail(c, "symbol " + s->name + " in special section " +
                               std::to_string(sym.st_shndx));
        }
    }
    return true;
}

// A record is two words, address and info, and goes to the list of the segment that holds the
// site, not that of the target.
void addRelocation(Converter* c, Placement site, uint32_t address, uint32_t info)
{
    std::vector<uint8_t>* list = site == PLACE_TEXT ? &c->textRelocs : &c->dataRelocs;
    putWord(list, address);
    putWord(list, info);
}

const char* relocationName(uint32_t type)
{
    switch (type) {
    case R_386_GOT32:
        return "R_386_GOT32";
    case R_386_GOT32X:
        return "R_386_GOT32X";
    case R_386_COPY:
        return "R_386_COPY";
    case R_386_16:
        return "R_386_16";
    case R_386_PC16:
        return "R_386_PC16";
    case R_386_8:
        return "R_386_8";
    case R_386_PC8:
        return "R_386_PC8";
    default:
        return "relocation";
    }
}

// One ELF relocation at siteAddress (a.out address) in the segment bytes at
// segmentOffset, against symbol s.
bool convertRelocation(Converter* c, uint32_t type, const SymbolOut& s, Placement site,
                       uint32_t siteAddress, std::vector<uint8_t>* segment, uint32_t segmentOffset)
{
    uint32_t aText = uint32_t(c->text.size());
    // a.out counts a relocation's address from the start of its own segment: with a_text 0x40, a
    // data site at 0x4C is recorded as 0x0C.
    uint32_t rAddress = site == PLACE_TEXT ? siteAddress : siteAddress - aText;
    // REL records have no addend field; the addend sits in the word to be patched and must be read
    // before setWord overwrites it.
    uint32_t addend = aoutReadWord(segment->data() + segmentOffset);
    const std::string what = " against " + (s.name.empty() ? std::string("a section") : s.name);
    if (s.kind == SYM_NONE)
        return fail(c, "relocation" + what + ", which lies in a section left out");
    // Meaningful only for symbols with a place. Undefined and absolute ones are handled or refused
    // before it is used.
    uint32_t segmentNumber = s.place == PLACE_TEXT ? AOUT_N_TEXT : AOUT_N_DATA;
    switch (type) {
    case R_386_32:
        // An absolute value does not move with the segments, so the sum is final and no record is
        // needed.
        if (s.kind == SYM_ABSOLUTE) {
            setWord(segment, segmentOffset, s.value + addend);
            return true;
        }
        if (s.kind == SYM_UNDEFINED) {
            if (site != PLACE_TEXT)
                return fail(c, "external reference from data" + what);
            if (addend != 0)
                return fail(c, "external reference with an offset" + what);
            setWord(segment, segmentOffset, 0);
            addRelocation(c, site, rAddress, aoutRelocInfo(s.aoutIndex, false, 2, true));
            return true;
        }
        // The word holds the target's a.out address plus the addend, and the record marks it to
        // move with the target's segment: a target at 0x30 with addend 4 stores 0x34.
        setWord(segment, segmentOffset, s.value + addend);
        addRelocation(c, site, rAddress, aoutRelocInfo(segmentNumber, false, 2, false));
        return true;
    // PLT32 is treated as a direct reference, since the object has no PLT. GOTPC fits the same
    // formula with the anchor's value 0 as its target.
    case R_386_PC32:
    case R_386_PLT32:
    case R_386_GOTPC:
        if (site != PLACE_TEXT)
            return fail(c, "pc-relative reference from data" + what);
        if (s.kind == SYM_ABSOLUTE)
            return fail(c, "pc-relative reference to an absolute symbol" + what);
        if (type == R_386_GOTPC && s.kind != SYM_GOT)
            return fail(c, "R_386_GOTPC" + what + " instead of _GLOBAL_OFFSET_TABLE_");
        if (s.kind == SYM_UNDEFINED) {
            // The loader computes S - (P + 4): the site must be a call's or jump's displacement.
            if (addend != uint32_t(-4))
                return fail(c, "pc-relative external reference with an offset" + what);
            // Stores the part that does not depend on the symbol. For a site at 0x11 this is
            // -0x15, or 0xFFFFFFEB; adding the symbol's address gives the displacement from the
            // next instruction.
            setWord(segment, segmentOffset, uint32_t(0) - (rAddress + 4));
            addRelocation(c, site, rAddress, aoutRelocInfo(s.aoutIndex, true, 2, true));
            return true;
        }
        // Target plus addend minus site: target 0x40, addend -4 and site 0x11 give 0x2B, and the
        // next instruction at 0x15 plus 0x2B is 0x40. For GOTPC at 0x12 with addend 2 the word is
        // -0x10, which takes a register holding 0x10 back to text address 0.
        setWord(segment, segmentOffset, s.value + addend - siteAddress);
        addRelocation(c, site, rAddress, aoutRelocInfo(segmentNumber, true, 2, false));
        return true;
    case R_386_GOTOFF:
        if (s.kind != SYM_DEFINED && s.kind != SYM_GOT)
            return fail(c, "R_386_GOTOFF" + what + ", which is not defined in the object");
        setWord(segment, segmentOffset, s.value + addend);  // minus the anchor, text address 0
        // A text target keeps its distance from the anchor wherever text is loaded, so the stored
        // word is final. The distance to data depends on where both segments land and needs a
        // record.
        if (s.place == PLACE_DATA) {
            if (site != PLACE_TEXT)
                return fail(c, "R_386_GOTOFF from data" + what);
            addRelocation(c, site, rAddress, aoutRelocInfo(AOUT_N_DATA, true, 2, false));
        }
        return true;
    default:
        return fail(c, std::string("unsupported ") + relocationName(type) + " (type " +
                           std::to_string(type) + ")" + what);
    }
}

// Needs final addresses and symbols, so it runs after readSymbols. It checks each record's symbol
// and site before convertRelocation touches the segment.
bool convertRelocationSection(Converter* c, size_t relIndex)
{
    const Elf32_Shdr& rel = c->sections[relIndex];
    if (rel.sh_info >= c->sections.size())
        return fail(c, "relocation section for no section");
    const Elf32_Shdr& target = c->sections[rel.sh_info];
    const SectionOut& targetOut = c->out[rel.sh_info];
    // Returns before the checks below, so relocations for debug information or .eh_frame are
    // passed over whatever their types.
    if (targetOut.place == PLACE_NONE)
        return true;  // relocates a section left out
    // Symbol numbers in the records index c->symbols, which was read from this one table.
    if (rel.sh_link != c->symtabIndex || rel.sh_entsize != sizeof(Elf32_Rel))
        return fail(c, "malformed relocation section " + sectionName(c, relIndex));
    if (target.sh_type == SHT_NOBITS)
        return fail(c, "relocations in a zero-filled section");
    std::vector<uint8_t>* segment = targetOut.place == PLACE_TEXT ? &c->text : &c->data;
    uint32_t segmentBase = targetOut.place == PLACE_TEXT ? 0 : uint32_t(c->text.size());
    for (uint32_t k = 0; k < rel.sh_size / sizeof(Elf32_Rel); ++k) {
        Elf32_Rel r;
        memcpy(&r, c->elf->data() + rel.sh_offset + k * sizeof(Elf32_Rel), sizeof r);
        uint32_t type = ELF32_R_TYPE(r.r_info);
        uint32_t symbol = ELF32_R_SYM(r.r_info);
        if (type == R_386_NONE)
            continue;
        if (symbol == 0 || symbol >= c->symbols.size())
            return fail(c, "relocation with a bad symbol index in " + sectionName(c, relIndex));
        // All supported types patch four bytes. In a 10-byte section offset 6 is accepted (10 - 6
        // = 4) and 7 is refused; subtracting avoids a wrapping sum.
        if (r.r_offset > target.sh_size || target.sh_size - r.r_offset < 4)
            return fail(c, "relocation outside its section " + sectionName(c, rel.sh_info));
        uint32_t siteAddress = targetOut.address + r.r_offset;
        if (!convertRelocation(c, type, c->symbols[symbol], targetOut.place, siteAddress, segment,
                               siteAddress - segmentBase))
            return false;
    }
    return true;
}

// Writes eight header words and then the parts in fixed a.out order. The header holds only sizes,
// so a reader finds each part by adding up those before it; changing the order would break that.
void assemble(Converter* c, std::vector<uint8_t>* aout)
{
    aout->clear();
    putWord(aout, AOUT_MAGIC);
    putWord(aout, uint32_t(c->text.size()));
    putWord(aout, uint32_t(c->data.size()));
    putWord(aout, 0);  // a_bss: zero-filled statics are data
    putWord(aout, uint32_t(c->aoutSymbols.size()));
    putWord(aout, 0);  // a_entry: entered through the symbol table
    putWord(aout, uint32_t(c->textRelocs.size()));
    putWord(aout, uint32_t(c->dataRelocs.size()));
    for (const std::vector<uint8_t>* part :
         {&c->text, &c->data, &c->textRelocs, &c->dataRelocs, &c->aoutSymbols})
        aout->insert(aout->end(), part->begin(), part->end());
    // The length word counts itself, so a table without names is stored as 4.
    putWord(aout, uint32_t(c->strings.size()) + 4);
    aout->insert(aout->end(), c->strings.begin(), c->strings.end());
}

}  // namespace

// Runs the steps in the order their data requires. aout is written only by assemble, so it stays
// untouched on failure; error is set only on failure.
bool convertElfToAout(const std::vector<uint8_t>& elf, std::vector<uint8_t>* aout,
                      std::string* error)
{
    Converter c;
    c.elf = &elf;
    c.error = error;
    if (!readHeaderAndSections(&c) || !placeSections(&c))
        return false;
    layOutSegments(&c);
    if (!readSymbols(&c))
        return false;
    // A relocation record has 24 bits for the symbol index, so this must be checked before any
    // record is built.
    if (c.symbolCount > 0xFFFFFF)
        return fail(&c, "too many symbols for a relocation record");
    for (size_t i = 0; i < c.sections.size(); ++i)
        if (c.sections[i].sh_type == SHT_REL && !convertRelocationSection(&c, i))
            return false;
    assemble(&c, aout);
    return true;
}

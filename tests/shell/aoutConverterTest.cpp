// The ELF to a.out converter on small i386 objects compiled as operator code.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/aoutFormat.h"
#include "tools/aout/elfToAout.h"

namespace {

std::vector<uint8_t> readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

struct Reloc {
    uint32_t address, symbol;
    bool pcrel, isExtern;
    uint32_t length;
};

struct Symbol {
    std::string name;
    uint8_t type;
    uint32_t value;
};

// The converted object, taken apart again.
struct Aout {
    std::vector<uint8_t> bytes;
    uint32_t word[8];
    std::vector<Reloc> textRelocs, dataRelocs;
    std::vector<Symbol> symbols;

    uint32_t textWord(uint32_t at) const
    {
        // Text follows the header directly, so an offset in text is a file offset less the header
        // size.
        return aoutReadWord(bytes.data() + AOUT_HEADER_SIZE + at);
    }
    // Data follows text without a gap, so data offset 0 is the word just past the text.
    uint32_t dataWord(uint32_t at) const { return textWord(word[AOUT_A_TEXT] + at); }
    // External relocations name their symbol by this index; -1 means the name is absent.
    int symbolIndex(const std::string& name) const
    {
        for (size_t i = 0; i < symbols.size(); ++i)
            if (symbols[i].name == name)
                return int(i);
        return -1;
    }
};

std::vector<Reloc> readRelocs(const uint8_t* p, uint32_t size)
{
    std::vector<Reloc> list;
    for (uint32_t i = 0; i < size; i += AOUT_RELOC_SIZE) {
        uint32_t info = aoutReadWord(p + i + 4);
        // The top four bits of the info word must be clear in each entry.
        EXPECT_EQ(info >> 28, 0u);
        list.push_back({aoutReadWord(p + i), aoutRelocSymbol(info), aoutRelocPcrel(info),
                        aoutRelocExtern(info), aoutRelocLength(info)});
    }
    return list;
}

Aout convert(const char* objectPath)
{
    Aout a;
    std::string error;
    EXPECT_TRUE(convertElfToAout(readFile(objectPath), &a.bytes, &error)) << error;
    if (a.bytes.size() < AOUT_HEADER_SIZE)
        return a;
    for (int i = 0; i < 8; ++i)
        a.word[i] = aoutReadWord(a.bytes.data() + 4 * i);
    // After text and data come the text relocations, data relocations, symbols and strings, in
    // that order. p steps over each by the size in the header, so the order of these reads
    // matters.
    const uint8_t* p =
        a.bytes.data() + AOUT_HEADER_SIZE + a.word[AOUT_A_TEXT] + a.word[AOUT_A_DATA];
    a.textRelocs = readRelocs(p, a.word[AOUT_A_TRSIZE]);
    p += a.word[AOUT_A_TRSIZE];
    a.dataRelocs = readRelocs(p, a.word[AOUT_A_DRSIZE]);
    p += a.word[AOUT_A_DRSIZE];
    const uint8_t* strings = p + a.word[AOUT_A_SYMS];
    // The string table opens with its own length, which counts that word too, and must end exactly
    // where the file does.
    EXPECT_EQ(size_t(strings - a.bytes.data()) + aoutReadWord(strings), a.bytes.size());
    // p now stands at the symbols. Name offsets count from the start of the string table, its
    // length word included.
    for (uint32_t i = 0; i < a.word[AOUT_A_SYMS]; i += AOUT_SYMBOL_SIZE)
        a.symbols.push_back({reinterpret_cast<const char*>(strings + aoutReadWord(p + i)), p[i + 4],
                             aoutReadWord(p + i + 8)});
    return a;
}

const Reloc* relocAt(const std::vector<Reloc>& list, uint32_t address)
{
    for (const Reloc& r : list)
        if (r.address == address)
            return &r;
    return nullptr;
}

TEST(AoutConverter, WritesHeaderSymbolsAndRelocations)
{
    Aout a = convert(FIXTURE_PLAIN);
    ASSERT_EQ(a.word[AOUT_A_INFO], AOUT_MAGIC);
    // Zero-initialised variables are stored in data, not bss: two 4-byte table entries and the
    // counter make the 12 bytes below.
    EXPECT_EQ(a.word[AOUT_A_BSS], 0u);
    EXPECT_EQ(a.word[AOUT_A_ENTRY], 0u);
    EXPECT_GE(a.word[AOUT_A_DATA], 12u);  // the table and the zero-initialised counter
    for (const Symbol& s : a.symbols)
        EXPECT_EQ(s.name[0], '_') << s.name;

    int entry = a.symbolIndex("_fixtureEntry"), table = a.symbolIndex("_fixtureTable"),
        malloc = a.symbolIndex("_malloc");
    ASSERT_GE(entry, 0);
    ASSERT_GE(table, 0);
    ASSERT_GE(malloc, 0);
    EXPECT_EQ(a.symbols[entry].type, AOUT_N_TEXT | AOUT_N_EXT);
    EXPECT_LT(a.symbols[entry].value, a.word[AOUT_A_TEXT]);
    EXPECT_EQ(a.symbols[table].type, AOUT_N_DATA | AOUT_N_EXT);
    EXPECT_EQ(a.symbols[malloc].type, AOUT_N_UNDF | AOUT_N_EXT);

    // The call of malloc: external, pc-relative, with the a.out placeholder stored.
    int calls = 0, counterReferences = 0;
    for (const Reloc& r : a.textRelocs) {
        // The length is a power of two: 2 means a 4-byte field.
        EXPECT_EQ(r.length, 2u);
        // For an external relocation the symbol field is an index into the symbol table; otherwise
        // it is a segment type such as AOUT_N_DATA.
        if (r.isExtern) {
            ++calls;
            EXPECT_EQ(r.symbol, uint32_t(malloc));
            EXPECT_TRUE(r.pcrel);
            // The processor counts a call from the end of its 4-byte field, so a field at 0x10
            // holds -0x14, to which the symbol's address is added.
            EXPECT_EQ(a.textWord(r.address), uint32_t(0) - (r.address + 4));
        } else if (r.symbol == AOUT_N_DATA && !r.pcrel) {
            ++counterReferences;
            // Segment addresses run through text and on into data, so a target in data is at least
            // the text size.
            uint32_t target = a.textWord(r.address);
            EXPECT_GE(target, a.word[AOUT_A_TEXT]);
            EXPECT_LT(target, a.word[AOUT_A_TEXT] + a.word[AOUT_A_DATA]);
        }
    }
    EXPECT_EQ(calls, 1);
    EXPECT_GE(counterReferences, 1);

    // The table in data points at the string in text, and one past three of it.
    uint32_t tableAt = a.symbols[table].value - a.word[AOUT_A_TEXT];
    for (uint32_t k = 0; k < 2; ++k) {
        // Relocation addresses in data count from the start of data, hence the text size taken off
        // above: with 0x40 bytes of text, a table at 0x44 has its entries at 4 and 8.
        const Reloc* r = relocAt(a.dataRelocs, tableAt + 4 * k);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->isExtern);
        EXPECT_FALSE(r->pcrel);
        EXPECT_EQ(r->symbol, uint32_t(AOUT_N_TEXT));
    }
    uint32_t greeting = a.dataWord(tableAt);
    // The text and its ending zero take 8 bytes; this stops the test before it reads a string
    // outside the text.
    ASSERT_LT(greeting + 8, a.word[AOUT_A_TEXT]);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(a.bytes.data()) + AOUT_HEADER_SIZE + greeting),
        "fixture");
    // The addend is kept in the stored word itself, since the relocation entry has no field for
    // it.
    EXPECT_EQ(a.dataWord(tableAt + 4), greeting + 3);
}

// Position-independent code: the GOT anchor is text address 0, so references
// to data relative to it become pc-relative data relocations (D - T + offset).
TEST(AoutConverter, TurnsGotRelativeReferencesIntoSegmentRelocations)
{
    Aout a = convert(FIXTURE_PIE);
    ASSERT_EQ(a.word[AOUT_A_INFO], AOUT_MAGIC);
    // The anchor must be resolved during conversion and leave no symbol behind.
    EXPECT_LT(a.symbolIndex("_GLOBAL_OFFSET_TABLE_"), 0);
    int toData = 0, toText = 0;
    for (const Reloc& r : a.textRelocs) {
        if (r.isExtern || !r.pcrel)
            continue;
        if (r.symbol == AOUT_N_DATA) {
            ++toData;
            // With the anchor at 0, the offset equals the target's address: given 0x80 bytes of
            // text, 0x84 is 4 bytes into data.
            uint32_t offset = a.textWord(r.address);
            EXPECT_GE(offset, a.word[AOUT_A_TEXT]);
            EXPECT_LT(offset, a.word[AOUT_A_TEXT] + a.word[AOUT_A_DATA]);
        } else {
            EXPECT_EQ(r.symbol, uint32_t(AOUT_N_TEXT));
            ++toText;
        }
    }
    EXPECT_GE(toData, 1);  // the counter and the table
    EXPECT_GE(toText, 1);  // the anchor itself
}

TEST(AoutConverter, RefusesWhatAnOperatorObjectCannotHold)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(convertElfToAout(readFile(FIXTURE_CONSTRUCTOR), &out, &error));
    EXPECT_NE(error.find(".init_array"), std::string::npos) << error;

    // The first byte matches the ELF magic but the second does not, and 64 bytes would hold a
    // whole 32-bit ELF header, so neither the first byte nor the length gives it away.
    std::vector<uint8_t> notElf(64, 0x7F);
    EXPECT_FALSE(convertElfToAout(notElf, &out, &error));
    EXPECT_NE(error.find("not an ELF file"), std::string::npos) << error;

    // The same object cut short: its section table lies outside the file.
    std::vector<uint8_t> cut = readFile(FIXTURE_PLAIN);
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(convertElfToAout(cut, &out, &error));
    // Any message will do here, as long as the refusal gives one.
    EXPECT_FALSE(error.empty());
}

}  // namespace

// The i386 a.out OMAGIC relocatable object as the plug-in shell embeds it: a
// 32-byte header, text, data, text relocations, data relocations, 12-byte symbol
// entries and a string table that starts with its own total size.
#pragma once
#include <stdint.h>

enum : uint32_t {
    AOUT_MAGIC = 0x00640107,  // OMAGIC 0407, machine 100 (i386), flags 0
    AOUT_HEADER_SIZE = 32,
    AOUT_RELOC_SIZE = 8,
    AOUT_SYMBOL_SIZE = 12,
};

enum : uint8_t {
    AOUT_N_UNDF = 0,
    AOUT_N_EXT = 1,
    AOUT_N_ABS = 2,
    AOUT_N_TEXT = 4,
    AOUT_N_DATA = 6,
};

// Header word positions.
enum {
    AOUT_A_INFO,
    AOUT_A_TEXT,
    AOUT_A_DATA,
    AOUT_A_BSS,
    AOUT_A_SYMS,
    AOUT_A_ENTRY,
    AOUT_A_TRSIZE,
    AOUT_A_DRSIZE,
};

// Second word of a relocation record.
inline uint32_t aoutRelocInfo(uint32_t symbolnum, bool pcrel, uint32_t length, bool isExtern)
{
    return (symbolnum & 0xFFFFFF) | (pcrel ? 1u << 24 : 0) | ((length & 3) << 25) |
           (isExtern ? 1u << 27 : 0);
}
inline uint32_t aoutRelocSymbol(uint32_t info) { return info & 0xFFFFFF; }
inline bool aoutRelocPcrel(uint32_t info) { return (info >> 24) & 1; }
inline uint32_t aoutRelocLength(uint32_t info) { return (info >> 25) & 3; }
inline bool aoutRelocExtern(uint32_t info) { return (info >> 27) & 1; }

inline uint32_t aoutReadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

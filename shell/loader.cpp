// The run-time linker of the operator object.
//
// The embedded image is ours, but it is still checked before anything is read
// or written through it: every section inside the image, every relocation site
// inside its segment, every symbol index inside the symbol table and every name
// inside the string table. A load that fails for any reason, including a
// relocation that this loader cannot express (another segment, an external or
// pc-relative data relocation), refuses the whole object and gives back at once
// whatever blocks it had obtained; the next GetOperatorInfo call starts again.
//
// The text block is never writable and executable at once: it is mapped
// read-write, relocated, and then made read-execute.
#include "shell/loader.h"

#include <string.h>
#include <sys/mman.h>

#include "shell/aoutFormat.h"

LoadedObject loadedObject;

namespace {

struct ImageLayout {
    const uint8_t* image;
    uint32_t textSize, dataSize;
    const uint8_t* text;
    const uint8_t* data;
    const uint8_t* textRelocs;
    uint32_t textRelocCount;
    const uint8_t* dataRelocs;
    uint32_t dataRelocCount;
    const uint8_t* symbols;
    uint32_t symbolCount;
    const char* strings;  // starts with its own size word
    uint32_t stringsSize;
    uint32_t namesEnd;  // one past the table's last zero byte: a name below it ends inside
};

const char ENTRY_NAME[] = "_GetOperatorInfo";

uint32_t headerWord(const uint8_t* image, int word) { return aoutReadWord(image + 4 * word); }

// Locates every section; false when the image is too short for what its header
// says or a table has a size that is not a whole number of entries.
bool locateSections(const uint8_t* image, uint32_t imageSize, ImageLayout* l)
{
    uint64_t textSize = headerWord(image, AOUT_A_TEXT), dataSize = headerWord(image, AOUT_A_DATA);
    uint64_t trsize = headerWord(image, AOUT_A_TRSIZE), drsize = headerWord(image, AOUT_A_DRSIZE);
    uint64_t syms = headerWord(image, AOUT_A_SYMS);
    if (trsize % AOUT_RELOC_SIZE || drsize % AOUT_RELOC_SIZE || syms % AOUT_SYMBOL_SIZE)
        return false;
    uint64_t stringsAt = AOUT_HEADER_SIZE + textSize + dataSize + trsize + drsize + syms;
    if (stringsAt + 4 > imageSize)
        return false;
    uint32_t stringsSize = aoutReadWord(image + stringsAt);
    if (stringsSize < 4 || stringsSize > imageSize - stringsAt)
        return false;
    l->image = image;
    l->textSize = uint32_t(textSize);
    l->dataSize = uint32_t(dataSize);
    l->text = image + AOUT_HEADER_SIZE;
    l->data = l->text + textSize;
    l->textRelocs = l->data + dataSize;
    l->textRelocCount = uint32_t(trsize / AOUT_RELOC_SIZE);
    l->dataRelocs = l->textRelocs + trsize;
    l->dataRelocCount = uint32_t(drsize / AOUT_RELOC_SIZE);
    l->symbols = l->dataRelocs + drsize;
    l->symbolCount = uint32_t(syms / AOUT_SYMBOL_SIZE);
    l->strings = reinterpret_cast<const char*>(image + stringsAt);
    l->stringsSize = stringsSize;
    // Found once, so that checking a name costs nothing however many names share
    // one long string.
    l->namesEnd = 0;
    for (uint32_t i = stringsSize; i > 4; --i) {
        if (l->strings[i - 1] == 0) {
            l->namesEnd = i;
            break;
        }
    }
    return true;
}

// A fresh private block of at least one byte, read-write; null on failure (the
// system's error code is not reported).
uint8_t* mapBlock(uint32_t size)
{
    void* block =
        mmap(nullptr, size ? size : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<uint8_t*>(block);
}

void unmapBlock(uint8_t* block, uint32_t size)
{
    if (block)
        munmap(block, size ? size : 1);
}

// The new value of one relocated word; false for a kind this loader refuses.
// site is the segment the word lies in (4 text, 6 data), stored the image's word.
bool relocatedValue(const ImageLayout* l, const BindingTable* table, uint32_t info, uint32_t site,
                    uint32_t rAddress, uint32_t stored, uint32_t* value)
{
    uint32_t t = uint32_t(reinterpret_cast<uintptr_t>(loadedObject.text));
    uint32_t d = uint32_t(reinterpret_cast<uintptr_t>(loadedObject.data));
    bool pcrel = aoutRelocPcrel(info);
    uint32_t symbol = aoutRelocSymbol(info);
    if (site == AOUT_N_DATA && (pcrel || aoutRelocExtern(info)))
        return false;
    if (aoutRelocExtern(info)) {
        if (symbol >= l->symbolCount)
            return false;
        uint32_t s = uint32_t(bindSymbol(table, symbol));
        *value = pcrel ? s - (t + rAddress + 4) : s;
        return true;
    }
    if (symbol == AOUT_N_TEXT) {
        *value = pcrel ? stored : t + stored;
        return true;
    }
    if (symbol == AOUT_N_DATA) {
        *value = d + stored - l->textSize - (pcrel ? t : 0);
        return true;
    }
    return false;
}

// Applies count records to the block (4 text, 6 data) from the words of the image.
bool relocate(const ImageLayout* l, const BindingTable* table, const uint8_t* records,
              uint32_t count, uint32_t site)
{
    const uint8_t* source = site == AOUT_N_TEXT ? l->text : l->data;
    uint8_t* block = site == AOUT_N_TEXT ? loadedObject.text : loadedObject.data;
    uint32_t size = site == AOUT_N_TEXT ? l->textSize : l->dataSize;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t rAddress = aoutReadWord(records + i * AOUT_RELOC_SIZE);
        uint32_t info = aoutReadWord(records + i * AOUT_RELOC_SIZE + 4);
        if (aoutRelocLength(info) != 2)
            continue;  // only whole words are relocated
        if (size < 4 || rAddress > size - 4)
            return false;
        uint32_t value;
        if (!relocatedValue(l, table, info, site, rAddress, aoutReadWord(source + rAddress),
                            &value))
            return false;
        memcpy(block + rAddress, &value, 4);
    }
    return true;
}

// True when the symbol's name is within the string table and equals name.
bool symbolNamed(const ImageLayout* l, uint32_t strx, const char* name, bool* valid)
{
    if (strx == 0)
        return false;  // no name
    if (strx < 4 || strx >= l->namesEnd) {
        *valid = false;
        return false;
    }
    return strcmp(l->strings + strx, name) == 0;
}

// Every type 5 entry named _GetOperatorInfo sets the entry; the last one wins.
bool findEntry(const ImageLayout* l)
{
    OperatorInfoEntry entry = nullptr;
    bool valid = true;
    for (uint32_t i = 0; i < l->symbolCount; ++i) {
        const uint8_t* symbol = l->symbols + i * AOUT_SYMBOL_SIZE;
        bool named = symbolNamed(l, aoutReadWord(symbol), ENTRY_NAME, &valid);
        if (!valid)
            return false;
        if (symbol[4] != (AOUT_N_TEXT | AOUT_N_EXT) || !named)
            continue;
        uint32_t value = aoutReadWord(symbol + 8);
        if (value >= l->textSize)
            return false;
        entry = reinterpret_cast<OperatorInfoEntry>(loadedObject.text + value);
    }
    loadedObject.entry = entry;
    return entry != nullptr;
}

int32_t refuseLoad(void)
{
    releaseOperatorObject();
    return -1;
}

__attribute__((destructor)) void detachOperatorObject(void) { releaseOperatorObject(); }

}  // namespace

int32_t loadOperatorImage(const uint8_t* image, uint32_t imageSize, const BindingTable* table)
{
    releaseOperatorObject();
    if (imageSize < AOUT_HEADER_SIZE || headerWord(image, AOUT_A_INFO) != AOUT_MAGIC)
        return -1;
    ImageLayout layout;
    if (!locateSections(image, imageSize, &layout))
        return -1;
    loadedObject.text = mapBlock(layout.textSize);
    loadedObject.textSize = layout.textSize;
    if (!loadedObject.text)
        return refuseLoad();
    memcpy(loadedObject.text, layout.text, layout.textSize);
    loadedObject.data = mapBlock(layout.dataSize);
    loadedObject.dataSize = layout.dataSize;
    if (!loadedObject.data)
        return refuseLoad();
    memcpy(loadedObject.data, layout.data, layout.dataSize);
    if (!relocate(&layout, table, layout.textRelocs, layout.textRelocCount, AOUT_N_TEXT))
        return refuseLoad();
    if (mprotect(loadedObject.text, layout.textSize ? layout.textSize : 1, PROT_READ | PROT_EXEC))
        return refuseLoad();
    if (!relocate(&layout, table, layout.dataRelocs, layout.dataRelocCount, AOUT_N_DATA))
        return refuseLoad();
    if (!findEntry(&layout))
        return refuseLoad();
    mlock(loadedObject.text, layout.textSize);  // failures to lock are ignored
    mlock(loadedObject.data, layout.dataSize);
    __builtin___clear_cache(reinterpret_cast<char*>(loadedObject.text),
                            reinterpret_cast<char*>(loadedObject.text + layout.textSize));
    return 0;
}

int32_t loadOperatorObject(void)
{
    return loadOperatorImage(operatorObjectImage, operatorObjectSize, &operatorBindingTable);
}

void releaseOperatorObject(void)
{
    unmapBlock(loadedObject.text, loadedObject.textSize);
    unmapBlock(loadedObject.data, loadedObject.dataSize);
    loadedObject = LoadedObject{};
}

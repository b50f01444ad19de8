// The loader on hand-made operator objects: relocation kinds, binding, the entry
// search, protection of the text, release, and refusal of wrong or damaged images.
#include <errno.h>
#include <gtest/gtest.h>
#include <setjmp.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/aoutFormat.h"
#include "shell/loader.h"

// The loader's own object is not used here; the crafted images are.
extern const uint8_t operatorObjectImage[] = {0};
extern const uint32_t operatorObjectSize = 0;
extern const BindingTable operatorBindingTable = {nullptr, 0};

// The loader's mprotect, interposed so that a test can make it fail.
static bool failMprotect = false;
extern "C" int mprotect(void* address, size_t length, int protection)
{
    if (failMprotect) {
        errno = EACCES;
        return -1;
    }
    return int(syscall(SYS_mprotect, address, length, protection));
}

namespace {

extern "C" int32_t boundSeventySeven(void) { return 77; }

const BindingEntry testEntries[] = {{2, reinterpret_cast<BoundFunction>(&boundSeventySeven)}};
const BindingTable testTable = {testEntries, 1};

const uint32_t A_TEXT = 0x40, A_DATA = 0x20;

struct Image {
    std::vector<uint8_t> text = std::vector<uint8_t>(A_TEXT, 0x90);
    std::vector<uint8_t> data = std::vector<uint8_t>(A_DATA, 0);
    std::vector<uint32_t> textRelocs, dataRelocs;  // pairs of words
    std::vector<uint8_t> symbols;
    std::string strings;
    uint32_t magic = AOUT_MAGIC;

    static void put(std::vector<uint8_t>* v, uint32_t at, uint32_t w)
    {
        memcpy(v->data() + at, &w, 4);
    }
    // n_type, then n_other and n_desc zero: one little-endian word.
    void symbol(const char* name, uint8_t type, uint32_t value)
    {
        uint32_t strx = uint32_t(strings.size()) + 4;
        strings += name;
        strings += '\0';
        for (uint32_t w : {strx, uint32_t(type), value}) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&w);
            symbols.insert(symbols.end(), p, p + 4);
        }
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        auto word = [&out](uint32_t w) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&w);
            out.insert(out.end(), p, p + 4);
        };
        for (uint32_t w :
             {magic, uint32_t(text.size()), uint32_t(data.size()), 0u, uint32_t(symbols.size()), 0u,
              uint32_t(textRelocs.size() * 4), uint32_t(dataRelocs.size() * 4)})
            word(w);
        out.insert(out.end(), text.begin(), text.end());
        out.insert(out.end(), data.begin(), data.end());
        for (uint32_t w : textRelocs)
            word(w);
        for (uint32_t w : dataRelocs)
            word(w);
        out.insert(out.end(), symbols.begin(), symbols.end());
        word(uint32_t(strings.size()) + 4);
        out.insert(out.end(), strings.begin(), strings.end());
        return out;
    }
};

// Text: 0x00 entry `mov eax, <data + 0>; ret`; 0x08 `mov eax, 42; call <symbol 1>;
// ret` (unlisted); 0x14 the same with symbol 2 (bound to boundSeventySeven); from
// 0x20 single words for each relocation kind. Data: 0x00 a pointer to text 0x08,
// 0x04 a pointer into data, 0x08 a word with a two-byte relocation record.
Image craftedImage()
{
    Image m;
    const uint8_t entry[] = {0xB8, 0, 0, 0, 0, 0xC3};
    const uint8_t call[] = {0xB8, 42, 0, 0, 0, 0xE8, 0, 0, 0, 0, 0xC3};
    memcpy(&m.text[0x00], entry, sizeof entry);
    memcpy(&m.text[0x08], call, sizeof call);
    memcpy(&m.text[0x14], call, sizeof call);
    Image::put(&m.text, 0x01, A_TEXT + 0);  // absolute, data
    Image::put(&m.text, 0x0E, uint32_t(-(0x0E + 4)));
    Image::put(&m.text, 0x1A, uint32_t(-(0x1A + 4)));
    Image::put(&m.text, 0x20, 0x1234);         // pc-relative, text
    Image::put(&m.text, 0x24, A_TEXT + 0x20);  // absolute, data
    Image::put(&m.text, 0x28, 0x08);           // absolute, text
    Image::put(&m.text, 0x2C, 0xCAFEBABE);     // two-byte record: skipped
    Image::put(&m.text, 0x30, A_TEXT + 0x10);  // pc-relative, data
    Image::put(&m.text, 0x34, 0x55555555);     // absolute, external
    m.textRelocs = {0x01, aoutRelocInfo(AOUT_N_DATA, false, 2, false),
                    0x0E, aoutRelocInfo(1, true, 2, true),
                    0x1A, aoutRelocInfo(2, true, 2, true),
                    0x20, aoutRelocInfo(AOUT_N_TEXT, true, 2, false),
                    0x24, aoutRelocInfo(AOUT_N_DATA, false, 2, false),
                    0x28, aoutRelocInfo(AOUT_N_TEXT, false, 2, false),
                    0x2C, aoutRelocInfo(AOUT_N_TEXT, false, 1, false),
                    0x30, aoutRelocInfo(AOUT_N_DATA, true, 2, false),
                    0x34, aoutRelocInfo(2, false, 2, true)};
    Image::put(&m.data, 0x00, 0x08);
    Image::put(&m.data, 0x04, A_TEXT + 0x10);
    Image::put(&m.data, 0x08, 0x0BADF00D);
    m.dataRelocs = {0x00, aoutRelocInfo(AOUT_N_TEXT, false, 2, false),
                    0x04, aoutRelocInfo(AOUT_N_DATA, false, 2, false),
                    0x08, aoutRelocInfo(AOUT_N_DATA, false, 0, false)};
    m.symbol("_first", AOUT_N_UNDF | AOUT_N_EXT, 0);
    m.symbol("_unlisted", AOUT_N_UNDF | AOUT_N_EXT, 0);
    m.symbol("_bound", AOUT_N_UNDF | AOUT_N_EXT, 0);
    m.symbol("_GetOperatorInfo", AOUT_N_TEXT | AOUT_N_EXT, 0x08);  // an earlier match
    m.symbol("_GetOperatorInfo", AOUT_N_TEXT, 0x14);               // not external: ignored
    m.symbol("_GetOperatorInfo", AOUT_N_TEXT | AOUT_N_EXT, 0x00);  // the last match wins
    return m;
}

uint32_t textWord(uint32_t at)
{
    uint32_t w;
    memcpy(&w, loadedObject.text + at, 4);
    return w;
}

uint32_t dataWord(uint32_t at)
{
    uint32_t w;
    memcpy(&w, loadedObject.data + at, 4);
    return w;
}

int32_t load(const Image& m)
{
    std::vector<uint8_t> bytes = m.bytes();
    return loadOperatorImage(bytes.data(), uint32_t(bytes.size()), &testTable);
}

void expectUnloaded()
{
    EXPECT_EQ(loadedObject.text, nullptr);
    EXPECT_EQ(loadedObject.data, nullptr);
    EXPECT_EQ(loadedObject.entry, nullptr);
}

class Loader : public ::testing::Test {
protected:
    void TearDown() override
    {
        failMprotect = false;
        releaseOperatorObject();
    }
};

TEST_F(Loader, LinksEveryRelocationKind)
{
    ASSERT_EQ(load(craftedImage()), 0);
    uint32_t t = uint32_t(uintptr_t(loadedObject.text)), d = uint32_t(uintptr_t(loadedObject.data));
    ASSERT_NE(t, 0u);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(textWord(0x01), d);
    EXPECT_EQ(textWord(0x0E), uint32_t(uintptr_t(&ZeroStub)) - (t + 0x0E + 4));
    EXPECT_EQ(textWord(0x1A), uint32_t(uintptr_t(&boundSeventySeven)) - (t + 0x1A + 4));
    EXPECT_EQ(textWord(0x20), 0x1234u);
    EXPECT_EQ(textWord(0x24), d + 0x20);
    EXPECT_EQ(textWord(0x28), t + 0x08);
    EXPECT_EQ(textWord(0x2C), 0xCAFEBABEu);
    EXPECT_EQ(textWord(0x30), d + 0x10 - t);
    EXPECT_EQ(textWord(0x34), uint32_t(uintptr_t(&boundSeventySeven)));
    EXPECT_EQ(dataWord(0x00), t + 0x08);
    EXPECT_EQ(dataWord(0x04), d + 0x10);
    EXPECT_EQ(dataWord(0x08), 0x0BADF00Du);

    // The linked code runs: the entry (the last match) returns the data block,
    // an unlisted external reaches ZeroStub, a listed one its function.
    ASSERT_EQ(loadedObject.entry, reinterpret_cast<OperatorInfoEntry>(loadedObject.text));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(loadedObject.entry()), loadedObject.data);
    typedef int32_t (*Code)(void);
    EXPECT_EQ(reinterpret_cast<Code>(loadedObject.text + 0x08)(), 0);
    EXPECT_EQ(reinterpret_cast<Code>(loadedObject.text + 0x14)(), 77);
    EXPECT_EQ(reinterpret_cast<Code>(uintptr_t(dataWord(0x00)))(), 0);
}

TEST_F(Loader, ReleaseGivesBothBlocksBack)
{
    ASSERT_EQ(load(craftedImage()), 0);
    releaseOperatorObject();
    expectUnloaded();
}

sigjmp_buf faultJump;
void onFault(int) { siglongjmp(faultJump, 1); }

TEST_F(Loader, TextIsReadableButNotWritable)
{
    ASSERT_EQ(load(craftedImage()), 0);
    volatile uint8_t* text = loadedObject.text;
    EXPECT_EQ(text[0], 0xB8);
    struct sigaction fault = {}, saved = {}, savedBus = {};
    fault.sa_handler = onFault;
    sigaction(SIGSEGV, &fault, &saved);
    sigaction(SIGBUS, &fault, &savedBus);
    volatile bool faulted = true;
    if (sigsetjmp(faultJump, 1) == 0) {
        text[0] = 0xC3;
        faulted = false;
    }
    sigaction(SIGSEGV, &saved, nullptr);
    sigaction(SIGBUS, &savedBus, nullptr);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(text[0], 0xB8);
}

TEST_F(Loader, RefusesTheObjectWhenItsTextCannotBeProtected)
{
    failMprotect = true;
    EXPECT_EQ(load(craftedImage()), -1);
    expectUnloaded();
    failMprotect = false;
    EXPECT_EQ(load(craftedImage()), 0);
}

// Many names that point into one long string ended only at its end: each name is
// checked without scanning the rest of the table again (this image took minutes
// when every check looked for the terminator).
TEST_F(Loader, ChecksManyNamesInOneLongStringOnce)
{
    Image m = craftedImage();
    const uint32_t longAt = uint32_t(m.strings.size()) + 4, longSize = 4 << 20;
    m.strings += std::string(longSize, 'x');
    m.strings += '\0';
    for (uint32_t i = 0; i < 200000; ++i) {
        for (uint32_t w : {longAt + i * 16, uint32_t(AOUT_N_TEXT), 0u}) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&w);
            m.symbols.insert(m.symbols.end(), p, p + 4);
        }
    }
    EXPECT_EQ(load(m), 0);
    EXPECT_EQ(loadedObject.entry, reinterpret_cast<OperatorInfoEntry>(loadedObject.text));
}

TEST_F(Loader, RefusesAWrongMagicWord)
{
    for (uint32_t magic :
         {0x00640108u, 0x00650107u, 0x01640107u, 0x00640106u, 0x00000107u, 0x80640107u}) {
        Image m = craftedImage();
        m.magic = magic;
        EXPECT_EQ(load(m), -1) << std::hex << magic;
        expectUnloaded();
    }
}

// Damaged images: each is refused as a whole, with nothing left allocated.
TEST_F(Loader, RefusesDamagedImages)
{
    struct Damage {
        const char* what;
        std::function<void(Image*)> apply;
    };
    const Damage damages[] = {
        {"text relocation site past the text", [](Image* m) { m->textRelocs[0] = A_TEXT - 3; }},
        {"data relocation site past the data", [](Image* m) { m->dataRelocs[0] = A_DATA; }},
        {"external symbol index past the table",
         [](Image* m) { m->textRelocs[3] = aoutRelocInfo(6, true, 2, true); }},
        {"relocation against the BSS segment",
         [](Image* m) { m->textRelocs[1] = aoutRelocInfo(8, false, 2, false); }},
        {"absolute segment relocation",
         [](Image* m) { m->textRelocs[1] = aoutRelocInfo(AOUT_N_ABS, false, 2, false); }},
        {"pc-relative data relocation",
         [](Image* m) { m->dataRelocs[1] = aoutRelocInfo(AOUT_N_TEXT, true, 2, false); }},
        {"external data relocation",
         [](Image* m) { m->dataRelocs[1] = aoutRelocInfo(2, false, 2, true); }},
        {"name offset past the string table",
         [](Image* m) { Image::put(&m->symbols, 12, 0x10000); }},
        {"name not ended inside the string table", [](Image* m) { m->strings.pop_back(); }},
        {"entry outside the text", [](Image* m) { Image::put(&m->symbols, 5 * 12 + 8, A_TEXT); }},
        {"no entry symbol", [](Image* m) { m->symbols.resize(3 * 12); }},
    };
    for (const Damage& damage : damages) {
        Image m = craftedImage();
        damage.apply(&m);
        EXPECT_EQ(load(m), -1) << damage.what;
        expectUnloaded();
    }

    // Sizes in the header that run past the image, or are not whole entries.
    std::vector<uint8_t> good = craftedImage().bytes();
    const struct {
        int word;
        uint32_t value;
    } headers[] = {{AOUT_A_TEXT, 0xFFFFFFF0u},
                   {AOUT_A_DATA, 0x10000},
                   {AOUT_A_SYMS, 0x7FFFFFF8u},
                   {AOUT_A_TRSIZE, 9 * 8 + 4},
                   {AOUT_A_DRSIZE, 0xFFFFFFF8u}};
    for (const auto& h : headers) {
        std::vector<uint8_t> bytes = good;
        memcpy(bytes.data() + 4 * h.word, &h.value, 4);
        EXPECT_EQ(loadOperatorImage(bytes.data(), uint32_t(bytes.size()), &testTable), -1)
            << h.word;
        expectUnloaded();
    }
    for (uint32_t size : {uint32_t(good.size() - 1), 40u, 31u, 4u}) {
        EXPECT_EQ(loadOperatorImage(good.data(), size, &testTable), -1) << size;
        expectUnloaded();
    }
}

}  // namespace

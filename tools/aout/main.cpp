// aoutconvert INPUT.o OUTPUT.aout: converts one i386 ELF32 relocatable object into
// the a.out OMAGIC object that a plug-in shell embeds.
#include <stdio.h>

#include <fstream>
#include <iterator>

#include "tools/aout/elfToAout.h"

static bool readFile(const char* path, std::vector<uint8_t>* bytes)
{
    // Binary mode keeps newline translation from altering object bytes on platforms that do it.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file gives an empty vector and still counts as read, leaving the verdict to the
    // converter.
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

static bool writeFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: aoutconvert INPUT.o OUTPUT.aout\n");
        // Status 2 means wrong usage; 1 means a failed read, conversion or write.
        return 2;
    }
    std::vector<uint8_t> elf, aout;
    if (!readFile(argv[1], &elf)) {
        fprintf(stderr, "aoutconvert: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string error;
    // The output is opened only after conversion succeeds, so a rejected input leaves an existing
    // output file untouched.
    if (!convertElfToAout(elf, &aout, &error)) {
        fprintf(stderr, "aoutconvert: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeFile(argv[2], aout)) {
        fprintf(stderr, "aoutconvert: cannot write %s\n", argv[2]);
        // A failed write can leave a truncated object, which a later build step could mistake for
        // a finished one.
        remove(argv[2]);
        return 1;
    }
    return 0;
}

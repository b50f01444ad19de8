/*
 * Decides from a file's ELF headers whether the byte ranges they name lie inside it.
 * elfCheckPlugin opens the file, takes its size and hands both to checkHeaders, which goes from
 * the ELF header to the program headers, the segments and the section headers, each step using
 * fields that earlier ones accepted. The first failure ends the check with a reason, to which the
 * path is added.
 */
#include "fxhost/plugin/elfcheck.h"

#include "fxhost/y4m/fileio.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

bool checkHeaders(int fd, int64_t size, std::string* why)
{
    Elf32_Ehdr h;
    memset(&h, 0, sizeof h);
    // A short file is read as far as it goes, so the magic can be judged first: 20 bytes of text
    // are "not a shared library", 20 bytes of a real library are "cut short".
    const size_t got = size < (int64_t)sizeof h ? (size_t)size : sizeof h;
    if (!readFullyAt(fd, &h, got, 0)) {
        *why = std::string("cannot read it: ") + strerror(errno);
        return false;
    }
    if (memcmp(h.e_ident, ELFMAG, got < SELFMAG ? got : SELFMAG) != 0) {
        *why = "not a shared library (no ELF header)";
        return false;
    }
    if (got < sizeof h) {
        *why = "cut short: " + std::to_string(size) + " bytes, less than an ELF header";
        return false;
    }
    if (h.e_ident[EI_CLASS] != ELFCLASS32 || h.e_ident[EI_DATA] != ELFDATA2LSB ||
        h.e_machine != EM_386) {
        *why = "not an i386 library (fxhost and its plug-ins are 32-bit x86)";
        return false;
    }
    if (h.e_type != ET_DYN) {
        *why = "not a shared library (ELF type " + std::to_string(h.e_type) + ")";
        return false;
    }
    const std::string cut = "cut short at " + std::to_string(size) + " bytes: ";
    if (h.e_phentsize != sizeof(Elf32_Phdr) || h.e_phnum == 0) {
        *why = "malformed ELF header (program headers)";
        return false;
    }
    // The sum is made in 64 bits because 32 would wrap: 0xFFFFFFF0 + 0x20 would give 0x10 and seem
    // to fit.
    if ((int64_t)h.e_phoff + (int64_t)h.e_phnum * h.e_phentsize > size) {
        *why = cut + "its program headers lie beyond the end";
        return false;
    }
    std::vector<Elf32_Phdr> ph(h.e_phnum);
    if (!readFullyAt(fd, ph.data(), ph.size() * sizeof ph[0], h.e_phoff)) {
        *why = "cannot read its program headers";
        return false;
    }
    for (size_t i = 0; i < ph.size(); ++i) {
        if ((int64_t)ph[i].p_offset + ph[i].p_filesz > size) {
            *why = cut + "segment " + std::to_string(i) + " ends at byte " +
                   std::to_string((int64_t)ph[i].p_offset + ph[i].p_filesz);
            return false;
        }
    }
    // A library without section headers is accepted, as loading goes by the program headers.
    if (h.e_shnum > 0 && (int64_t)h.e_shoff + (int64_t)h.e_shnum * h.e_shentsize > size) {
        *why = cut + "its section headers end at byte " +
               std::to_string((int64_t)h.e_shoff + (int64_t)h.e_shnum * h.e_shentsize);
        return false;
    }
    return true;
}

}  // namespace

bool elfCheckPlugin(const std::string& path, std::string* error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": cannot open: " + strerror(errno);
        return false;
    }
    struct stat st;
    std::string why;
    const bool ok = fstat(fd, &st) == 0 && checkHeaders(fd, (int64_t)st.st_size, &why);
    close(fd);
    // The reason is empty only when fstat failed, since checkHeaders gives one at every failure.
    if (!ok)
        *error = path + ": unusable plug-in file: " + (why.empty() ? strerror(errno) : why);
    return ok;
}

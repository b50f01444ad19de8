/*
 * Classifies a plug-in file by its bytes alone. nativeIdentify reads it whole and searches for
 * each embedded operator object; the first one contained gives the index. Only when none is found
 * is the file compared with the embedded template, which also yields the packed contents.
 */
#include "fxhost/native/known.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include <errno.h>

// The packed wipes' template, embedded at build time (packedTemplate.cpp).
extern const uint8_t packedTemplate[];
extern const size_t packedTemplateSize;

#define NATIVE_OPERATOR(op, plugin)                                                                \
    extern const uint8_t nativeObject_##op[];                                                      \
    extern const size_t nativeObject_##op##Size;
#include "fxhost/nativeOperators.inc"
#undef NATIVE_OPERATOR

namespace {

// The size is held by address because its value is defined in another unit, while an address can
// be a constant in the table.
struct KnownObject {
    const uint8_t* bytes;
    const size_t* size;
};

const KnownObject kObjects[] = {
#define NATIVE_OPERATOR(op, plugin) {nativeObject_##op, &nativeObject_##op##Size},
#include "fxhost/nativeOperators.inc"
#undef NATIVE_OPERATOR
};

bool readFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        *error = path + ": cannot read the plug-in: " + strerror(errno);
        return false;
    }
    bytes->clear();
    uint8_t block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        bytes->insert(bytes->end(), block, block + n);
    // fread returns 0 both at the end and on failure, so the stream is asked which it was before
    // fclose discards it.
    const bool failed = ferror(f);
    fclose(f);
    if (failed) {
        *error = path + ": cannot read the plug-in";
        return false;
    }
    return true;
}

}  // namespace

bool nativeIdentify(const std::string& path, NativeMatch* match, std::string* error)
{
    *match = NativeMatch();
    std::vector<uint8_t> file;
    if (!readFile(path, &file, error))
        return false;
    for (int32_t i = 0; i < (int32_t)(sizeof kObjects / sizeof kObjects[0]); ++i)
        if (memmem(file.data(), file.size(), kObjects[i].bytes, *kObjects[i].size)) {
            match->index = i;
            return true;
        }
    // A template without the expected slots is no failure here: its message is dropped and packed
    // stays false.
    PackSlots slots;
    std::string templateError;
    if (packSlots(packedTemplate, packedTemplateSize, &slots, &templateError))
        match->packed = packRead(packedTemplate, packedTemplateSize, &slots, file.data(),
                                 file.size(), &match->contents);
    return true;
}

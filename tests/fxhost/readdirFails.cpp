// Preloaded into fxhost to make every directory read fail, as readdir does under
// qemu-i386 without 64-bit offsets: fxhost must report it, not see an empty folder.
// Both names are defined (the header is left out, since with 64-bit offsets it
// maps one name onto the other).
#include <errno.h>

extern "C" {

__attribute__((visibility("default"))) void* readdir(void*)
{
    errno = EIO;
    return nullptr;
}

__attribute__((visibility("default"))) void* readdir64(void*)
{
    errno = EIO;
    return nullptr;
}

}  // extern "C"

// libFuzzer target for the matte picture readers (PGM, and PNG through libpng):
// any bytes either give a picture that holds what it says or a message, never a
// crash, a leak or an over-read; and read as a stream they give the same.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "matte/greyPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GreyPicture picture;
    std::string error;
    if (greyPictureDecode(data, size, "fuzz", &picture, &error)) {
        const uint32_t maximum = greyPictureMaximum(&picture);
        if (picture.width < 1 || picture.height < 1 ||
            (picture.depth != 8 && picture.depth != 16) ||
            picture.levels.size() != (size_t)picture.width * (size_t)picture.height)
            __builtin_trap();
        for (uint16_t level : picture.levels)
            if (level > maximum)
                __builtin_trap();
    } else if (error.rfind("fuzz: ", 0) != 0 || !picture.levels.empty()) {
        __builtin_trap();
    }
    if (size == 0)
        return 0;  // fmemopen wants a buffer
    FILE* f = fmemopen((void*)data, size, "rb");
    if (f == nullptr)
        return 0;
    GreyPicture streamed;
    std::string streamError;
    const bool ok = greyPictureReadStream(f, "fuzz", &streamed, &streamError);
    fclose(f);
    if (ok != error.empty() || streamError != error || streamed.levels != picture.levels ||
        streamed.depth != picture.depth)
        __builtin_trap();
    return 0;
}

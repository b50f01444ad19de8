// libFuzzer target for the matte picture readers (PGM, and PNG through stb_image):
// any bytes either give a picture that holds what it says or a message, never a
// crash, a leak or an over-read.
#include <stddef.h>
#include <stdint.h>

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
    return 0;
}

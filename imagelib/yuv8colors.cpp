/*
 * Holds the shared colour table, indexed by YUV8_BLACK and YUV8_WHITE.
 */
#include "imagelib/yuv8colors.h"

const Yuv8Pixel yuv8Colors[2] = {
    {16, 128, 128},
    {240, 128, 128},
};

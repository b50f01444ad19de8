# cmake -DINPUT=file -DOUTPUT=source.cpp -DNAME=symbol -P EmbedBytes.cmake
#
# Writes a C++ source holding a file's bytes: `const uint8_t NAME[]` and
# `const size_t NAMESize`, with external linkage.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
get_filename_component(input_name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp
"// Generated from ${input_name} by cmake/EmbedBytes.cmake. Do not edit.
#include <stddef.h>
#include <stdint.h>

extern const uint8_t ${NAME}[];
extern const size_t ${NAME}Size;

const uint8_t ${NAME}[${size}] = {
    ${bytes}
};
const size_t ${NAME}Size = ${size};
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})

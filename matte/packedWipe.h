// The template of packed wipes. `fxhost pack-wipe` makes a matte wipe plug-in
// from a user's picture by filling, in a copy of the template plug-in's bytes,
// the places (slots) declared here; nothing is compiled on the user's machine.
//
// The template is a DECODED matte wipe (operator/packedWipe_main.cpp). Its slots:
//   - the pattern record: a mark, then the CompressedPattern the pattern code
//     decodes (decoded size 64980, stream length 0 in the template);
//   - the grid stream: the bytes the record points at, room for any grid;
//   - the identification text, in the operator's descriptor (OPTAG_IDENT);
//   - the description, a text exported by the plug-in's shell library as
//     OperatorDescription, which fxhost reads where its catalogue has no entry.
// Every slot starts with its mark, a text that occurs exactly once in the
// template; a text or stream slot's mark names its capacity and is followed by
// zeros up to it. The filler checks all of that and refuses a template that does
// not match.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "matte/pattern.h"

#define PACKED_STREAM_CAPACITY 65011  // zlib's compressBound(64980): any grid fits
#define PACKED_IDENT_CAPACITY 256     // bytes, the ending zero included
#define PACKED_DESCRIPTION_CAPACITY 2048

#define PACKED_TEXT(x) #x
#define PACKED_MARK(what, capacity) "fieldfx packed slot: " what ", " PACKED_TEXT(capacity) " bytes"
#define PACKED_MARK_STREAM PACKED_MARK("grid stream", PACKED_STREAM_CAPACITY)
#define PACKED_MARK_IDENT PACKED_MARK("ident", PACKED_IDENT_CAPACITY)
#define PACKED_MARK_DESCRIPTION PACKED_MARK("description", PACKED_DESCRIPTION_CAPACITY)
#define PACKED_MARK_PATTERN "fieldfx packed slot: pattern"

// The pattern record with its mark in front. The filler writes the stream length
// (the word at PACKED_PATTERN_LENGTH_AT from the mark) and leaves the stream
// pointer, a relocated word of the operator object, alone.
struct PackedPatternSlot {
    char mark[32];
    CompressedPattern pattern;
};
static_assert(sizeof PACKED_MARK_PATTERN <= sizeof(PackedPatternSlot::mark), "mark too long");
#define PACKED_PATTERN_SIZE_AT                                                                     \
    (offsetof(PackedPatternSlot, pattern) + offsetof(CompressedPattern, decodedSize))
#define PACKED_PATTERN_LENGTH_AT                                                                   \
    (offsetof(PackedPatternSlot, pattern) + offsetof(CompressedPattern, streamLength))
// The same on i386 and x86-64, so that a test on either can build a template.
static_assert(PACKED_PATTERN_SIZE_AT == 32 && PACKED_PATTERN_LENGTH_AT == 36,
              "the pattern slot's layout is fixed");

// The description's symbol in a plug-in's shell library.
#define PACKED_DESCRIPTION_SYMBOL "OperatorDescription"

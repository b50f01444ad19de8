// Defines an operator unit's descriptor from its declaration: the parameter
// records with their item lists, the tag list with the identification text right
// after its ending zero tag word, and GetOperatorInfo.
//
// The unit names its declaration file in OPERATOR_DECLARATION (the forms are
// described in core/catalogue.h), includes this header once, and defines
//     static int32_t actionEntry(const OperatorMessage* message)
// further down. The records are statics of the unit under the names the
// declaration gives them (tone.value, ...). Keys, names, descriptions and item
// texts are dropped here: they go to the catalogue, never into the operator
// object.
//
// Everything is constant-initialised: the pointer values are address constants
// that land in .data with relocations, so no static constructor is made
// (`objdump -h` on the i386 object shows no .init_array or .ctors; the operator
// static-init test checks it).
#pragma once
#include <stdint.h>

#include "operator/operatorEntry.h"

#ifndef OPERATOR_DECLARATION
#error "name the operator's declaration file in OPERATOR_DECLARATION"
#endif

// The tag list names it; the unit defines it.
static int32_t actionEntry(const OperatorMessage* message);

// The parameter records and their item lists (ended by 0), initial choice 0.
#define OPERATOR(plugin, operatorClass, identText, summary, description, params) params
#define CHOICE(record, label, option, key, name, description, items)                               \
    static const int32_t record##Items[] = {items 0};                                              \
    static ChoiceParam record = {PARAM_CHOICE, label, option, record##Items, 0};
// Kept in the object although nothing names it; the unit reads its value, and the
// compiler may fold those reads.
#define HIDDEN_CHOICE(record, label, option, key, name, description, items)                        \
    static const int32_t record##Items[] = {items 0};                                              \
    __attribute__((used)) static ChoiceParam record = {PARAM_CHOICE, label, option, record##Items, \
                                                       0};
#define NUMBER(record, label, minimum, maximum, initial, key, name, description)                   \
    static NumberParam record = {PARAM_NUMBER, label, 0, label + 1, 0, minimum, maximum, initial};
#define INERT_NUMBER NUMBER
#define ITEM(id, key, name) id,
#include OPERATOR_DECLARATION
#undef OPERATOR
#undef CHOICE
#undef HIDDEN_CHOICE
#undef NUMBER
#undef INERT_NUMBER
#undef ITEM

// Each listed record's place among the parameter tags, and how many there are.
#define OPERATOR(plugin, operatorClass, identText, summary, description, params)                   \
    enum : uint32_t { params operatorParamCount };
#define CHOICE(record, ...) record##Slot,
#define HIDDEN_CHOICE(...)
#define NUMBER(record, ...) record##Slot,
#define INERT_NUMBER NUMBER
#include OPERATOR_DECLARATION
#undef OPERATOR
#undef CHOICE
#undef HIDDEN_CHOICE
#undef NUMBER
#undef INERT_NUMBER
static_assert((int32_t)operatorParamCount <= OPERATOR_MAX_PARAMS,
              "the declaration lists more parameters than a plug-in may have: raise "
              "OPERATOR_MAX_PARAMS in core/operator.h (a new parameter tag changes the "
              "published format: see tests/operator/descriptors.txt)");

// A unit that names its values record in OPERATOR_VALUES (FilmValues) gets the
// records' values in it, read by the declaration's names.
#ifdef OPERATOR_VALUES
#define OPERATOR(plugin, operatorClass, identText, summary, description, params)                   \
    static OPERATOR_VALUES operatorValues(void)                                                    \
    {                                                                                              \
        OPERATOR_VALUES values = {};                                                               \
        params return values;                                                                      \
    }
#define CHOICE(record, ...) values.record = record.value;
#define HIDDEN_CHOICE(record, ...) values.record = record.value;
#define NUMBER(record, ...) values.record = record.value;
#define INERT_NUMBER NUMBER
#include OPERATOR_DECLARATION
#undef OPERATOR
#undef CHOICE
#undef HIDDEN_CHOICE
#undef NUMBER
#undef INERT_NUMBER
#endif

// The tag list: OPTAG_00, the class, the parameter tags in order, the action, the
// identification, OPTAG_0D, the ending zero tag word, and the text. A unit may
// define OPERATOR_IDENT_SIZE(identText) to give the text more room than it needs
// (the rest is zeros).
#ifndef OPERATOR_IDENT_SIZE
#define OPERATOR_IDENT_SIZE(identText) sizeof identText
#endif
#define OPERATOR(plugin, operatorClass, identText, summary, description, params)                   \
    static struct {                                                                                \
        OperatorTag pairs[5 + operatorParamCount];                                                 \
        uint32_t end;                                                                              \
        char ident[OPERATOR_IDENT_SIZE(identText)];                                                \
    } descriptor = {                                                                               \
        {                                                                                          \
            {OPTAG_00, 0},                                                                         \
            {OPTAG_CLASS, OPCLASS_##operatorClass},                                                \
            params{OPTAG_ACTION, (uintptr_t)&actionEntry},                                         \
            {OPTAG_IDENT, (uintptr_t)descriptor.ident},                                            \
            {OPTAG_0D, 1},                                                                         \
        },                                                                                         \
        OPTAG_END,                                                                                 \
        identText,                                                                                 \
    };                                                                                             \
    extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }
#define CHOICE(record, ...) {OPTAG_PARAM1 + record##Slot, (uintptr_t)&record},
#define HIDDEN_CHOICE(...)
#define NUMBER(record, ...) {OPTAG_PARAM1 + record##Slot, (uintptr_t)&record},
#define INERT_NUMBER NUMBER
#include OPERATOR_DECLARATION
#undef OPERATOR
#undef CHOICE
#undef HIDDEN_CHOICE
#undef NUMBER
#undef INERT_NUMBER

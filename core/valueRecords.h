// Typed parameter values. Every declaration (plugins/plugins.def lists them)
// gives a record of its parameters' values, one int32_t field per parameter, in
// declaration order and named as the declaration names the parameter's record:
//
//     struct FilmValues { int32_t tone, wear, spare, weave; };
//     struct WipeValues { int32_t direction; };   (every wipe)
//     struct PcubeValues { int32_t direction; };
//     struct BouncerValues { };
//
// A number holds its value, a choice its item's position. The operator units and
// the hosts read the fields by these names; code that walks the parameters of any
// plug-in uses PluginValues.slot[i], the same value as the i-th field (the
// catalogue's params[i]).
#pragma once
#include <stdint.h>

#include "core/operator.h"
#include "plugins/wipes/wipeDeclaration.h"

// The most parameters a plug-in has: the operators' cap (parameter tags).
enum : int32_t { PLUGIN_MAX_PARAMS = OPERATOR_MAX_PARAMS };

// The records, from the declarations. A picture's field holds 0: its text goes
// to the kind (kinds/pictureKind.h); a DECIMAL's holds units of its decimals.
#define OPERATOR(plugin, operatorClass, identText, summary, description, params) params
#define NATIVE_OPERATOR(plugin, operatorClass, summary, description, params) params
#define CHOICE(record, ...) int32_t record;
#define HIDDEN_CHOICE(record, ...) int32_t record;
#define NUMBER(record, ...) int32_t record;
#define INERT_NUMBER(record, ...) int32_t record;
#define PICTURE(record, ...) int32_t record;
#define DECIMAL(record, ...) int32_t record;
#define ITEM(...)
#define WIPE(...)
#define DECLARATION(Name) struct Name##Values {
#define DECLARATION_FAMILY(Name)                                                                   \
    struct Name##Values {                                                                          \
        WIPE_DIRECTION_LISTED(0)
#define DECLARATION_END(Name)                                                                      \
    }                                                                                              \
    ;                                                                                              \
    static_assert(sizeof(Name##Values) <= PLUGIN_MAX_PARAMS * sizeof(int32_t),                     \
                  #Name " declares more parameters than a plug-in may have: raise "                \
                        "OPERATOR_MAX_PARAMS in core/operator.h (a new parameter tag "             \
                        "changes the published format: see tests/operator/descriptors.txt)");
#include "operator/declarations.inc"
#undef OPERATOR
#undef NATIVE_OPERATOR
#undef CHOICE
#undef HIDDEN_CHOICE
#undef NUMBER
#undef INERT_NUMBER
#undef PICTURE
#undef DECIMAL
#undef ITEM
#undef WIPE
#undef DECLARATION
#undef DECLARATION_FAMILY
#undef DECLARATION_END

// Any plug-in's values: slot[i] is its i-th parameter.
union PluginValues {
    int32_t slot[PLUGIN_MAX_PARAMS];
#define DECLARATION(Name) Name##Values Name;
#define DECLARATION_FAMILY(Name) Name##Values Name;
#define DECLARATION_END(Name)
#define OPERATOR(...)
#define NATIVE_OPERATOR(...)
#define WIPE(...)
#include "operator/declarations.inc"
#undef OPERATOR
#undef NATIVE_OPERATOR
#undef WIPE
#undef DECLARATION
#undef DECLARATION_FAMILY
#undef DECLARATION_END
};

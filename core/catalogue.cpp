/*
 * Expands the plug-ins' declaration forms into one constant array and looks records up in it. The
 * macros must be in place before declarations.inc is included inside the array's braces, since
 * that include supplies the initializers. Both lookups return pointers into the array, so a caller
 * may keep them for the life of the program and must not free them.
 */
#include "core/catalogue.h"

#include <string.h>

#include <initializer_list>

#include "plugins/wipes/wipeDeclaration.h"

// Each declaration form becomes the initializer of its catalogue record, fields in
// the order of the records. A choice's items reach CATALOGUE_CHOICE already
// expanded, as its last arguments.
// clang-format off
#define CATALOGUE_COUNT(type, ...) ((int32_t)std::initializer_list<type>{__VA_ARGS__}.size())
// The parameter forms expand before they are substituted, so the count sees finished records, each
// with its trailing comma. An empty list counts 0. The unused rest of the fixed params array is
// zeroed, so readers must stop at paramCount.
#define OPERATOR(plugin, operatorClass, identText, summary, description, params)                \
    {#plugin, OPCLASS_##operatorClass, identText, summary, description,                         \
     CATALOGUE_COUNT(CatalogueParam, params), {params}, 0},
#define NATIVE_OPERATOR(plugin, operatorClass, summary, description, params)                   \
    {#plugin, OPCLASS_##operatorClass, "", summary, description,                                \
     CATALOGUE_COUNT(CatalogueParam, params), {params}, 1},
#define CHOICE(record, ...) CATALOGUE_CHOICE(1, __VA_ARGS__)
#define HIDDEN_CHOICE(record, ...) CATALOGUE_CHOICE(0, __VA_ARGS__)
// A choice with three items gets maximum 2 and itemCount 3. More than CATALOGUE_MAX_ITEMS items
// does not compile.
#define CATALOGUE_CHOICE(listed, label, option, key, name, description, ...)                    \
    {PARAM_CHOICE, label, option, 0, listed, key, name, description,                            \
     0, CATALOGUE_COUNT(CatalogueItem, __VA_ARGS__) - 1, 0,                                     \
     CATALOGUE_COUNT(CatalogueItem, __VA_ARGS__), {__VA_ARGS__}, 0, 0},
#define NUMBER(record, ...) CATALOGUE_NUMBER(0, __VA_ARGS__)
#define INERT_NUMBER(record, ...) CATALOGUE_NUMBER(1, __VA_ARGS__)
#define CATALOGUE_NUMBER(inert, label, minimum, maximum, initial, key, name, description)       \
    {PARAM_NUMBER, label, 0, label + 1, 1, key, name, description,                              \
     minimum, maximum, initial, 0, {}, 0, inert},
#define PICTURE(record, key, name, description)                                                 \
    {PARAM_PICTURE, 0, 0, 0, 1, key, name, description, 0, 0, 0, 0, {}, 0, 0},
// Both text ids stay 0 here, whereas CATALOGUE_NUMBER would turn a label of 0 into a second id of
// 1.
#define DECIMAL(record, decimals, minimum, maximum, initial, key, name, description)           \
    {PARAM_NUMBER, 0, 0, 0, 1, key, name, description,                                          \
     minimum, maximum, initial, 0, {}, decimals, 0},
#define ITEM(id, key, name) {id, key, name},
#define WIPE WIPE_DECLARATION
// The bracketing forms open and close the structs of valueRecords.h; an array of records needs
// nothing from them.
#define DECLARATION(Name)
#define DECLARATION_FAMILY(Name)
#define DECLARATION_END(Name)

// Every declaration that plugins/plugins.def lists, in its order.
static const CatalogueOperator catalogue[] = {
#include "operator/declarations.inc"
};
// clang-format on

int32_t catalogueCount(void) { return (int32_t)(sizeof catalogue / sizeof catalogue[0]); }

const CatalogueOperator* catalogueOperator(int32_t index)
{
    return index >= 0 && index < catalogueCount() ? &catalogue[index] : nullptr;
}

// Exact, case-sensitive match by linear scan; plugin must not be null.
const CatalogueOperator* catalogueFind(const char* plugin)
{
    for (const CatalogueOperator& op : catalogue)
        if (strcmp(op.plugin, plugin) == 0)
            return &op;
    return nullptr;
}

// Parameter values for every host: the typed records of core/valueRecords.h,
// read and written through the catalogue's parameters.
//
// One parse, one format and one clamp for every host: fxhost refuses what is
// unknown or out of range (valueParse), the frei0r plug-ins and the MLT module
// clamp (valueClamp, valueItem) and name the valid items once per instance.
//
// Failure rule: functions that can fail return bool and fill *error with a
// message for the user; nothing else fails.
#pragma once
#include <stdint.h>

#include <string>

#include "core/catalogue.h"
#include "core/valueRecords.h"

// The initial values, as the declaration gives them (hidden ones too).
void valuesDefault(const CatalogueOperator* op, PluginValues* values);

// The listed parameter with this key, or null.
const CatalogueParam* valueParam(const CatalogueOperator* op, const char* key, int32_t* index);

// The plug-in's picture parameter (PARAM_PICTURE; there is at most one), or null.
const CatalogueParam* valuePicture(const CatalogueOperator* op);

// A choice's item named by text (its key; case does not matter), or by its
// position as a decimal number: the position, or -1 when text names no item.
int32_t valueItem(const CatalogueParam* param, const char* text);

// The rule of the hosts that clamp (the frei0r plug-ins, the MLT module): a
// choice's item as valueItem finds it, a number of items clamped to the items,
// a number clamped to its range. False, *value untouched, for text that is
// neither (the caller warns, naming valueRange).
bool valueChoose(const CatalogueParam* param, const char* text, int32_t* value);

// The field order as a choice, for hosts that let the user set it: its items
// "progressive", "top first", "bottom first" in FieldOrder's order.
extern const CatalogueParam fieldOrderChoice;

// The MLT module's `reverse` switch of a transition, a number 0 (off) or 1: the
// transition runs the other way from the one its frames give it.
extern const CatalogueParam reverseSwitch;

// text as the parameter's value: a choice's item key or position, a number's
// decimal integer within its range (with decimals: a decimal number, such as
// "2.5", rounded to its units; a picture takes any text and its value is 0). Fails with a message that names what is
// allowed ("wear is 0 to 100, not 200"; "direction is forward or reverse, not
// 'backwards'").
bool valueParse(const CatalogueParam* param, const char* text, int32_t* value, std::string* error);

// The value brought into the parameter's range (a choice's positions, a number's
// minimum to maximum).
int32_t valueClamp(const CatalogueParam* param, int64_t value);

// The value as a user reads and types it: the item key, or the number ("2.5" for
// 250 at two decimals).
std::string valueFormat(const CatalogueParam* param, int32_t value);

// What the parameter takes: "0 to 100", or "forward, reverse".
std::string valueRange(const CatalogueParam* param);
